// Runs across MPI ranks: the same numbers as on one rank, and a launcher
// that cannot start the engine ends the run with an error line.
#include "EngineRunFixture.h"
#include "RankChoice.h"
#include "ScratchProcesses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <signal.h>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace velt::db;
using namespace engine_test;

namespace {

// Sets the launcher environment for one scope.
class LauncherSetting {
public:
    LauncherSetting(const char* launcher, const char* ranks)
    {
        Set("VELT_ENGINE_LAUNCHER", launcher);
        Set("VELT_ENGINE_RANKS", ranks);
    }
    ~LauncherSetting()
    {
        ::unsetenv("VELT_ENGINE_LAUNCHER");
        ::unsetenv("VELT_ENGINE_RANKS");
    }

private:
    static void Set(const char* name, const char* value)
    {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
};

// True when pid is this process or descends from it.
bool OursOrBelow(pid_t pid)
{
    for (int up = 0; up < 16 && pid > 1; ++up) {
        if (pid == ::getpid())
            return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const auto nameEnd = text.rfind(')');
        char state = 0;
        if (nameEnd == std::string::npos || std::sscanf(text.c_str() + nameEnd + 1, " %c %d", &state, &pid) != 2)
            return false;
    }
    return false;
}

// X displays among :0 to :9 (those free here) that count the clients from
// this process and below it (other programs may look at displays too) and
// close every connection at once, as a display server that ends would.
class CountingXDisplays {
public:
    CountingXDisplays()
    {
        for (int n = 0; n < 10; ++n) {
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.data(), name.size()); // abstract, as Xlib tries first
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 16) == 0)
                listeners.push_back(fd);
            else if (fd >= 0)
                ::close(fd);
        }
        server = std::thread([this] {
            std::vector<pollfd> waits;
            for (int fd : listeners)
                waits.push_back({fd, POLLIN, 0});
            while (!stop) {
                if (::poll(waits.data(), waits.size(), 20) <= 0)
                    continue;
                for (const pollfd& w : waits)
                    for (int c; (w.revents & POLLIN) && (c = ::accept4(w.fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
                        ucred peer {};
                        socklen_t size = sizeof peer;
                        if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && OursOrBelow(peer.pid))
                            ++clients;
                        ::close(c);
                    }
            }
        });
    }
    ~CountingXDisplays()
    {
        stop = true;
        server.join();
        for (int fd : listeners)
            ::close(fd);
    }
    std::vector<int> listeners;
    std::atomic<int> clients {0};

private:
    std::atomic<bool> stop {false};
    std::thread server;
};

} // namespace

// The worker and its ranks compute on no graphics card: MPI's hardware
// discovery must not open the X displays, where a display server that
// ends during the run's start would end the worker with it. A list of
// components the user sets for the hardware discovery keeps that so.
TEST_F(EngineRun, TheEngineOpensNoXDisplay)
{
    CountingXDisplays displays;
    if (displays.listeners.empty())
        GTEST_SKIP() << "every display from :0 to :9 is taken";
    // What the engine gives its worker, not what this process was given.
    const std::string given = std::getenv("HWLOC_COMPONENTS") ? std::getenv("HWLOC_COMPONENTS") : "";
    for (const char* users : {"", "-cuda"}) {
        if (*users)
            ::setenv("HWLOC_COMPONENTS", users, 1);
        else
            ::unsetenv("HWLOC_COMPONENTS");
        for (const char* ranks : {"1", "2"}) {
            LauncherSetting setting("mpirun -np {ranks}", ranks);
            const std::string name = std::string("ranks") + ranks;
            // 500 atoms: enough for two ranks.
            EXPECT_EQ(Run(name, ArgonLiquid(5, 1, 20, 10, 2.0, 90.0)), kRunEndedNormally)
                << ReadText(File(name + ".err"));
            EXPECT_EQ(displays.clients.exchange(0), 0) << ranks << " rank(s), " << displays.listeners.size()
                                                        << " displays, the user's components '" << users << "'";
        }
    }
    if (!given.empty())
        ::setenv("HWLOC_COMPONENTS", given.c_str(), 1);
    else
        ::unsetenv("HWLOC_COMPONENTS");
}

