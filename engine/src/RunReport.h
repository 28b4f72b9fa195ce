#pragma once
// The text files of one run in the run folder: status (.sts), warnings
// (.kes), errors (.err) and messages (.msg). Each write replaces the file
// through a temporary name, so a reader never sees half a line.
#include <string>

class RunReport {
public:
    explicit RunReport(std::string name) : name(std::move(name)) {}

    // Removes the outputs of an earlier run of the same name.
    void Clear() const;
    void Status(const std::string& line) const { Append(".sts", line); }
    void NormalEnd() const;
    void Warning(const std::string& line) const { Append(".kes", line); }
    void Error(const std::string& line) const { Append(".err", line); }
    void Message(const std::string& text) const;
    std::string Path(const char* tail) const { return name + tail; }

private:
    void Append(const char* tail, const std::string& line) const;

    std::string name;
};
