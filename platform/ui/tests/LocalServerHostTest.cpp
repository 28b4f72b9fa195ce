#include "platform/ui/LocalServerHost.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <sys/types.h>
#include <poll.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;

// Keeps the event loop of this thread going until the future is ready.
template <class T>
T Pump(std::future<T>& f, int seconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (f.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("timed out");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return f.get();
}

bool PumpUntil(const std::function<bool()>& condition, int seconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Answers each SetData with the byte count; counts objects alive and made.
class CountingObject : public DataObject {
public:
    CountingObject(int& alive, int& made) : m_alive(alive) { ++m_alive, ++made; }
    ~CountingObject() override { --m_alive; }
    HRESULT SetData(const std::string& format, Medium medium, std::span<const std::uint8_t> bytes) override
    {
        return format == "count" && medium == Medium::Memory ? static_cast<HRESULT>(bytes.size()) : DV_E_FORMATETC;
    }
    std::string ErrorText() const override { return "only counts of memory"; }

private:
    int& m_alive;
};

class LocalServerHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ui::EnsureApplication();
        std::filesystem::create_directories(env.Path("run"));
        std::filesystem::permissions(env.Path("run"), std::filesystem::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", env.Path("run").c_str(), 1);
        ::setenv(kServerSocketVariable, "Host.DataObjImpl.single", 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv(kServerSocketVariable);
    }

    std::unique_ptr<platform::ui::LocalServerHost> MakeHost(ServerUse use)
    {
        auto host = std::make_unique<platform::ui::LocalServerHost>(
            "Host.DataObjImpl", use, [this] { return std::make_unique<CountingObject>(alive, made); });
        host->SetOnIdle([this] { ++idle; });
        std::string error;
        EXPECT_TRUE(host->Start(error)) << error;
        return host;
    }

    static std::string SocketOf(ServerUse use)
    {
        return LocalServerFolder() + "/" + ServerSocketName("Host.DataObjImpl", use);
    }

    testing_support::TempEnvironment env;
    int alive = 0, made = 0, idle = 0;
};

std::future<HRESULT> ConnectAndSend(const std::string& path, std::unique_ptr<LocalObject>& object, std::size_t bytes)
{
    return std::async(std::launch::async, [&object, path, bytes] {
        const HRESULT hr = LocalObject::Connect(path, object);
        if (hr != S_OK)
            return hr;
        const std::vector<std::uint8_t> data(bytes, 1);
        return object->SetData("count", Medium::Memory, data);
    });
}

TEST_F(LocalServerHostTest, SingleUseServesOneObjectAndEndsWithItsRelease)
{
    auto host = MakeHost(ServerUse::Single);
    EXPECT_EQ(SocketOf(ServerUse::Single), LocalServerFolder() + "/Host.DataObjImpl.single");
    std::unique_ptr<LocalObject> first, second;
    auto sent = ConnectAndSend(SocketOf(ServerUse::Single), first, 1234);
    EXPECT_EQ(Pump(sent), 1234);
    auto refused = ConnectAndSend(SocketOf(ServerUse::Single), second, 1);
    EXPECT_NE(Pump(refused), S_OK) << "a single-use server takes no second object";
    EXPECT_EQ(made, 1);
    EXPECT_EQ(idle, 0);
    first.reset();
    EXPECT_TRUE(PumpUntil([&] { return idle == 1; }));
    EXPECT_EQ(alive, 0);
}

TEST_F(LocalServerHostTest, MultipleUseServesEveryClientUntilTheLastRelease)
{
    auto host = MakeHost(ServerUse::Multiple);
    {
        // A connection that only looks whether the server is there makes no
        // object and does not end the server.
        std::unique_ptr<LocalObject> probe;
        auto connected =
            std::async(std::launch::async, [&] { return LocalObject::Connect(SocketOf(ServerUse::Multiple), probe); });
        ASSERT_EQ(Pump(connected), S_OK);
        probe.reset();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    std::unique_ptr<LocalObject> a, b;
    auto sentA = ConnectAndSend(SocketOf(ServerUse::Multiple), a, 10);
    auto sentB = ConnectAndSend(SocketOf(ServerUse::Multiple), b, 20);
    EXPECT_EQ(Pump(sentA), 10);
    EXPECT_EQ(Pump(sentB), 20);
    EXPECT_EQ(host->ObjectCount(), 2);
    EXPECT_EQ(made, 2);
    a.reset();
    EXPECT_TRUE(PumpUntil([&] { return alive == 1; }));
    EXPECT_EQ(idle, 0);
    b.reset();
    EXPECT_TRUE(PumpUntil([&] { return idle == 1; }));
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(std::filesystem::exists(SocketOf(ServerUse::Multiple))) << "new clients start a new server";
}

TEST_F(LocalServerHostTest, ServerNobodyConnectsToEndsByItself)
{
    for (ServerUse use : {ServerUse::Single, ServerUse::Multiple}) {
        idle = 0;
        platform::ui::LocalServerHost host("Host.DataObjImpl", use,
                                           [this] { return std::make_unique<CountingObject>(alive, made); });
        host.SetOnIdle([this] { ++idle; });
        host.SetIdleTime(50);
        std::string error;
        ASSERT_TRUE(host.Start(error)) << error;
        EXPECT_TRUE(PumpUntil([&] { return idle == 1; }));
        EXPECT_EQ(made, 0);
    }
}

// Root only: a process of another user that reaches the socket (here
// through a descriptor path that skips the owner-only folder) gets no
// object from either kind of server.
TEST_F(LocalServerHostTest, ProcessOfAnotherUserIsDroppedByBothKinds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody";
    for (ServerUse use : {ServerUse::Single, ServerUse::Multiple}) {
        SCOPED_TRACE(use == ServerUse::Single ? "single use" : "multiple use");
        auto host = MakeHost(use);
        const std::string path = SocketOf(use);
        ::chmod(path.c_str(), 0777);
        const int pathFd = ::open(path.c_str(), O_PATH);
        ASSERT_GE(pathFd, 0);
        const std::string viaFd = "/proc/self/fd/" + std::to_string(pathFd);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)
                ::_exit(2);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr {};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, viaFd.c_str(), sizeof addr.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
                ::_exit(3);
            char hello[4];
            ::_exit(::recv(fd, hello, sizeof hello, 0) == 0 ? 0 : 4); // 0: dropped unanswered
        }
        int status = -1;
        ASSERT_TRUE(PumpUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
        EXPECT_EQ(made, 0);
        ::close(pathFd);
        // This user's client is still served.
        std::unique_ptr<LocalObject> object;
        auto sent = ConnectAndSend(path, object, 3);
        EXPECT_EQ(Pump(sent), 3);
        EXPECT_EQ(made, 1);
        object.reset();
        EXPECT_TRUE(PumpUntil([&] { return alive == 0; }));
        made = 0;
    }
}

// A raw connection that greets like a client and then sends what it is told.
int RawClient(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once the server has closed the raw connection (after its greeting).
bool ClosedByServer(int fd)
{
    char buf[16];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0)
            return true;
        if (n < 0)
            return false;
    }
}

TEST_F(LocalServerHostTest, AStuckClientDelaysNobodyAndIsDroppedAfterTheStallTime)
{
    auto host = std::make_unique<platform::ui::LocalServerHost>(
        "Host.DataObjImpl", ServerUse::Multiple, [this] { return std::make_unique<CountingObject>(alive, made); });
    host->SetStallTime(400);
    std::string error;
    ASSERT_TRUE(host->Start(error)) << error;
    const std::string path = SocketOf(ServerUse::Multiple);

    // One client sends 3 bytes of a request and waits; another says nothing.
    const int stuck = RawClient(path), silent = RawClient(path);
    ASSERT_GE(stuck, 0);
    ASSERT_GE(silent, 0);
    ASSERT_EQ(::send(stuck, "\1\0\0", 3, MSG_NOSIGNAL), 3);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // A third is served at once meanwhile.
    std::unique_ptr<LocalObject> object;
    const auto asked = std::chrono::steady_clock::now();
    auto sent = ConnectAndSend(path, object, 10);
    EXPECT_EQ(Pump(sent), 10);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(400)) << "served within the stall time";
    // A failure's text reaches the client with the code.
    auto wrong = std::async(std::launch::async, [&] { return object->SetData("count", Medium::File, {}); });
    EXPECT_EQ(Pump(wrong), DV_E_FORMATETC);
    EXPECT_EQ(object->ErrorText(), "only counts of memory");

    // Both idle connections go after the stall time; the served one stays.
    EXPECT_TRUE(PumpUntil([&] { return ClosedByServer(stuck) && ClosedByServer(silent); }, 10));
    EXPECT_EQ(host->ObjectCount(), 1);
    auto again = std::async(std::launch::async, [&] { return object->SetData("count", Medium::Memory, {}); });
    EXPECT_EQ(Pump(again), 0) << "silence between the requests of an object is allowed";
    ::close(stuck);
    ::close(silent);
}