TEST_F(EngineRun, TwoRanksGiveTheNumbersOfOne)
{
    // 500 atoms: enough for two ranks.
    const EngineInput in = ArgonLiquid(5, 1, 200, 50, 2.0, 90.0);
    SimFile runs[2];
    for (int ranks : {1, 2}) {
        LauncherSetting setting("mpirun -np {ranks}", ranks == 1 ? "1" : "2");
        const std::string name = "ranks" + std::to_string(ranks);
        ASSERT_EQ(Run(name, in), 0) << ReadText(File(name + ".err")) << ReadText(File(name + ".sts"));
        runs[ranks - 1] = ReadSim(File(name + ".sim"));
        EXPECT_EQ(ReadText(File(name + ".sts")).find("2 MPI ranks") != std::string::npos, ranks == 2)
            << ReadText(File(name + ".sts"));
    }
    ASSERT_EQ(runs[0].frames.size(), 4u);
    ASSERT_EQ(runs[1].frames.size(), 4u);
    for (std::size_t f = 0; f < 4; ++f) {
        for (std::size_t v = 0; v < 21; ++v) {
            const double a = runs[0].frames[f].monitor[v], b = runs[1].frames[f].monitor[v];
            EXPECT_NEAR(a, b, 1e-5 * std::max(1.0, std::fabs(a)) + 1e-30) << "frame " << f << " value " << v;
        }
        double worst = 0;
        for (std::size_t i = 0; i < 500; ++i) {
            const auto ra = Cartesian(runs[0].frames[f], i), rb = Cartesian(runs[1].frames[f], i);
            for (std::size_t d = 0; d < 3; ++d)
                worst = std::max(worst, std::fabs(ra[d] - rb[d]));
        }
        EXPECT_LT(worst, 1e-3) << "frame " << f;
    }
    EXPECT_TRUE(Exists(File("ranks2.rst")));
}

// A run on several ranks cancelled at any moment: when the cancel has been
// answered, no launcher or rank of the run is left running (the ranks of
// OpenMPI's launcher sit in process groups of their own), and neither the
// private folder nor OpenMPI's session folder is left in the temporary folder.
TEST_F(EngineRun, ACancelOnSeveralRanksLeavesNoProcessAndNothingInTheTemporaryFolder)
{
    const std::string scratch = File("tmp");
    std::filesystem::create_directories(scratch);
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", scratch.c_str(), 1);
    struct Moment {
        const char* what;
        // Asked with the time the run started.
        std::function<bool(std::chrono::steady_clock::time_point)> reached;
    };
    const Moment moments[] = {
        {"while the launcher sets up, before rank 0 connects",
         [](auto start) { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100); }},
        {"once the launcher and both ranks run",
         [&](auto) { return RunningWithScratchUnder(scratch).size() >= 3; }},
        {"during the run", [](auto) { return !Harness().steps.empty() && Harness().steps.back() > 0; }},
    };
    for (const Moment& moment : moments) {
        ResetHarness();
        LauncherSetting setting("mpirun -np {ranks}", "2");
        const auto start = std::chrono::steady_clock::now();
        Harness().cancelWhen = [&moment, start] { return moment.reached(start); };
        EXPECT_EQ(Run("ranks", ArgonLiquid(5, 1, 2000000, 1000, 2.0, 90.0)), kRunCancelled) << moment.what;
        for (pid_t left : RunningWithScratchUnder(scratch))
            ADD_FAILURE() << moment.what << ": process " << left << " of the run is still running";
        for (const auto& left : std::filesystem::directory_iterator(scratch))
            ADD_FAILURE() << moment.what << ": " << left.path() << " is left";
        // Nothing of a failed case may disturb the next one.
        for (pid_t left : RunningWithScratchUnder(scratch))
            ::kill(left, SIGKILL);
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(scratch);
    }
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

