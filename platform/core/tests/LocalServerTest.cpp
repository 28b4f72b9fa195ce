#include "platform/LocalServer.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <span>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform;

namespace {

// A temporary home with its own runtime folder for the sockets.
class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtime = env.Path("run");
        fs::create_directories(runtime);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved = old ? old : "";
        hadOld = old != nullptr;
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    void TearDown() override
    {
        if (hadOld)
            ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }

    // Waits (bounded) until fd is readable.
    static bool Readable(int fd, int ms = 10000)
    {
        pollfd p {fd, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    }

    testing_support::TempEnvironment env;
    std::string runtime, saved;
    bool hadOld = false;
};

TEST_F(LocalServerTest, FolderIsMadeOwnerOnlyAndUnsafeFoldersAreRefused)
{
    const std::string dir = LocalServerFolder();
    ASSERT_EQ(dir, runtime + "/velt");
    struct stat st { };
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    struct Case {
        const char* what;
        void (*make)(const std::string& dir);
    };
    const Case cases[] = {
        {"open to the group",
         [](const std::string& d) {
             fs::create_directory(d);
             ::chmod(d.c_str(), 0750);
         }},
        {"open to others",
         [](const std::string& d) {
             fs::create_directory(d);
             ::chmod(d.c_str(), 0701);
         }},
        {"a symbolic link",
         [](const std::string& d) {
             fs::create_directory(d + "-target");
             ::chmod((d + "-target").c_str(), 0700);
             fs::create_directory_symlink(d + "-target", d);
         }},
        {"a plain file", [](const std::string& d) { ::close(::open(d.c_str(), O_CREAT | O_WRONLY, 0600)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::remove_all(dir + "-target");
        c.make(dir);
        std::string error;
        EXPECT_EQ(LocalServerFolder(&error), "");
        // The message says what the user can do about it.
        EXPECT_NE(error.find("XDG_RUNTIME_DIR"), std::string::npos) << error;
        EXPECT_NE(error.find("remove " + dir), std::string::npos) << error;
        LocalListener listener;
        EXPECT_FALSE(listener.Listen("X.DataObjImpl", error));
    }
    if (::geteuid() == 0) {
        fs::remove_all(dir);
        fs::create_directory(dir);
        ::chmod(dir.c_str(), 0700);
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        std::string error;
        EXPECT_EQ(LocalServerFolder(&error), "");
        EXPECT_NE(error.find("another user"), std::string::npos) << error;
        // A client learns the same sentence with the refusal.
        std::unique_ptr<LocalObject> object;
        std::string why;
        EXPECT_EQ(LocalObject::Create("X.DataObjImpl", ServerUse::Single, object, &why), E_ACCESSDENIED);
        EXPECT_EQ(why, error);
    }
}

TEST_F(LocalServerTest, RegistrationNamesTheProgramElseItLiesBesideTheCaller)
{
    EXPECT_EQ(FindServerProgram("Gauge.DataObjImpl"), env.ProgramDir() + "/Gauge");
    ASSERT_TRUE(RegisterServerClass({"Gauge.DataObjImpl", "{96E050E0-A8E3-4315-8B88-3175E9A7857C}", "/opt/g/Gauge"}));
    EXPECT_EQ(FindServerProgram("Gauge.DataObjImpl"), "/opt/g/Gauge");
    RegistryStore store;
    RegValue id;
    ASSERT_TRUE(store.QueryValue("HKEY_CURRENT_USER\\Software\\Classes\\Gauge.DataObjImpl", "CLSID", id));
    EXPECT_EQ(id.text, "{96E050E0-A8E3-4315-8B88-3175E9A7857C}");
    EXPECT_TRUE(UnregisterServerClass("Gauge.DataObjImpl"));
    EXPECT_FALSE(UnregisterServerClass("Gauge.DataObjImpl"));
    EXPECT_EQ(FindServerProgram("Gauge.DataObjImpl"), env.ProgramDir() + "/Gauge");

    std::unique_ptr<LocalObject> object;
    EXPECT_EQ(LocalObject::Create("Missing.DataObjImpl", ServerUse::Multiple, object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

TEST_F(LocalServerTest, SetDataCarriesFormatMediumAndBytesAndReturnsTheAnswer)
{
    LocalListener listener;
    std::string error;
    ASSERT_TRUE(listener.Listen("Echo.DataObjImpl", error)) << error;
    std::vector<DataRequest> seen;
    std::thread server([&] {
        ASSERT_TRUE(Readable(listener.Fd()));
        const int fd = listener.Accept();
        ASSERT_GE(fd, 0);
        DataRequest r;
        while (LocalListener::ReadRequest(fd, r)) {
            seen.push_back(r);
            LocalListener::WriteAnswer(fd, r.medium == Medium::File ? S_OK : DV_E_FORMATETC);
        }
        ::close(fd);
    });
    std::unique_ptr<LocalObject> object;
    ASSERT_EQ(LocalObject::Create("Echo.DataObjImpl", ServerUse::Multiple, object), S_OK);
    EXPECT_EQ(object->ServerProcess(), -1); // found running, not started
    std::vector<std::uint8_t> big(3 << 20);
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<std::uint8_t>(i * 7);
    const std::string text = "/runs/water\t-E";
    EXPECT_EQ(object->SetData("3DKesZepData2", Medium::File,
                              {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}),
              S_OK);
    EXPECT_EQ(object->SetData("3DKesOutData", Medium::Memory, big), DV_E_FORMATETC);
    EXPECT_EQ(object->SetData("", Medium::Memory, {}), DV_E_FORMATETC);
    object.reset(); // the last Release ends the server's read loop
    server.join();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].format, "3DKesZepData2");
    EXPECT_EQ(std::string(seen[0].bytes.begin(), seen[0].bytes.end()), text);
    EXPECT_EQ(seen[1].bytes, big);
    EXPECT_EQ(seen[2].format, "");
}

TEST_F(LocalServerTest, ServerRefusesOversizedOrMalformedFramesBeforeAllocating)
{
    struct Frame {
        const char* what;
        std::vector<std::uint32_t> words; // op, format length, (format), medium, 0, length low, length high
    };
    const Frame frames[] = {
        {"unknown operation", {7, 0, 1, 0, 0, 0}},
        {"format name over the cap", {1, kMaxFormatName + 1}},
        {"payload over the cap", {1, 0, 1, 0, 0, 0x7fffffff}},
        {"frame cut short", {1, 0, 1}},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        ASSERT_EQ(::write(pair[0], f.words.data(), f.words.size() * 4), ssize_t(f.words.size() * 4));
        ::shutdown(pair[0], SHUT_WR);
        DataRequest r;
        EXPECT_FALSE(LocalListener::ReadRequest(pair[1], r));
        ::close(pair[0]);
        ::close(pair[1]);
    }
}

TEST_F(LocalServerTest, ServerThatDiesGivesTheWaitingClientTheDisconnectionCode)
{
    // With the default answer time and with none (a run's answer comes at
    // its end): either wait ends when the server dies.
    for (const int answerTimeout : {kAnswerTimeoutMs, -1}) {
        SCOPED_TRACE(answerTimeout);
        LocalListener listener;
        std::string error;
        ASSERT_TRUE(listener.Listen("Dies.DataObjImpl", error)) << error;
        std::thread server([&] {
            ASSERT_TRUE(Readable(listener.Fd()));
            const int fd = listener.Accept();
            DataRequest r;
            LocalListener::ReadRequest(fd, r);
            std::this_thread::sleep_for(std::chrono::milliseconds(200)); // busy a moment
            ::close(fd); // gone without an answer
        });
        std::unique_ptr<LocalObject> object;
        ASSERT_EQ(LocalObject::Connect(listener.Path(), object), S_OK);
        object->SetAnswerTimeout(answerTimeout);
        EXPECT_EQ(object->SetData("x", Medium::File, {}), RPC_E_DISCONNECTED);
        server.join();
        EXPECT_EQ(object->SetData("x", Medium::Memory, {}), RPC_E_DISCONNECTED);
    }
}

TEST_F(LocalServerTest, StaleSocketIsReplacedAndALiveOneIsKept)
{
    std::string error;
    const std::string path = LocalServerFolder() + "/Stale.DataObjImpl";
    {
        // What a crashed server leaves behind: the socket file, nobody listening.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
    }
    LocalListener first;
    ASSERT_TRUE(first.Listen("Stale.DataObjImpl", error)) << error;
    EXPECT_EQ(first.Path(), path);
    LocalListener second;
    EXPECT_FALSE(second.Listen("Stale.DataObjImpl", error));
    EXPECT_NE(error.find("another server"), std::string::npos) << error;
    first.Close();
    EXPECT_FALSE(fs::exists(path));
}

// Root only: a process of another user that reaches the socket is dropped
// by the server, and a server of another user is refused by the client.
TEST_F(LocalServerTest, PeersOfAnotherUserAreDroppedByBothEnds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child as another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "no user nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;

    // Server side: the child connects through a descriptor path that skips
    // the owner-only folder, as a leaked descriptor or path would.
    LocalListener listener;
    std::string error;
    ASSERT_TRUE(listener.Listen("Guarded.DataObjImpl", error)) << error;
    ::chmod(listener.Path().c_str(), 0777);
    const int pathFd = ::open(listener.Path().c_str(), O_PATH);
    ASSERT_GE(pathFd, 0);
    const std::string viaFd = "/proc/self/fd/" + std::to_string(pathFd);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        if (::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, viaFd.c_str(), sizeof addr.sun_path - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ::_exit(3);
        char c = 'c';
        (void)!::write(report[1], &c, 1); // connected
        char hello[4];
        const ssize_t n = ::recv(fd, hello, sizeof hello, 0);
        ::_exit(n == 0 ? 0 : 4); // 0: dropped without a greeting
    }
    ::close(report[1]);
    char c;
    ASSERT_TRUE(Readable(report[0]));
    ASSERT_EQ(::read(report[0], &c, 1), 1) << "the child could not reach the socket";
    ASSERT_TRUE(Readable(listener.Fd()));
    EXPECT_EQ(listener.Accept(), -1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    ::close(report[0]);
    ::close(pathFd);

    // Client side: a socket served by another user is refused.
    // The test's home is owner-only, so the other user gets a folder of its own.
    std::string foreignDir = (fs::temp_directory_path() / "velt-foreign-XXXXXX").string();
    ASSERT_NE(::mkdtemp(foreignDir.data()), nullptr);
    ::chmod(foreignDir.c_str(), 0777);
    const std::string foreignPath = foreignDir + "/Foreign.DataObjImpl";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(ready[0]);
        if (::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, foreignPath.c_str(), sizeof addr.sun_path - 1);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0)
            ::_exit(3);
        char r = 'r';
        (void)!::write(ready[1], &r, 1);
        const int peer = ::accept(fd, nullptr, nullptr);
        (void)!::write(peer, "VLS2", 4);
        char buf[1];
        (void)!::read(peer, buf, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ASSERT_TRUE(Readable(ready[0]));
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    std::unique_ptr<LocalObject> object;
    EXPECT_EQ(LocalObject::Connect(foreignPath, object), E_ACCESSDENIED);
    EXPECT_EQ(object, nullptr);
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    ::close(ready[0]);
    fs::remove_all(foreignDir);
}

// Frames as a client of this protocol writes them.
std::vector<std::uint8_t> Frame(const std::string& format, Medium medium, std::uint64_t length,
                                const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> b;
    auto put = [&b](const void* p, std::size_t n) {
        b.insert(b.end(), static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    };
    const std::uint32_t head[2] = {1, static_cast<std::uint32_t>(format.size())};
    put(head, sizeof head);
    put(format.data(), format.size());
    const std::uint32_t body[2] = {static_cast<std::uint32_t>(medium), 0};
    put(body, sizeof body);
    put(&length, sizeof length);
    put(payload.data(), payload.size());
    return b;
}

TEST(RequestReader, MemoryGrowsOnlyWithTheBytesThatArrive)
{
    // A request that declares 1 GiB and sends 1 MiB holds about 1 MiB.
    std::vector<std::uint8_t> sent(1 << 20, 7);
    const auto bytes = Frame("3DKesOutData", Medium::Memory, kMaxPayload, sent);
    RequestReader reader;
    bool bad = false;
    for (std::size_t at = 0; at < bytes.size(); at += 4096)
        reader.Feed(std::span(bytes).subspan(at, std::min<std::size_t>(4096, bytes.size() - at)), bad);
    EXPECT_FALSE(bad);
    EXPECT_FALSE(reader.Complete());
    EXPECT_TRUE(reader.Started());
    EXPECT_LE(reader.Request().bytes.capacity(), 2 * sent.size() + 64 * 1024) << "bytes held";
}

TEST(RequestReader, RequestsComeWholeHoweverTheirBytesArrive)
{
    std::vector<std::uint8_t> payload(70000);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 13);
    auto bytes = Frame("3DKesOutData", Medium::Memory, payload.size(), payload);
    const auto second = Frame("", Medium::File, 0, {});
    bytes.insert(bytes.end(), second.begin(), second.end());
    for (std::size_t piece : {std::size_t(1), std::size_t(7), bytes.size()}) {
        SCOPED_TRACE(piece);
        RequestReader reader;
        std::vector<DataRequest> got;
        std::span<const std::uint8_t> rest(bytes);
        while (!rest.empty()) {
            bool bad = false;
            const std::size_t used = reader.Feed(rest.first(std::min(piece, rest.size())), bad);
            ASSERT_FALSE(bad);
            rest = rest.subspan(used);
            if (reader.Complete()) {
                got.push_back(reader.Request());
                reader.Clear();
            }
        }
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].format, "3DKesOutData");
        EXPECT_EQ(got[0].bytes, payload);
        EXPECT_EQ(got[1].medium, Medium::File);
        EXPECT_TRUE(got[1].bytes.empty());
    }
}

TEST_F(LocalServerTest, FailureTextTravelsWithTheAnswerAndWaitsEndByTheClock)
{
    LocalListener listener;
    std::string error;
    ASSERT_TRUE(listener.Listen("Slow.DataObjImpl", error)) << error;
    std::atomic<bool> release {false};
    std::thread server([&] {
        ASSERT_TRUE(Readable(listener.Fd()));
        const int fd = listener.Accept();
        DataRequest r;
        ASSERT_TRUE(LocalListener::ReadRequest(fd, r));
        LocalListener::WriteAnswer(fd, E_FAIL, "The run folder cannot be entered.");
        ASSERT_TRUE(LocalListener::ReadRequest(fd, r));
        LocalListener::WriteAnswer(fd, E_FAIL, std::string(kMaxErrorText + 100, 'x'));
        ASSERT_TRUE(LocalListener::ReadRequest(fd, r)); // then no answer
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(fd);
    });
    std::unique_ptr<LocalObject> object;
    ASSERT_EQ(LocalObject::Connect(listener.Path(), object), S_OK);
    EXPECT_EQ(object->SetData("x", Medium::Memory, {}), E_FAIL);
    EXPECT_EQ(object->ErrorText(), "The run folder cannot be entered.");
    EXPECT_EQ(object->SetData("x", Medium::Memory, {}), E_FAIL);
    EXPECT_EQ(object->ErrorText().size(), std::size_t(kMaxErrorText)) << "cut at the cap";
    object->SetAnswerTimeout(300);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(object->SetData("x", Medium::Memory, {}), RPC_E_TIMEOUT);
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(object->SetData("x", Medium::Memory, {}), RPC_E_DISCONNECTED) << "the connection went with the timeout";
    release = true;
    server.join();
}

} // namespace
