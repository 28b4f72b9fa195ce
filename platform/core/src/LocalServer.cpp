#include "platform/LocalServer.h"

#include "platform/Paths.h"
#include "platform/Registry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <filesystem>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <limits>

extern char** environ;

namespace platform {

namespace {

// The greeting names the protocol's version: a client and a server of
// different versions part at once instead of misreading each other.
constexpr char kHello[4] = {'V', 'L', 'S', '2'};
constexpr std::uint32_t kOpSetData = 1;
constexpr char kClassesKey[] = "HKEY_CURRENT_USER\\Software\\Classes\\";
constexpr char kEmbedding[] = "-Embedding";
// A server that takes longer than this to start listening has failed.
constexpr auto kStartTimeout = std::chrono::seconds(60);
constexpr int kGreetingAttempts = 3;
// The payload grows by at least this much at a time.
constexpr std::size_t kPayloadChunk = 64 * 1024;

struct FrameHead {
    std::uint32_t op;
    std::uint32_t formatLength;
};
struct FrameBody {
    std::uint32_t medium;
    std::uint32_t reserved;
    std::uint64_t length;
};
struct AnswerHead {
    HRESULT result;
    std::uint32_t textLength;
};

using Clock = std::chrono::steady_clock;

// A point in time to wait until; none waits without bound.
struct Deadline {
    bool bounded = false;
    Clock::time_point at {};

