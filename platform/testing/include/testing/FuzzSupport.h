#pragma once
// Helpers of the fuzz targets whose readers take files from fixed places:
// one private folder per process that stands in for home, configuration and
// program folders, message boxes that answer by themselves, and files
// written whole; and the input split into command-line arguments. Header only: the targets are built with and without tests.
#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz_support {

// The process's own folder, made on first use with home/, config/ and
// program/ in it and removed at exit. HOME, XDG_CONFIG_HOME and the
// registry file point into it, so nothing the user owns is read or written.
struct OwnFolder {
    std::string path;
    ~OwnFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

inline const std::string& Folder()
{
    static const OwnFolder folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velt-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        for (const char* sub : {"home", "config", "program"})
            std::filesystem::create_directories(pattern + "/" + sub);
        ::setenv("HOME", (pattern + "/home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
        ::setenv("VELT_REGISTRY_FILE", (pattern + "/config/registry").c_str(), 1);
        ::unsetenv("VELT_PROGRAM_DIR");
        platform::SetProgramDirOverride(pattern + "/program");
        platform::SetMessageBoxHandler([](const platform::MessageBoxRequest&) { return IDOK; });
        return OwnFolder {pattern};
    }();
    return folder.path;
}

inline std::string Path(const std::string& relative)
{
    return Folder() + "/" + relative;
}

// Writes the bytes to the file at path (below Folder()), making its
// folders; false when it cannot be written.
inline bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool whole = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && whole;
}

// The input as a command line: arguments each ended by a NUL (the last one
// may lack it).
inline std::vector<std::string> Arguments(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args;
    std::string arg;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    if (!arg.empty())
        args.push_back(arg);
    return args;
}

} // namespace fuzz_support
