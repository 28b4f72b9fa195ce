#pragma once
// The text files of one run in the run folder: status (.sts), warnings
// (.kes), errors (.err) and messages (.msg). Each write replaces the file
// through a temporary name, so a reader never sees half a line. A line that
// cannot be written goes to standard error instead, with the cause, and the
// last error line is kept for the host.
#include <string>

#pragma GCC visibility push(default)

namespace velt::engine {

class RunReport {
public:
    // A silent report writes nothing (the ranks of an MPI run other than 0).
    explicit RunReport(std::string name, bool silent = false) : name(std::move(name)), silent(silent) { }

    // Removes the outputs of an earlier run of the same name.
    void Clear() const;
    // Keeps the status and warning lines of an earlier run of the same name
    // and appends to them after a separator; the earlier normal-end line is
    // reworded so that it cannot stand for this run's end.
    void ContinueEarlier(const std::string& separator) const;
    void Status(const std::string& line) const { Append(".sts", line); }
    // False when the status file could not take the marker: then the run
    // cannot count as ended normally (LastWriteError says why).
    bool NormalEnd() const;
    void Warning(const std::string& line) const { Append(".kes", line); }
    void Error(const std::string& line) const;
    // False (and an error line) when the message file cannot be written.
    bool Message(const std::string& text) const;
    std::string Path(const char* tail) const { return name + tail; }
    // The last error line of this run, for the host.
    const std::string& LastError() const { return lastError; }
    // Why the last line that could not be written was not.
    const std::string& LastWriteError() const { return lastWriteError; }

private:
    bool Append(const char* tail, const std::string& line) const;

    std::string name;
    bool silent = false;
    mutable std::string lastError;
    mutable std::string lastWriteError;
};

} // namespace velt::engine

#pragma GCC visibility pop