    static Deadline After(int milliseconds)
    {
        if (milliseconds < 0)
            return {};
        return {true, Clock::now() + std::chrono::milliseconds(milliseconds)};
    }
    // Milliseconds left for poll: -1 without bound, 0 once passed.
    int Left() const
    {
        if (!bounded)
            return -1;
        // Rounded up: a wait must not end before its deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count();
        return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
    }
};

enum class Io { Ok, Closed, TimedOut };

// Waits until fd is ready for the events, or the deadline has passed.
bool WaitReady(int fd, short events, const Deadline& deadline)
{
    for (;;) {
        pollfd p {fd, events, 0};
        const int n = ::poll(&p, 1, deadline.Left());
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true; // the read or write that follows reports the fault
    }
}

// Reads in the kernel's own waits, each bounded by what is left of the
// deadline (SO_RCVTIMEO).
Io ReadFully(int fd, void* data, std::size_t size, const Deadline& deadline)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const int left = deadline.Left();
        if (deadline.bounded && left == 0)
            return Io::TimedOut;
        timeval limit {left < 0 ? 0 : left / 1000, left < 0 ? 0 : (left % 1000) * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        const ssize_t n = ::recv(fd, p, size, MSG_WAITALL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0)
            return Io::Closed;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return Io::Ok;
}

// Sends in the kernel's own waits, each bounded by what is left of the
// deadline (SO_SNDTIMEO); a passed deadline sends only what fits at once.
Io WriteFully(int fd, iovec* iov, int count, const Deadline& deadline)
{
    while (count > 0) {
        const int left = deadline.Left();
        int flags = MSG_NOSIGNAL;
        if (deadline.bounded && left == 0) {
            flags |= MSG_DONTWAIT;
        } else {
            timeval limit {left < 0 ? 0 : left / 1000, left < 0 ? 0 : (left % 1000) * 1000};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        }
        msghdr msg {};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<std::size_t>(count);
        const ssize_t n = ::sendmsg(fd, &msg, flags);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (deadline.bounded && deadline.Left() == 0)
                return Io::TimedOut;
            continue;
        }
        if (n < 0)
            return Io::Closed;
        auto sent = static_cast<std::size_t>(n);
        while (count > 0 && sent >= iov->iov_len) {
            sent -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + sent;
            iov->iov_len -= sent;
        }
    }
    return Io::Ok;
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
// EACCES for a foreign peer, ETIMEDOUT when the server's queue stays full).
int ConnectTo(const std::string& path, const Deadline& deadline = Deadline::After(kConnectTimeoutMs))
{
    sockaddr_un addr;
    if (!FillAddress(path, addr)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int rc;
    for (;;) {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        if (rc == 0 || (errno != EINTR && errno != EAGAIN))
            break;
        // A server whose queue of waiting connections is full: try again
        // until the deadline.
        if (errno == EAGAIN) {
            if (deadline.Left() == 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (rc < 0) {
        const int e = errno == EAGAIN ? ETIMEDOUT : errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
    return ReadFully(fd, hello, sizeof hello, Deadline::After(kConnectTimeoutMs)) == Io::Ok &&
        std::memcmp(hello, kHello, sizeof hello) == 0;
}

std::string UniqueSocketName(const std::string& className)
{
    static std::atomic<unsigned> counter {0};
    std::random_device rd;
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%d.%u.%08x", static_cast<int>(::getpid()), counter++, rd());
    return className + tail;
}

// Starts program -Embedding with the socket name in its environment; -1
// with errno set when it cannot be started.
pid_t StartServer(const std::string& program, const std::string& socketName)
{
    std::vector<std::string> env;
    const std::string prefix = std::string(kServerSocketVariable) + "=";
    const std::string starter = std::string(kServerStarterVariable) + "=";
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0 && std::strncmp(*e, starter.c_str(), starter.size()) != 0)
            env.emplace_back(*e);
    if (!socketName.empty())
        env.push_back(prefix + socketName);
    env.push_back(starter + std::to_string(::getpid()));
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = program, arg1 = kEmbedding;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = -1;
    if (const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()); rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

// Waits until the started server answers on path; -1 (and why) when it
// ended or never listened.
int WaitForServer(const std::string& path, pid_t pid, std::string& why)
{
    const auto deadline = Clock::now() + kStartTimeout;
    auto pause = std::chrono::milliseconds(2);
    while (Clock::now() < deadline) {
        const int fd = ConnectTo(path);
        if (fd >= 0)
            return fd;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            why = WIFEXITED(status) ? "it ended with exit code " + std::to_string(WEXITSTATUS(status))
                                    : "it ended by signal " + std::to_string(WTERMSIG(status));
            return -1;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    why = "it took no connection within " + std::to_string(kStartTimeout.count()) + " s";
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
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool ownRuntime = runtime && *runtime;
    std::string dir;
    if (ownRuntime)
        dir = std::string(runtime) + "/velt";
    else
        dir = (std::filesystem::temp_directory_path() / ("velt-" + std::to_string(::geteuid()))).string();
    // What the user can do about a folder that is refused.
    const std::string remedy = ownRuntime
        ? "; remove " + dir + ", or set XDG_RUNTIME_DIR to another folder of your own"
        : "; set XDG_RUNTIME_DIR to a folder of your own (mode 0700), or remove " + dir;
    std::string why;
    if (OwnFolder(dir, why).empty()) {
        if (error)
            *error = "The folder of the local servers " + dir + " " + why + remedy + ".";
        return {};
    }
    return dir;
}

ServerStarter::~ServerStarter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ServerStarter::ServerStarter(ServerStarter&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_fd(std::exchange(other.m_fd, -1)), m_goneAtStart(other.m_goneAtStart)
{
}

ServerStarter& ServerStarter::operator=(ServerStarter&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_pid = std::exchange(other.m_pid, -1);
        m_fd = std::exchange(other.m_fd, -1);
        m_goneAtStart = other.m_goneAtStart;
    }
    return *this;
}

ServerStarter ServerStarter::FromEnvironment()
{
    ServerStarter s;
    const char* named = std::getenv(kServerStarterVariable);
    if (!named || !*named)
        return s;
    char* end = nullptr;
    const long pid = std::strtol(named, &end, 10);
    ::unsetenv(kServerStarterVariable);
    if (*end != '\0' || pid <= 1 || pid > std::numeric_limits<int>::max())
        return s;
    s.m_pid = static_cast<int>(pid);
    // A process descriptor cannot come to mean another process that takes
    // the number later.
    s.m_fd = static_cast<int>(::syscall(SYS_pidfd_open, s.m_pid, 0));
    if (s.m_fd < 0 && errno == ESRCH)
        s.m_goneAtStart = true;
    else if (s.m_fd >= 0)
        ::fcntl(s.m_fd, F_SETFD, FD_CLOEXEC);
    return s;
}

bool ServerStarter::Gone() const
{
    if (!Known())
        return false;
    if (m_goneAtStart)
        return true;
    if (m_fd >= 0) {
        pollfd p {m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    return ::kill(m_pid, 0) != 0 && errno == ESRCH;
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
    Disconnect();
}

void LocalObject::Disconnect()
{
    const std::lock_guard<std::mutex> guard(m_fdLock);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void LocalObject::Interrupt()
{
    // A shut-down socket wakes the owner's blocked send or receive; the
    // owner still closes the descriptor.
    const std::lock_guard<std::mutex> guard(m_fdLock);
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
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

HRESULT LocalObject::Create(const std::string& className, ServerUse use, std::unique_ptr<LocalObject>& object,
                            std::string* why)
{
    object.reset();
    auto fail = [why](HRESULT hr, const std::string& text) {
        if (why)
            *why = text;
        return hr;
    };
    std::string folderError;
    const std::string folder = LocalServerFolder(&folderError);
    if (folder.empty())
        return fail(E_ACCESSDENIED, folderError);
    const std::string program = FindServerProgram(className);
    const bool startable = ::access(program.c_str(), X_OK) == 0;
    const std::string notRegistered = "No program serves " + className + " (" + program + " cannot be run).";
    auto startFailed = [&](const std::string& detail) {
        return fail(CO_E_SERVER_EXEC_FAILURE, program + " could not be started: " + detail + ".");
    };
    auto refused = [&](const std::string& path) {
        return fail(E_ACCESSDENIED, "The server on " + path + " belongs to another user.");
    };

    for (int attempt = 0; attempt < kGreetingAttempts; ++attempt) {
        int fd = -1;
        pid_t started = -1;
        std::string waitWhy;
        if (use == ServerUse::Single) {
            if (!startable)
                return fail(REGDB_E_CLASSNOTREG, notRegistered);
            const std::string name = UniqueSocketName(className);
            started = StartServer(program, name);
            if (started < 0)
                return startFailed(std::strerror(errno));
            fd = WaitForServer(folder + "/" + name, started, waitWhy);
            if (fd < 0)
                return startFailed(waitWhy);
            CollectWhenEnded(started);
        } else {
            const std::string path = folder + "/" + className;
            fd = ConnectTo(path);
            if (fd < 0 && errno == EACCES)
                return refused(path);
            if (fd < 0) {
                const StartLock lock(path + ".lock");
                if (!lock.Held())
                    return fail(E_ACCESSDENIED, "The start lock " + path + ".lock cannot be taken: " +
                                    std::strerror(errno) + ".");
                fd = ConnectTo(path); // another client may have started it meanwhile
                if (fd < 0 && errno == EACCES)
                    return refused(path);
                if (fd < 0) {
                    if (!startable)
                        return fail(REGDB_E_CLASSNOTREG, notRegistered);
                    started = StartServer(program, "");
                    if (started < 0)
                        return startFailed(std::strerror(errno));
                    fd = WaitForServer(path, started, waitWhy);
                    if (fd < 0)
                        return startFailed(waitWhy);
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
            break;
    }
    return fail(RPC_E_DISCONNECTED, "The server of " + className + " did not greet its client.");
}

HRESULT LocalObject::SetData(const std::string& format, Medium medium, std::span<const std::uint8_t> bytes)
{
    m_errorText.clear();
    if (m_fd < 0)
        return RPC_E_DISCONNECTED;
    if (format.size() > kMaxFormatName || bytes.size() > kMaxPayload)
        return E_INVALIDARG;
    const Deadline deadline = Deadline::After(m_answerTimeout);
    FrameHead head {kOpSetData, static_cast<std::uint32_t>(format.size())};
    FrameBody body {static_cast<std::uint32_t>(medium), 0, bytes.size()};
    iovec iov[4] = {{&head, sizeof head},
                    {const_cast<char*>(format.data()), format.size()},
                    {&body, sizeof body},
                    {const_cast<std::uint8_t*>(bytes.data()), bytes.size()}};
    Io io = WriteFully(m_fd, iov, 4, deadline);
    AnswerHead answer {E_FAIL, 0};
    if (io == Io::Ok)
        io = ReadFully(m_fd, &answer, sizeof answer, deadline);
    if (io == Io::Ok && answer.textLength > kMaxErrorText)
        io = Io::Closed; // not an answer of this protocol
    if (io == Io::Ok && answer.textLength > 0) {
        m_errorText.resize(answer.textLength);
        io = ReadFully(m_fd, m_errorText.data(), m_errorText.size(), deadline);
    }
    if (io != Io::Ok) {
        // Half a request or half an answer leaves the stream unusable.
        m_errorText.clear();
        Disconnect();
        return io == Io::TimedOut ? RPC_E_TIMEOUT : RPC_E_DISCONNECTED;
    }
    return answer.result;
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

// ------------------------------------------------------------ request reader

std::span<std::uint8_t> RequestReader::Space()
{
    switch (m_phase) {
    case Phase::Head: return {m_fixed + m_filled, sizeof(FrameHead) - m_filled};
    case Phase::Format:
        return {reinterpret_cast<std::uint8_t*>(m_request.format.data()) + m_filled,
                m_request.format.size() - m_filled};
    case Phase::Body: return {m_fixed + m_filled, sizeof(FrameBody) - m_filled};
    case Phase::Payload: {
        std::vector<std::uint8_t>& b = m_request.bytes;
        if (m_filled == b.size()) {
            // Memory that an earlier request left is used as it is; new
            // memory doubles at most what has arrived.
            const std::uint64_t want = b.capacity() >= m_length
                ? m_length
                : std::min<std::uint64_t>(m_length, m_filled + std::max(kPayloadChunk, m_filled));
            if (want > b.capacity())
                b.reserve(static_cast<std::size_t>(want)); // exactly: what has not arrived is not held
            b.resize(static_cast<std::size_t>(want));
        }
        return {b.data() + m_filled, b.size() - m_filled};
    }
    case Phase::Done: break;
    }
    return {};
}

bool RequestReader::Enter(Phase next)
{
    m_phase = next;
    m_filled = 0;
    if (next == Phase::Format && m_request.format.empty())
        return Enter(Phase::Body);
    if (next == Phase::Payload && m_length == 0)
        m_phase = Phase::Done;
    return true;
}

bool RequestReader::Advance(std::size_t n)
{
    m_filled += n;
    switch (m_phase) {
    case Phase::Head: {
        if (m_filled < sizeof(FrameHead))
            return true;
        FrameHead head;
        std::memcpy(&head, m_fixed, sizeof head);
        if (head.op != kOpSetData || head.formatLength > kMaxFormatName)
            return false;
        m_request.format.assign(head.formatLength, '\0');
        return Enter(Phase::Format);
    }
    case Phase::Format: return m_filled < m_request.format.size() || Enter(Phase::Body);
    case Phase::Body: {
        if (m_filled < sizeof(FrameBody))
            return true;
        FrameBody body;
        std::memcpy(&body, m_fixed, sizeof body);
        if (body.length > kMaxPayload)
            return false;
        m_request.medium = static_cast<Medium>(body.medium);
        m_length = body.length;
        // The bytes of an earlier request stay where this one's will go: a
        // block of the same size as the last costs no clearing.
        if (m_request.bytes.size() > m_length)
            m_request.bytes.resize(static_cast<std::size_t>(m_length));
        if (m_request.bytes.size() < m_length && m_request.bytes.capacity() >= m_length)
            m_request.bytes.resize(static_cast<std::size_t>(m_length));
        return Enter(Phase::Payload);
    }
    case Phase::Payload:
        if (m_filled >= m_length)
            m_phase = Phase::Done;
        return true;
    case Phase::Done: break;
    }
    return n == 0;
}

void RequestReader::Clear()
{
    m_phase = Phase::Head;
    m_filled = 0;
    m_length = 0;
    m_request.format.clear();
}

std::size_t RequestReader::Feed(std::span<const std::uint8_t> bytes, bool& bad)
{
    bad = false;
    std::size_t used = 0;
    while (used < bytes.size() && !Complete()) {
        const std::span<std::uint8_t> space = Space();
        const std::size_t n = std::min(space.size(), bytes.size() - used);
        std::memcpy(space.data(), bytes.data() + used, n);
        used += n;
        if (!Advance(n)) {
            bad = true;
            break;
        }
    }
    return used;
}

// ------------------------------------------------------------------ listener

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
    m_outOfDescriptors = false;
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            m_outOfDescriptors = errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
            return -1;
        }
        if (!PeerIsThisUser(fd)) {
            ::close(fd); // another user's process: dropped unanswered
            continue;
        }
        iovec iov {const_cast<char*>(kHello), sizeof kHello};
        if (WriteFully(fd, &iov, 1, Deadline::After(0)) != Io::Ok) {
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

bool LocalListener::ReadRequest(int fd, DataRequest& request, int stallMs)
{
    RequestReader reader;
    std::swap(reader.Request(), request); // the caller's memory is used again
    bool ok = false;
    for (;;) {
        if (reader.Complete()) {
            ok = true;
            break;
        }
        if (!WaitReady(fd, POLLIN, Deadline::After(stallMs)))
            break;
        const std::span<std::uint8_t> space = reader.Space();
        const ssize_t n = ::recv(fd, space.data(), space.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0 || !reader.Advance(static_cast<std::size_t>(n)))
            break;
    }
    std::swap(reader.Request(), request);
    return ok;
}

bool LocalListener::WriteAnswer(int fd, HRESULT result, const std::string& text)
{
    const std::size_t length = std::min<std::size_t>(text.size(), kMaxErrorText);
    AnswerHead head {result, static_cast<std::uint32_t>(length)};
    iovec iov[2] = {{&head, sizeof head}, {const_cast<char*>(text.data()), length}};
    // A client waits for its answer with nothing in its way: what does not
    // go at once goes not at all, and the server never waits for a client.
    return WriteFully(fd, iov, 2, Deadline::After(0)) == Io::Ok;
}

} // namespace platform
