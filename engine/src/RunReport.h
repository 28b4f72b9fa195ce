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
    // and appends to them after this run's separator line; the earlier
    // normal-end line is reworded so that it cannot stand for this run's end.
    void ContinueEarlier() const;
    // The line that starts this run's part of a status file kept from an
    // earlier run.
    std::string SeparatorLine() const { return "---- MD run of " + name + " ----"; }
    void Status(const std::string& line) const { Append(".sts", line); }
    // False when the status file could not take the marker: then the run
    // cannot count as ended normally (LastWriteError says why).
    bool NormalEnd() const;
    void Warning(const std::string& line) const { Append(".kes", line); }
    void Error(const std::string& line) const;
    // False (and an error line) when the message file cannot be written.
    bool Message(const std::string& text) const;
    std::string Path(const char* tail) const { return name + tail; }
    // Whether this run's part of the status text holds a line that says
    // how the run ended, and whether it holds the line of its start.
    bool HasClosingLine(const std::string& statusText) const;
    bool HasStartLine(const std::string& statusText) const;
    // The line that says how the run ended, into the status and error
    // files, when no such line is there yet (the host of a worker that
    // could not write it has ended). False when it was there.
    bool CloseIfOpen(const std::string& why) const;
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