// Runs the event loop for the time given, sleeping while nothing happens
// (processEvents without waiting would spin), and answers the CPU time it
// took.
double CpuSecondsOfLoop(int milliseconds)
{
    auto cpu = [] {
        rusage u {};
        ::getrusage(RUSAGE_SELF, &u);
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
    };
    const double before = cpu();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    QTimer wake; // processEvents waits for the next event, at most this long
    wake.start(50);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return cpu() - before;
}

TEST_F(LocalServerHostTest, OutOfDescriptorsTheServerWaitsWithoutSpinningAndServesOnceOneIsFree)
{
    auto host = MakeHost(ServerUse::Multiple);
    const std::string path = SocketOf(ServerUse::Multiple);
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 256);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // A client whose socket is made before the descriptors run out.
    const int waiting = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(waiting, 0);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::connect(waiting, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

    // The queued client keeps the listening socket readable for a second;
    // a server that watched it would take the whole second.
    const double busy = CpuSecondsOfLoop(1000);
    const int objects = host->ObjectCount();

    // Descriptors freed outside the server's connections (the checks below
    // need some too): the waiting client is greeted, and a new client is
    // served.
    for (int i = 0; i < 8; ++i) {
        ::close(filler.back());
        filler.pop_back();
    }
    EXPECT_LT(busy, 0.25) << "seconds of CPU in one second out of descriptors";
    EXPECT_EQ(objects, 0);
    pollfd greeted {waiting, POLLIN, 0};
    EXPECT_TRUE(PumpUntil([&] { return ::poll(&greeted, 1, 0) > 0; }, 10)) << "the waiting client is taken";
    std::unique_ptr<LocalObject> object;
    auto sent = ConnectAndSend(path, object, 7);
    EXPECT_EQ(Pump(sent, 10), 7);
    object.reset();
    ::close(waiting);
    for (int fd : filler)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &old);
}

} // namespace
