#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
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

} // namespace platform
