/*
 * Lets the user pick a folder, creates folder trees and makes symbolic links. SelectFolder returns
 * a pointer into one static buffer, while the other calls report 1 or 0.
 */
#include "VeltBS/DirManager.h"

#include "platform/File.h"
#include "platform/FolderBrowser.h"

#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace velt::base {

namespace fs = std::filesystem;

namespace {
// Shared by all callers: each SelectFolder call overwrites the previous result, so a caller that
// needs the path longer must copy it, and must not free it.
char selectedFolder[PATH_MAX];
}

DirManager::~DirManager() = default;

char* DirManager::SelectFolder(const char* title)
{
    selectedFolder[0] = '\0';
    platform::FolderBrowseRequest request;
    request.title = title ? title : "";
    std::string chosen;
    if (!platform::BrowseForFolder(request, chosen))
        return nullptr;
    std::error_code ec;
    // Only folders count, and a path too long for the buffer is refused
    // rather than cut.
    if (chosen.empty() || chosen.size() >= sizeof selectedFolder || !fs::is_directory(chosen, ec))
        return nullptr;
    std::memcpy(selectedFolder, chosen.c_str(), chosen.size() + 1);
    return selectedFolder;
}

char* DirManager::SelectFolder()
{
    return SelectFolder("Select a folder.");
}

int DirManager::WriteDir(const char* path)
{
    if (path == nullptr || *path == '\0')
        return 0;
    fs::path p(platform::ToNativePath(path));
    std::error_code ec;
    if (fs::is_directory(p, ec))
        return 1;
    // Missing parent folders are created too. The error code is not examined; the check that
    // follows decides, so a folder that something else created meanwhile also counts as success.
    fs::create_directories(p, ec);
    return fs::is_directory(p, ec) ? 1 : 0;
}

int DirManager::CreateLinkFile(const char* linkPath, const char* /*description*/, const char* target)
{
    if (linkPath == nullptr || target == nullptr)
        return 0;
    std::string link = platform::ToNativePath(linkPath);
    std::string to = platform::ToNativePath(target);
    // A file or link there is replaced; a folder is never removed.
    ::unlink(link.c_str());
    // The target need not exist. If a folder occupies the link path, unlink fails, symlink then
    // fails too, and the result is 0.
    return ::symlink(to.c_str(), link.c_str()) == 0 ? 1 : 0;
}

} // namespace velt::base