TEST_F(EngineRun, ALauncherThatCannotStartEndsWithAnErrorLine)
{
    const EngineInput in = ArgonLiquid(5, 1, 50, 50, 2.0, 90.0);
    {
        LauncherSetting setting("false -np {ranks}", "2");
        EXPECT_EQ(Run("nolaunch", in), 1);
        const std::string err = ReadText(File("nolaunch.err"));
        EXPECT_NE(err.find("did not start the engine"), std::string::npos) << err;
        EXPECT_EQ(ReadText(File("nolaunch.sts")).find(velt::db::EngineFiles::kNormalEndMarker), std::string::npos);
        EXPECT_FALSE(Exists(File("nolaunch.sim")));
        EXPECT_EQ(Harness().remainCalls, 1);
    }
    {
        // With the rank count left to the engine (the shipped setting), a
        // launcher that cannot start it costs the run nothing: on a machine
        // with idle cores the run goes on one rank and says so, on a busy
        // one it runs on one rank from the start.
        LauncherSetting setting("false -np {ranks}", "0");
        const EngineInput big = ArgonLiquid(10, 1, 20, 20, 2.0, 90.0); // 4,000 atoms
        ASSERT_EQ(Run("automatic", big), 0) << ReadText(File("automatic.err"));
        const std::string kes = ReadText(File("automatic.kes"));
        if (kes.find("MPI launcher") != std::string::npos) {
            EXPECT_NE(kes.find("did not start the engine; the run goes on one rank."), std::string::npos) << kes;
        }
    }
    {
        // A launcher that is not installed: the run goes on one rank and says so.
        LauncherSetting setting("no-such-launcher-here -np {ranks}", "2");
        ASSERT_EQ(Run("fallback", in), 0) << ReadText(File("fallback.err"));
        EXPECT_NE(ReadText(File("fallback.kes")).find("is not installed"), std::string::npos);
    }
}

TEST(RankChoice, CountsOnlyTheIdleCoresOfTheRunsCpuSet)
{
    struct Case {
        const char* what;
        int allowed, total;
        double load;
        std::vector<double> busy;
        int expected;
    };
    const Case cases[] = {
        {"two free cores of eight while two others are busy", 2, 8, 2.0, {0.0, 0.02}, 2},
        {"two cores of eight, all eight busy", 2, 8, 8.1, {1.0, 1.0}, 1},
        {"two cores of eight, one of them busy", 2, 8, 1.0, {1.0, 0.0}, 1},
        {"the whole machine, two cores' load", 8, 8, 2.0, {}, 6},
        {"the whole machine, idle", 8, 8, 0.1, std::vector<double>(8, 0.0), 8},
        {"the whole machine, its load gone but two cores busy now", 8, 8, 0.0,
         {1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}, 6},
        {"one core", 1, 8, 0.0, {0.0}, 1},
        {"overloaded", 4, 4, 40.0, {}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velt::engine::IdleAllowedCores(c.allowed, c.total, c.load, c.busy), c.expected) << c.what;
}

TEST_F(EngineRun, RanksStayWithinTheRunsCpuSet)
{
    // A launcher that writes down how it was started and starts nothing.
    const std::string record = File("launches.txt");
    const std::string script = File("launch.sh");
    std::ofstream(script) << "#!/bin/sh\necho \"ranks=$2 binding=$OMPI_MCA_hwloc_base_binding_policy\" >> " << record
                          << "\nexit 1\n";
    ::chmod(script.c_str(), 0755);
    const std::string launcher = script + " -np {ranks}";

    // OpenMPI may not bind the ranks to cores of its own choosing.
    {
        LauncherSetting setting(launcher.c_str(), "2");
        EXPECT_EQ(Run("bound", ArgonLiquid(5, 1, 50, 50, 2.0, 90.0)), kRunFailed);
        EXPECT_EQ(ReadText(record), "ranks=2 binding=none\n");
    }

    // On a CPU set of one core the engine chooses one rank, however many
    // cores the machine has: the launcher is not used.
    std::filesystem::remove(record);
    cpu_set_t saved, one;
    ASSERT_EQ(::sched_getaffinity(0, sizeof saved, &saved), 0);
    CPU_ZERO(&one);
    CPU_SET(velt::engine::AllowedCores().front(), &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(velt::engine::AllowedCores().size(), 1u);
    {
        LauncherSetting setting(launcher.c_str(), "0");
        EXPECT_EQ(Run("oneCore", ArgonLiquid(10, 1, 20, 20, 2.0, 90.0)), kRunEndedNormally) // 4,000 atoms
            << ReadText(File("oneCore.err"));
    }
    ::sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_FALSE(Exists(record)) << ReadText(record);
    EXPECT_EQ(ReadText(File("oneCore.kes")).find("MPI launcher"), std::string::npos) << ReadText(File("oneCore.kes"));
}
