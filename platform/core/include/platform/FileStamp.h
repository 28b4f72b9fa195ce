#pragma once
// A file as the file system describes it, without reading it: a viewer
// tells the file it read from another put in its place (a new run of the
// same name) or the same file written on.
#include <cstdint>
#include <string>

#pragma GCC visibility push(default)

namespace platform {

struct FileStamp {
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0;

    static FileStamp Of(const std::string& path);
    bool operator==(const FileStamp&) const = default;
    // Whether the file is no longer the one described by before, nor that
    // one grown: removed, another file in its place, or cut short.
    bool Replaces(const FileStamp& before) const
    {
        return !exists || !before.exists || device != before.device || inode != before.inode || size < before.size;
    }
};

} // namespace platform

#pragma GCC visibility pop
