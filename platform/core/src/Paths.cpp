#include "platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

static std::string& ProgramDirOverride()
{
    static std::string dir;
    return dir;
}

void SetProgramDirOverride(const std::string& dir)
{
    ProgramDirOverride() = dir;
}

std::string ProgramDir()
{
    if (!ProgramDirOverride().empty())
        return ProgramDirOverride();
    if (const char* env = std::getenv("VELT_PROGRAM_DIR"); env && *env)
        return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ".";
    return exe.parent_path().string();
}

std::string HomeDir()
{
    if (const char* env = std::getenv("HOME"); env && *env)
        return env;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

std::string ConfigDir()
{
    if (const char* env = std::getenv("XDG_CONFIG_HOME"); env && *env)
        return env;
    return JoinPath(HomeDir(), ".config");
}

std::string JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    bool aSlash = a.back() == '/';
    bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (aSlash || bSlash)
        return a + b;
    return a + "/" + b;
}

std::string OwnFolder(const std::string& dir, std::string& why)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        why = std::string("cannot be made (") + std::strerror(errno) + ")";
        return {};
    }
    struct stat st { };
    if (::lstat(dir.c_str(), &st) != 0)
        why = std::string("cannot be read (") + std::strerror(errno) + ")";
    else if (S_ISLNK(st.st_mode))
        why = "is a symbolic link";
    else if (!S_ISDIR(st.st_mode))
        why = "is not a folder";
    else if (st.st_uid != ::geteuid())
        why = "belongs to another user";
    else if ((st.st_mode & 077) != 0)
        why = "is open to other users";
    else
        return dir;
    return {};
}

std::string OwnTempFolder(std::string& why)
{
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) {
        why = "there is no temporary folder (" + ec.message() + ")";
        return {};
    }
    const std::string dir = (temp / ("velt-" + std::to_string(::geteuid()))).string();
    const std::string own = OwnFolder(dir, why);
    if (own.empty())
        why = dir + " " + why;
    return own;
}

} // namespace platform
