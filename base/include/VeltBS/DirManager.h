#pragma once

#pragma GCC visibility push(default)

namespace velt::base {

// Folders: a plain folder picker, creating a whole folder path, and links
// (symbolic links here).

class DirManager {
public:
    virtual ~DirManager();

    // The chosen folder in a buffer shared by the process (overwritten by
    // each call), or null when the user cancels.
    static char* SelectFolder(const char* title);
    static char* SelectFolder();
    // Creates every missing folder along path ('\' or '/'); 1 when path is
    // a folder afterwards, 0 otherwise (for example when a part is a file).
    static int WriteDir(const char* path);
    // A symbolic link at linkPath to target, replacing a file or link there.
    // The description has no place in a symbolic link and is not stored.
    static int CreateLinkFile(const char* linkPath, const char* description, const char* target);
};

} // namespace velt::base

#pragma GCC visibility pop
