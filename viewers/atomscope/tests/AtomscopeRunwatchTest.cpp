// The real viewer as its own process: under Runwatch over the scripted
// engine, whose script ticks the 3D box, and started by a user; its windows
// are watched on the X display as a user sees them.
#include "ScreenWindows.h"
#include "SimFixture.h"
#include "live/LiveServerStart.h"
#include "platform/LocalServer.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <list>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace atomscope_runwatch_test {

namespace fs = std::filesystem;
using atomscope_screen::MappedWindows;
using atomscope_screen::WindowPixels;
using atomscope_test::WaitFor;

constexpr char kRunwatchClass[] = "Runwatch.DataObjImpl";
constexpr char kLiveTitle[] = "Running system";

// Gone, or a zombie nobody collects (its parent, a Runwatch, ended first).
bool ProcessGone(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    return !(stat >> pidText >> name >> state) || state == "Z";
}

// The process that started pid (0 when it is gone).
int ParentOf(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    int parent = 0;
    stat >> pidText >> name >> state >> parent;
    return parent;
}

// The live windows of the viewer a Runwatch started (other tests may show
// windows of the same title on the display).
std::vector<atomscope_screen::ScreenWindow> LiveWindowsStartedBy(int runwatch)
{
    std::vector<atomscope_screen::ScreenWindow> found;
    for (const auto& w : MappedWindows(0, kLiveTitle))
        if (ParentOf(w.pid) == runwatch)
            found.push_back(w);
    return found;
}

// An X server of the test's own: the other tests of a run share one display,
// and their windows may cover the windows whose pixels this test watches.
class PrivateDisplay {
public:
    // The display's name (":N"), empty when no server could be started.
    std::string Start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                              "1280x1024x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (spawned == 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (spawned != 0)
            m_pid = -1;
        return number.empty() ? std::string() : ":" + number;
    }
    ~PrivateDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
};

class AtomscopeProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : {"XDG_RUNTIME_DIR", "VELT_FAKE_ENGINE_SCRIPT", "DISPLAY"})
            saved.emplace_back(v, std::getenv(v) ? std::string("=") + std::getenv(v) : std::string());
        // The programs started here, and this test's look at their windows,
        // use the private display.
        ASSERT_FALSE(Display().empty()) << "no X server of the test's own";
        ::setenv("DISPLAY", Display().c_str(), 1);
        const std::string runtime = env.Path("run");
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ASSERT_TRUE(platform::RegisterServerClass(
            {kRunwatchClass, "{771F923E-A62B-4DF3-BB73-4FA89A314620}", VELT_RUNWATCH_FAKE}));
        ASSERT_TRUE(platform::RegisterServerClass(
            {velt::live::kAtomscopeLiveClass.name, velt::live::kAtomscopeLiveClass.classId, VELT_ATOMSCOPE}));
        runs = env.Path("runs");
        fs::create_directories(runs);
    }
    // One private display for the tests of this process, gone at its end.
    static const std::string& Display()
    {
        static PrivateDisplay server;
        static const std::string name = server.Start();
        return name;
    }
    void TearDown() override
    {
        // A run still waiting (the test stopped early) ends with the test.
        for (const std::string& gate : gates)
            Go(gate);
        for (const auto& [name, value] : saved) {
            if (value.empty())
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str() + 1, 1);
        }
    }

    // A Runwatch started on its own script, and the answer to its run.
    struct Started {
        std::unique_ptr<platform::LocalObject> object;
        std::future<platform::HRESULT> ended;
    };
    // Starts a Runwatch on its own script; the fixture keeps it, so a test
    // that stops early lets its gates go (TearDown) before waiting for it.
    Started& Run(const std::string& name, const std::string& script)
    {
        const std::string path = env.WriteFile(name + ".script", script);
        ::setenv("VELT_FAKE_ENGINE_SCRIPT", path.c_str(), 1); // read by the Runwatch started now
        Started& run = started.emplace_back();
        EXPECT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, run.object),
                  platform::S_OK);
        const std::string request = runs + "/" + name;
        platform::LocalObject* object = run.object.get();
        run.ended = std::async(std::launch::async, [object, request] {
            if (!object)
                return platform::E_FAIL;
            object->SetAnswerTimeout(-1);
            return object->SetData("3DKesZepData2", platform::Medium::File,
                                   {reinterpret_cast<const std::uint8_t*>(request.data()), request.size()});
        });
        return run;
    }
    std::string Flag(const std::string& name) { return env.Path(name); }
    // A script line that holds the run until the test says Go(name): however
    // slow the display, the run waits, and TearDown lets it go.
    std::string Gate(const std::string& name)
    {
        gates.push_back(name);
        return "waitlong " + Flag(name) + "\n";
    }
    void Go(const std::string& name) { std::ofstream(Flag(name)).put('x'); }
    bool Reached(const std::string& name)
    {
        return WaitFor([&] { return fs::exists(Flag(name)); });
    }

    // The window's picture once two looks a moment apart agree.
    std::vector<unsigned> SettledPixels(unsigned long window)
    {
        std::vector<unsigned> last = WindowPixels(window), now;
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            now = WindowPixels(window);
            if (!now.empty() && now == last)
                break;
            last = now;
        }
        return now;
    }

    testing_support::TempEnvironment env;
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<std::string> gates;
    std::string runs;
    std::list<Started> started; // after env: the runs end before their files go
};

