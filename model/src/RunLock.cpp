#include "VeltDB/RunLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velt::db {

namespace {

std::string PathOf(const std::string& folder, const std::string& name)
{
    return (folder.empty() ? std::string(".") : folder) + "/" + name + RunLock::kTail;
}

// A write lock over the whole file.
struct flock WholeFile(short type)
{
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    return l;
}

} // namespace

RunLock::~RunLock()
{
    Release();
}

std::string RunLock::HeldText(const std::string& folder, const std::string& name)
{
    return "The MD run " + name + " is already running in " + folder +
        "; a second run of that name would overwrite its files. Wait until it has ended.";
}

bool RunLock::Acquire(const std::string& folder, const std::string& name, std::string& why)
{
    Release();
    const std::string path = PathOf(folder, name);
    // The file a run removes at its end may be taken over by another run
    // meanwhile: the lock counts only on the file that still has the name.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            why = "The lock file " + path + " of the MD run " + name + " cannot be made: " + std::strerror(errno) + ".";
            return false;
        }
        struct flock l = WholeFile(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &l) != 0) {
            const int e = errno;
            ::close(fd);
            if (e == EAGAIN || e == EACCES)
                why = HeldText(folder, name);
            else
                why = "The lock file " + path + " of the MD run " + name + " cannot be locked: " +
                    std::strerror(e) + ".";
            return false;
        }
        struct stat held { }, named { };
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            m_fd = fd;
            m_path = path;
            return true;
        }
        ::close(fd); // removed or replaced while we locked it: try the name again
    }
    why = "The lock file " + path + " of the MD run " + name + " keeps changing; another program is using it.";
    return false;
}

void RunLock::Release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that nobody locks a file about to go.
    ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool RunLock::IsHeldOver(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return IsHeld(folder, name);
}

bool RunLock::IsHeld(const std::string& folder, const std::string& name)
{
    const int fd = ::open(PathOf(folder, name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock l = WholeFile(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace velt::db
