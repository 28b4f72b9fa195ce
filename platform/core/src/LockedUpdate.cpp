#include "LockedUpdate.h"
#include "platform/File.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::detail {

bool LockedUpdate(const std::string& rawPath, const std::function<bool(std::string&)>& update)
{
    const std::string path = ToNativePath(rawPath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool existed = ::access(path.c_str(), F_OK) == 0;
        // A FIFO or a device in the file's place is never waited on or read.
        int fd = OpenRegularFile(path, O_RDWR | O_CREAT);
        if (fd < 0)
            return false;
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd);
                return false;
            }
        }
        // Another writer may have replaced the file while we waited: the lock
        // is only good if the name still leads to the inode we hold.
        struct stat held, named;
        if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
            held.st_dev != named.st_dev) {
            ::close(fd);
            continue;
        }
        // A store beyond a settings file's size is refused before it is read.
        if (held.st_size > static_cast<off_t>(kSettingsFileLimit.bytes)) {
            ::close(fd);
            return false;
        }
        std::string text;
        char chunk[65536];
        ssize_t n;
        while ((n = ::read(fd, chunk, sizeof chunk)) > 0 && text.size() <= kSettingsFileLimit.bytes)
            text.append(chunk, static_cast<size_t>(n));
        bool ok = true;
        if (n < 0 || text.size() > kSettingsFileLimit.bytes) {
            ok = false;
        } else if (update(text)) {
            ok = WriteFileAtomically(path, text);
        } else if (!existed && text.empty()) {
            // Nothing to write: leave no empty file behind. The open created
            // it where the path leads, a link stays.
            char made[PATH_MAX];
            if (::realpath(path.c_str(), made))
                ::unlink(made);
        }
        ::close(fd); // releases the lock after the new file is in place
        return ok;
    }
    return false;
}

} // namespace platform::detail