TEST_F(AtomscopeProcess, UnderRunwatchTheBoxGivesEachRunAWindowInOneViewerThatEndsAfterTheRuns)
{
    Started& first =
        Run("first",
            "max 10\nbox3d on\nblock 1\ntouch " + Flag("a1") + "\n" + Gate("go1") + "emptyblock 2\ntouch " +
                Flag("a2") + "\n" + Gate("go2") + "box3d off\nblock 3\ntouch " + Flag("a3") + "\n" + Gate("go3"));
    ASSERT_TRUE(Reached("a1"));
    std::vector<atomscope_screen::ScreenWindow> shown;
    ASSERT_TRUE(WaitFor([&] { return (shown = LiveWindowsStartedBy(first.object->ServerProcess())).size() == 1; }))
        << "box 201 on: one live window with the first block";
    const int viewer = shown[0].pid;
    const unsigned long firstWindow = shown[0].id;
    ASSERT_GT(viewer, 0);
    const std::vector<unsigned> withAtoms = SettledPixels(firstWindow);
    ASSERT_FALSE(withAtoms.empty());

    // A second run at once: its window opens in the same viewer process.
    Started& second = Run("second", "max 10\nbox3d on\nblock 1\ntouch " + Flag("b1") + "\n" + Gate("go-second"));
    ASSERT_TRUE(Reached("b1"));
    EXPECT_TRUE(WaitFor([&] { return MappedWindows(viewer, kLiveTitle).size() == 2; }))
        << MappedWindows(viewer, kLiveTitle).size() << " live windows";
    EXPECT_TRUE(LiveWindowsStartedBy(second.object->ServerProcess()).empty()) << "no second viewer process";

    // A block without kinds: the first window follows it and shows nothing.
    Go("go1");
    ASSERT_TRUE(Reached("a2"));
    EXPECT_TRUE(WaitFor([&] {
        const auto now = WindowPixels(firstWindow);
        return !now.empty() && now != withAtoms;
    })) << "the live window did not follow the block";

    // Box off: the first run's window goes with its next block; the viewer
    // goes on serving the second run.
    Go("go2");
    ASSERT_TRUE(Reached("a3"));
    EXPECT_TRUE(WaitFor([&] { return WindowPixels(firstWindow).empty(); }));
    // On a busy display the window list can lag behind the unmapping.
    EXPECT_TRUE(WaitFor([&] { return MappedWindows(viewer, kLiveTitle).size() == 1; }))
        << MappedWindows(viewer, kLiveTitle).size() << " live windows";
    EXPECT_FALSE(ProcessGone(viewer));

    Go("go3");
    Go("go-second");
    EXPECT_EQ(first.ended.get(), platform::S_OK);
    EXPECT_EQ(second.ended.get(), platform::S_OK);
    EXPECT_TRUE(WaitFor([&] { return ProcessGone(viewer); })) << "the viewer ends after the runs";
    EXPECT_TRUE(MappedWindows(viewer, kLiveTitle).empty());
}

// The program itself, as a user starts it with a trajectory and closes its
// window: the process ends.
TEST_F(AtomscopeProcess, ClosingTheMainWindowEndsTheProgram)
{
    const std::string sim = atomscope_test::WriteSmallSim(env.Path("walk.sim"), 3);
    const char* argv[] = {VELT_ATOMSCOPE, sim.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, VELT_ATOMSCOPE, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    std::vector<atomscope_screen::ScreenWindow> shown;
    EXPECT_TRUE(
        WaitFor([&] { return (shown = MappedWindows(pid, "walk.sim - 3D-Atomic Configuration")).size() == 1; }));
    if (shown.size() == 1)
        atomscope_screen::AskToClose(shown[0].id);
    int status = -1;
    const bool ended = WaitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(ended) << "the program kept running without its window";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace atomscope_runwatch_test
