#include "platform/LocalServer.h"

#include "platform/Paths.h"
#include "platform/Registry.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

constexpr char kHello[4] = {'V', 'L', 'S', '1'};
constexpr std::uint32_t kOpSetData = 1;
constexpr char kClassesKey[] = "HKEY_CURRENT_USER\\Software\\Classes\\";
constexpr char kEmbedding[] = "-Embedding";
// A server that takes longer than this to start listening has failed.
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr int kGreetingAttempts = 3;

struct FrameHead {
    std::uint32_t op;
    std::uint32_t formatLength;
};
struct FrameBody {
    std::uint32_t medium;
    std::uint32_t reserved;
    std::uint64_t length;
};

bool ReadFully(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd, p, size, MSG_WAITALL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteFully(int fd, iovec* iov, int count)
{
    while (count > 0) {
        msghdr msg {};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<std::size_t>(count);
        const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        auto left = static_cast<std::size_t>(n);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

bool PeerIsThisUser(int fd)
{
    ucred cred {};
    socklen_t size = sizeof cred;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::geteuid();
}

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connected socket to path whose peer is this user, or -1 (errno set;
// EACCES for a foreign peer).
int ConnectTo(const std::string& path)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int rc;
    do
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        const int e = errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    if (!PeerIsThisUser(fd)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// The server greets each connection it keeps; a server that is closing
// drops it instead, and the client tries again.
bool Greeted(int fd)
{
    char hello[sizeof kHello];
    return ReadFully(fd, hello, sizeof hello) && std::memcmp(hello, kHello, sizeof hello) == 0;
}

std::string UniqueSocketName(const std::string& className)
{
    static std::atomic<unsigned> counter {0};
    std::random_device rd;
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%d.%u.%08x", static_cast<int>(::getpid()), counter++, rd());
    return className + tail;
}

// Starts program -Embedding with the socket name in its environment.
pid_t StartServer(const std::string& program, const std::string& socketName)
{
    std::vector<std::string> env;
    const std::string prefix = std::string(kServerSocketVariable) + "=";
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0)
            env.emplace_back(*e);
    if (!socketName.empty())
        env.push_back(prefix + socketName);
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = program, arg1 = kEmbedding;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

// Waits until the started server answers on path; -1 when it ended or
// never listened.
int WaitForServer(const std::string& path, pid_t pid)
{
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    auto pause = std::chrono::milliseconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ConnectTo(path);
        if (fd >= 0)
            return fd;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

// The client does not wait for the servers it starts; a thread collects
// each one when it ends.
void CollectWhenEnded(pid_t pid)
{
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

// Holds the start lock of a multiple-use class.
class StartLock {
public:
    explicit StartLock(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600))
    {
        if (m_fd >= 0)
            while (::flock(m_fd, LOCK_EX) < 0 && errno == EINTR) { }
    }
    ~StartLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd;
};

} // namespace

std::string LocalServerFolder(std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return std::string();
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir;
    if (runtime && *runtime)
        dir = std::string(runtime) + "/velt";
    else
        dir = (std::filesystem::temp_directory_path() / ("velt-" + std::to_string(::geteuid()))).string();
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(dir + ": cannot be made (" + std::strerror(errno) + ")");
    struct stat st { };
    if (::lstat(dir.c_str(), &st) != 0)
        return fail(dir + ": " + std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return fail(dir + " is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return fail(dir + " is not a folder");
    if (st.st_uid != ::geteuid())
        return fail(dir + " belongs to another user");
    if ((st.st_mode & 077) != 0)
        return fail(dir + " is open to other users");
    return dir;
}

bool RegisterServerClass(const ServerClass& cls, RegistryStore& store)
{
    const std::string key = kClassesKey + cls.name;
    return store.CreateKey(key) && store.SetString(key, "CLSID", cls.classId) &&
        store.SetString(key, "LocalServer32", cls.program);
}

bool RegisterServerClass(const ServerClass& cls)
{
    RegistryStore store;
    return RegisterServerClass(cls, store);
}

bool UnregisterServerClass(const std::string& name, RegistryStore& store)
{
    return store.DeleteKey(kClassesKey + name);
}

bool UnregisterServerClass(const std::string& name)
{
    RegistryStore store;
    return UnregisterServerClass(name, store);
}

std::string FindServerProgram(const std::string& name)
{
    RegistryStore store;
    RegValue value;
    if (store.QueryValue(kClassesKey + name, "LocalServer32", value) && value.type == RegType::String &&
        !value.text.empty())
        return value.text;
    return JoinPath(ProgramDir(), name.substr(0, name.find('.')));
}

std::string ServerSocketName(const std::string& className, ServerUse use)
{
    if (use == ServerUse::Single) {
        const char* chosen = std::getenv(kServerSocketVariable);
        // Only a plain file name inside the socket folder.
        if (chosen && *chosen && *chosen != '.' && !std::strchr(chosen, '/'))
            return chosen;
    }
    return className;
}

LocalObject::~LocalObject()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

HRESULT LocalObject::Connect(const std::string& socketPath, std::unique_ptr<LocalObject>& object)
{
    const int fd = ConnectTo(socketPath);
    if (fd < 0)
        return errno == EACCES ? E_ACCESSDENIED : CO_E_SERVER_EXEC_FAILURE;
    if (!Greeted(fd)) {
        ::close(fd);
        return RPC_E_DISCONNECTED;
    }
    object.reset(new LocalObject(fd));
    return S_OK;
}

HRESULT LocalObject::Create(const std::string& className, ServerUse use, std::unique_ptr<LocalObject>& object)
{
    object.reset();
    const std::string folder = LocalServerFolder();
    if (folder.empty())
        return E_ACCESSDENIED;
    const std::string program = FindServerProgram(className);
    const bool startable = ::access(program.c_str(), X_OK) == 0;

    for (int attempt = 0; attempt < kGreetingAttempts; ++attempt) {
        int fd = -1;
        pid_t started = -1;
        if (use == ServerUse::Single) {
            if (!startable)
                return REGDB_E_CLASSNOTREG;
            const std::string name = UniqueSocketName(className);
            started = StartServer(program, name);
            if (started < 0)
                return CO_E_SERVER_EXEC_FAILURE;
            fd = WaitForServer(folder + "/" + name, started);
            if (fd < 0)
                return CO_E_SERVER_EXEC_FAILURE;
            CollectWhenEnded(started);
        } else {
            const std::string path = folder + "/" + className;
            fd = ConnectTo(path);
            if (fd < 0 && errno == EACCES)
                return E_ACCESSDENIED;
            if (fd < 0) {
                const StartLock lock(path + ".lock");
                if (!lock.Held())
                    return E_ACCESSDENIED;
                fd = ConnectTo(path); // another client may have started it meanwhile
                if (fd < 0) {
                    if (!startable)
                        return REGDB_E_CLASSNOTREG;
                    started = StartServer(program, "");
                    if (started < 0)
                        return CO_E_SERVER_EXEC_FAILURE;
                    fd = WaitForServer(path, started);
                    if (fd < 0)
                        return CO_E_SERVER_EXEC_FAILURE;
                    CollectWhenEnded(started);
                }
            }
        }
        if (Greeted(fd)) {
            object.reset(new LocalObject(fd));
            object->m_pid = started;
            return S_OK;
        }
        ::close(fd); // the server was closing; a single-use one never does
        if (use == ServerUse::Single)
            return RPC_E_DISCONNECTED;
    }
    return RPC_E_DISCONNECTED;
}

HRESULT LocalObject::SetData(const std::string& format, Medium medium, std::span<const std::uint8_t> bytes)
{
    if (format.size() > kMaxFormatName || bytes.size() > kMaxPayload)
        return E_INVALIDARG;
    FrameHead head {kOpSetData, static_cast<std::uint32_t>(format.size())};
    FrameBody body {static_cast<std::uint32_t>(medium), 0, bytes.size()};
    iovec iov[4] = {{&head, sizeof head},
                    {const_cast<char*>(format.data()), format.size()},
                    {&body, sizeof body},
                    {const_cast<std::uint8_t*>(bytes.data()), bytes.size()}};
    if (!WriteFully(m_fd, iov, 4))
        return RPC_E_DISCONNECTED;
    HRESULT answer = E_FAIL;
    if (!ReadFully(m_fd, &answer, sizeof answer))
        return RPC_E_DISCONNECTED;
    return answer;
}

HRESULT LocalObject::SetData(const std::string& format, HGLOBAL block)
{
    const void* data = GlobalLock(block);
    if (!data)
        return DV_E_FORMATETC;
    const HRESULT hr = SetData(format, Medium::Memory, {static_cast<const std::uint8_t*>(data), GlobalSize(block)});
    GlobalUnlock(block);
    return hr;
}

LocalListener::~LocalListener()
{
    Close();
}

bool LocalListener::Listen(const std::string& socketName, std::string& error)
{
    Close();
    const std::string folder = LocalServerFolder(&error);
    if (folder.empty())
        return false;
    const std::string path = folder + "/" + socketName;
    sockaddr_un addr;
    if (!FillAddress(path, addr)) {
        error = path + ": socket path too long";
        return false;
    }
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    auto bound = [&] { return ::bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0; };
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        ::close(m_fd);
        m_fd = -1;
        return false;
    };
    if (!bound()) {
        if (errno != EADDRINUSE)
            return fail(std::strerror(errno));
        const int live = ConnectTo(path);
        if (live >= 0) {
            ::close(live);
            return fail("another server answers there");
        }
        ::unlink(path.c_str()); // left behind by a server that is gone
        if (!bound())
            return fail(std::strerror(errno));
    }
    ::chmod(path.c_str(), 0600);
    if (::listen(m_fd, 16) != 0) {
        ::unlink(path.c_str());
        return fail(std::strerror(errno));
    }
    m_path = path;
    return true;
}

int LocalListener::Accept()
{
    if (m_fd < 0)
        return -1;
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return -1;
        if (!PeerIsThisUser(fd)) {
            ::close(fd); // another user's process: dropped unanswered
            continue;
        }
        iovec iov {const_cast<char*>(kHello), sizeof kHello};
        if (!WriteFully(fd, &iov, 1)) {
            ::close(fd);
            continue;
        }
        return fd;
    }
}

void LocalListener::Close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
        m_path.clear();
    }
}

bool LocalListener::ReadRequest(int fd, DataRequest& request)
{
    FrameHead head {};
    if (!ReadFully(fd, &head, sizeof head) || head.op != kOpSetData || head.formatLength > kMaxFormatName)
        return false;
    request.format.assign(head.formatLength, '\0');
    FrameBody body {};
    if (!ReadFully(fd, request.format.data(), head.formatLength) || !ReadFully(fd, &body, sizeof body) ||
        body.length > kMaxPayload)
        return false;
    request.medium = static_cast<Medium>(body.medium);
    request.bytes.resize(static_cast<std::size_t>(body.length));
    return ReadFully(fd, request.bytes.data(), request.bytes.size());
}

bool LocalListener::WriteAnswer(int fd, HRESULT result)
{
    iovec iov {&result, sizeof result};
    return WriteFully(fd, &iov, 1);
}

} // namespace platform
