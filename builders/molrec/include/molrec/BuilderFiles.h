#pragma once
// Paths, streams and whole-file writes shared by the builders.
#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>

namespace velt::molrec {

// A refusal inside a builder, carrying the result code its entry point
// returns. It never leaves an entry point.
struct BuildFailure {
    int code;
};

[[noreturn]] inline void Fail(int code)
{
    throw BuildFailure {code};
}

// Joins a folder and a relative path with "/". The folder may end with "/"
// or "\" (hosts written for Windows end their folders with a backslash);
// an empty folder leaves the path relative.
std::string JoinPath(std::string_view folder, std::string_view relative);

// The file-name part of a path without its folder and extension.
std::string FileStem(std::string_view path);

// A host's fixed text field: the text up to its terminator, or false when
// the field holds no terminator within its size.
bool ReadHostText(const char* field, std::size_t size, std::string& text);
// The text of a field already found terminated; never reads past size.
std::string HostText(const char* field, std::size_t size);

// A name that goes into a file name: no separator, no "..", no control
// character, and no longer than length.
bool UsableName(std::string_view name, std::size_t length);

// Opens a file for reading numbers in the C locale; false when it cannot
// be opened or is no regular file (a folder, a FIFO, a device).
bool OpenInput(std::ifstream& in, const std::string& path);

// A file written under a temporary name beside its target and renamed onto
// it once complete, so a failed or interrupted write never replaces the
// previous file with part of a new one.
class AtomicFile {
public:
    explicit AtomicFile(std::string target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open();
    std::ostream& Stream() { return m_out; }
    // Closes the file and renames it onto the target; false (and no file
    // left behind) when writing or renaming failed.
    bool Commit();

private:
    std::string m_target;
    std::string m_temporary;
    std::ofstream m_out;
    bool m_open = false;
};

} // namespace velt::molrec
