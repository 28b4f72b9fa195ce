#include "testing/SpecialFiles.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testing_support {

std::vector<SpecialFile> MakeSpecialFiles(const std::string& folder, const std::string& name)
{
    std::vector<SpecialFile> files;
    auto place = [&](const std::string& kind) {
        const std::string dir = folder + "/" + kind;
        fs::create_directories(dir);
        return dir + "/" + name;
    };
    const std::string fifo = place("fifo");
    ::mkfifo(fifo.c_str(), 0600);
    files.push_back({"a FIFO", fifo, "it is a FIFO (named pipe), not a regular file"});
    for (const char* device : {"zero", "urandom"}) {
        const std::string link = place(device);
        fs::create_symlink(std::string("/dev/") + device, link);
        files.push_back(
            {std::string("a link to /dev/") + device, link, "it is a character device, not a regular file"});
    }
    const std::string folderInPlace = place("folder");
    fs::create_directories(folderInPlace);
    files.push_back({"a folder", folderInPlace, "it is a folder, not a file"});
    // A socket path must fit sun_path: made in the current folder's stead
    // when the full path is too long.
    const std::string socketPath = place("socket");
    sockaddr_un address {};
    if (socketPath.size() < sizeof address.sun_path) {
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socketPath.c_str());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            files.push_back({"a socket", socketPath, "it is a socket, not a regular file"});
        if (fd >= 0)
            ::close(fd);
    }
    return files;
}

std::string MakeSparseFile(const std::string& path, unsigned long long size)
{
    fs::create_directories(fs::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    return path;
}

bool FinishesWithin(const std::function<void()>& read, double seconds, const std::vector<SpecialFile>& files)
{
    std::mutex lock;
    std::condition_variable finished;
    bool done = false, late = false;
    // The read runs on the calling thread (it may show windows); a reader
    // blocked in the open of a FIFO goes on once a writer comes, and sees the
    // end of the data once the writer leaves. Repeated, as the reader may
    // open it again.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> wait(lock);
        if (finished.wait_for(wait, std::chrono::duration<double>(seconds), [&] { return done; }))
            return;
        late = true;
        while (!done) {
            wait.unlock();
            for (const SpecialFile& f : files) {
                struct stat st;
                if (::lstat(f.path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
                    const int fd = ::open(f.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0)
                        ::close(fd);
                }
            }
            wait.lock();
            finished.wait_for(wait, std::chrono::milliseconds(100), [&] { return done; });
        }
    });
    read();
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    finished.notify_all();
    watchdog.join();
    return !late;
}

} // namespace testing_support
