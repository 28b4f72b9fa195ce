// Runwatch as its own process behind a real socket: over the scripted
// engine, and once over the real engine.
#include "ExpBuilder.h"
#include "ScratchProcesses.h"
#include "TestSupport.h"

#include "VeltDB/EngineFiles.h"
#include "platform/LocalServer.h"
#include "platform/Registry.h"
#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/RestartFile.h"
#include "VeltDB/RunLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

using namespace velt::base;
using namespace velt::db;

extern char** environ;

namespace {

namespace fs = std::filesystem;
using platform::HRESULT;
using runwatch_test::ProcessEnded;
using runwatch_test::WaitUntil;

constexpr char kRunwatchClass[] = "Runwatch.DataObjImpl";

// A child of the process pid running the program, -1 while none.
int ChildOf(int pid, const std::string& program)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string id, comm, state, parent;
        if (stat >> id >> comm >> state >> parent && comm == "(" + program + ")" && parent == std::to_string(pid))
            return std::stoi(id);
    }
    return -1;
}

// The engine's worker, a child of the Runwatch process pid; -1 while none.
int WorkerOf(int pid)
{
    return ChildOf(pid, "DynacoreRun");
}

// Ended: gone, or a zombie that nobody has reaped yet.
bool Ended(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, comm, state;
    return !(stat >> id >> comm >> state) || state == "Z";
}

class RunwatchProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        runs = live.env.Path("runs");
        fs::create_directories(runs);
        UseRunwatch(VELT_RUNWATCH_FAKE);
    }

    void UseRunwatch(const char* program)
    {
        ASSERT_TRUE(platform::RegisterServerClass({kRunwatchClass, "{771F923E-A62B-4DF3-BB73-4FA89A314620}", program}));
    }

    // The scripted engine's commands for every Runwatch of this test.
    void Script(const std::string& text)
    {
        const std::string path = live.env.WriteFile("engine.script", text);
        ::setenv("VELT_FAKE_ENGINE_SCRIPT", path.c_str(), 1);
    }

    static HRESULT Send(platform::LocalObject& object, const std::string& text)
    {
        object.SetAnswerTimeout(-1); // a run answers when it has ended
        return object.SetData("3DKesZepData2", platform::Medium::File,
                              {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    runwatch_test::LiveEnvironment live;
    std::string runs;
};

TEST_F(RunwatchProcess, SetDataAnswersAfterTheEngineReturnedThenRunwatchEnds)
{
    const std::string record = live.env.Path("record.txt");
    Script("max 10\nstep 10\nrecord " + record + "\n");
    std::unique_ptr<platform::LocalObject> object;
    ASSERT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, object), platform::S_OK);
    const int pid = object->ServerProcess();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Send(*object, runs + "/water"), platform::S_OK);
    EXPECT_EQ(Read(record), "name=water length=5 folder=" + fs::canonical(runs).string() + " displayed=0 canceled=0\n");
    EXPECT_TRUE(ProcessEnded(pid)) << "Runwatch ends after its run, whether or not the client still holds it";
    // A wrong request to a fresh Runwatch leaves it serving; the release ends it.
    ASSERT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, object), platform::S_OK);
    const int second = object->ServerProcess();
    EXPECT_EQ(object->SetData("3DKesOutData", platform::Medium::Memory, {}), platform::DV_E_FORMATETC);
    object.reset();
    EXPECT_TRUE(ProcessEnded(second));
}

TEST_F(RunwatchProcess, TwoClientsGetTwoRunwatchProcesses)
{
    const std::string go = live.env.Path("go");
    // Each run names its own input, so the started files tell them apart.
    Script("record " + live.env.Path("record.txt") + "\nwaitfile " + go + "\n");
    std::unique_ptr<platform::LocalObject> a, b;
    ASSERT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, a), platform::S_OK);
    ASSERT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, b), platform::S_OK);
    EXPECT_NE(a->ServerProcess(), b->ServerProcess());
    auto runA = std::async(std::launch::async, [&] { return Send(*a, runs + "/first"); });
    auto runB = std::async(std::launch::async, [&] { return Send(*b, runs + "/second"); });
    // Both runs are going at once before either may end.
    EXPECT_TRUE(WaitUntil([&] {
        const std::string r = Read(live.env.Path("record.txt"));
        return r.find("name=first") != std::string::npos && r.find("name=second") != std::string::npos;
    }));
    std::ofstream(go).put('x');
    EXPECT_EQ(runA.get(), platform::S_OK);
    EXPECT_EQ(runB.get(), platform::S_OK);
    EXPECT_TRUE(ProcessEnded(a->ServerProcess()));
    EXPECT_TRUE(ProcessEnded(b->ServerProcess()));
}

TEST_F(RunwatchProcess, KillingRunwatchMidRunGivesTheClientTheDisconnectionCode)
{
    const std::string started = live.env.Path("started");
    Script("touch " + started + "\nwaitfile " + live.env.Path("never") + "\n");
    std::unique_ptr<platform::LocalObject> object;
    ASSERT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, object), platform::S_OK);
    auto run = std::async(std::launch::async, [&] { return Send(*object, runs + "/water"); });
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(started); }));
    ::kill(object->ServerProcess(), SIGKILL);
    EXPECT_EQ(run.get(), platform::RPC_E_DISCONNECTED);
}

// The main program ends a calculation whose window its user closed with a
// signal: the run ends as with the progress window's Cancel.
TEST_F(RunwatchProcess, TheEndRunSignalCancelsTheRunAsCancelDoes)
{
    const std::string started = live.env.Path("started"), record = live.env.Path("after");
    // The engine waits for the cancel (a minute at most).
    Script("touch " + started + "\nwaitcancel\nrecord " + record + "\n");
    std::unique_ptr<platform::LocalObject> object;
    ASSERT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, object), platform::S_OK);
    auto run = std::async(std::launch::async, [&] { return Send(*object, runs + "/water"); });
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(started); }));
    ::kill(object->ServerProcess(), SIGUSR1);
    EXPECT_EQ(run.get(), platform::S_OK) << "Runwatch answers the run it cancelled";
    EXPECT_NE(Read(record).find("canceled=1"), std::string::npos) << Read(record);
}

TEST_F(RunwatchProcess, VanishedClientLeavesTheRunGoing)
{
    const std::string started = live.env.Path("started"), go = live.env.Path("go"), record = live.env.Path("after");
    Script("touch " + started + "\nwaitfile " + go + "\nrecord " + record + "\n");
    int pipeFd[2];
    ASSERT_EQ(::pipe(pipeFd), 0);
    const pid_t client = ::fork();
    if (client == 0) {
        // A client process that asks for a run and is then killed.
        std::unique_ptr<platform::LocalObject> object;
        if (platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, object) != platform::S_OK)
            ::_exit(1);
        const int pid = object->ServerProcess();
        (void)!::write(pipeFd[1], &pid, sizeof pid);
        Send(*object, runs + "/water");
        ::_exit(0);
    }
    ::close(pipeFd[1]);
    int runwatch = -1;
    ASSERT_EQ(::read(pipeFd[0], &runwatch, sizeof runwatch), ssize_t(sizeof runwatch));
    ::close(pipeFd[0]);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(started); }));
    ::kill(client, SIGKILL);
    ::waitpid(client, nullptr, 0);
    std::ofstream(go).put('x');
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(record); })) << "the engine went on after the client vanished";
    // The client that started it is gone, so nobody collects it: wait for a zombie or nothing.
    EXPECT_TRUE(WaitUntil([&] {
        std::ifstream stat("/proc/" + std::to_string(runwatch) + "/stat");
        std::string pidText, name, state;
        return !(stat >> pidText >> name >> state) || state == "Z";
    }));
}

// A live viewer that stopped (hung or swapped out) while it was being sent
// the run's last block holds neither the run's answer nor Runwatch's end.
TEST_F(RunwatchProcess, AViewerStoppedAtTheRunsEndDoesNotKeepRunwatch)
{
    const std::string go = live.env.Path("go"), sent = live.env.Path("sent"), end = live.env.Path("end");
    Script("max 10\nbox3d on\nblock 1\nwaitfile " + go + "\nblock 2\ntouch " + sent + "\nwaitfile " + end +
           "\nstep 10\n");
    std::unique_ptr<platform::LocalObject> object;
    ASSERT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, object), platform::S_OK);
    const int runwatch = object->ServerProcess();
    auto run = std::async(std::launch::async, [&] { return Send(*object, runs + "/water"); });
    ASSERT_TRUE(WaitUntil([&] { return live.Events("read").size() == 1; }));
    const int viewer = live.Events("read")[0].pid;
    ASSERT_EQ(::kill(viewer, SIGSTOP), 0);
    std::ofstream(go).put('x');
    // The sender takes the last block to the stopped viewer, then the run ends.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(sent); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto start = std::chrono::steady_clock::now();
    std::ofstream(end).put('x');
    const HRESULT answer = run.get();
    const double answered = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bool ended = ProcessEnded(runwatch, 5);
    ::kill(viewer, SIGCONT);
    ::kill(viewer, SIGKILL);
    EXPECT_EQ(answer, platform::S_OK);
    EXPECT_LT(answered, 3.0) << "s until the run was answered";
    EXPECT_TRUE(ended) << "Runwatch still there 5 s after its run ended";
}

// A viewer that Runwatch started and that was still coming up when Runwatch
// was killed will never be fed: it ends as soon as it is up.
TEST_F(RunwatchProcess, AViewerSlowToComeUpEndsWithinSecondsOfRunwatchsEnd)
{
    ::setenv("VELT_STUB_VIEWER_START_MS", "1000", 1);
    const std::string started = live.env.Path("started");
    Script("max 10\nbox3d on\nblock 1\ntouch " + started + "\nwaitfile " + live.env.Path("never") + "\n");
    std::unique_ptr<platform::LocalObject> object;
    ASSERT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, object), platform::S_OK);
    const int runwatch = object->ServerProcess();
    auto run = std::async(std::launch::async, [&] { return Send(*object, runs + "/water"); });
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(started); }));
    int viewer = -1;
    ASSERT_TRUE(WaitUntil([&] { return (viewer = ChildOf(runwatch, "StubAtomscope")) > 0; }, 10))
        << "Runwatch starts the viewer with the block";
    ::kill(runwatch, SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    EXPECT_EQ(run.get(), platform::RPC_E_DISCONNECTED);
    // Up while it listens on its socket; it stops listening as it ends.
    const std::string socket = live.runtime + "/velt/Atomscope.DataObjImpl";
    using Clock = std::chrono::steady_clock;
    Clock::time_point up {}, closed {};
    const bool ended = WaitUntil(
        [&] {
            const bool listening = fs::exists(socket);
            if (up == Clock::time_point {} && listening)
                up = Clock::now();
            if (up != Clock::time_point {} && closed == Clock::time_point {} && !listening)
                closed = Clock::now();
            return Ended(viewer);
        },
        40);
    const auto end = Clock::now();
    if (!ended)
        ::kill(viewer, SIGKILL);
    EXPECT_TRUE(ended);
    ASSERT_NE(up, Clock::time_point {}) << "the viewer came up";
    ASSERT_NE(closed, Clock::time_point {});
    EXPECT_LT(std::chrono::duration<double>(closed - up).count(), 1.0) << "s the viewer waited for nobody";
    // Its start and end (the sanitizers' checks at exit) take the rest; an
    // idle wait would take 30 s.
    EXPECT_LT(std::chrono::duration<double>(end - killed).count(), 10.0) << "s the viewer outlived Runwatch";
    EXPECT_TRUE(live.Events("create").empty()) << "nobody fed it";
}

TEST_F(RunwatchProcess, OneViewerProcessServesTwoClientsAndEndsAfterBoth)
{
    std::unique_ptr<platform::LocalObject> a, b;
    ASSERT_EQ(platform::LocalObject::Create("Atomscope.DataObjImpl", platform::ServerUse::Multiple, a), platform::S_OK);
    ASSERT_EQ(platform::LocalObject::Create("Atomscope.DataObjImpl", platform::ServerUse::Multiple, b), platform::S_OK);
    EXPECT_GT(a->ServerProcess(), 0);
    EXPECT_EQ(b->ServerProcess(), -1) << "the second client finds the running viewer";
    HGLOBAL block = nullptr;
    {
        // A minimal block: no kinds, no atoms, step 0; the header and the cell.
        std::vector<std::uint8_t> bytes(32 + 36, 0);
        block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    EXPECT_EQ(a->SetData("3DKesOutData", block), platform::S_OK);
    EXPECT_EQ(b->SetData("3DKesOutData", block), platform::S_OK);
    EXPECT_EQ(a->SetData("3DKesOutData", platform::Medium::File, {}), platform::DV_E_FORMATETC);
    GlobalFree(block);
    const auto created = live.Events("create");
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].pid, created[1].pid);
    EXPECT_NE(created[0].window, created[1].window);
    const int viewer = created[0].pid;
    a.reset();
    EXPECT_TRUE(WaitUntil([&] { return live.Events("destroy").size() == 1; }));
    EXPECT_EQ(::kill(viewer, 0), 0) << "still serving the second object";
    b.reset();
    EXPECT_TRUE(ProcessEnded(viewer));
}

TEST_F(RunwatchProcess, ClientsStartingAtOnceGetOneViewerProcess)
{
    constexpr int kClients = 4;
    std::vector<std::unique_ptr<platform::LocalObject>> objects(kClients);
    std::vector<std::future<HRESULT>> made;
    for (auto& o : objects)
        made.push_back(std::async(std::launch::async, [&o] {
            return platform::LocalObject::Create("Gauge.DataObjImpl", platform::ServerUse::Multiple, o);
        }));
    int started = 0;
    for (int i = 0; i < kClients; ++i) {
        EXPECT_EQ(made[i].get(), platform::S_OK);
        started += objects[i] && objects[i]->ServerProcess() > 0;
    }
    EXPECT_EQ(started, 1) << "the start lock lets one client start the viewer";
}

TEST_F(RunwatchProcess, RegistrationSwitchesChangeTheServiceListAndExit)
{
    auto runwatch = [](std::vector<std::string> args) {
        args.insert(args.begin(), VELT_RUNWATCH);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (::posix_spawn(&pid, VELT_RUNWATCH, nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    platform::UnregisterServerClass(kRunwatchClass);
    auto registered = [] {
        platform::RegistryStore store;
        platform::RegValue v;
        return store.QueryValue("HKEY_CURRENT_USER\\Software\\Classes\\Runwatch.DataObjImpl", "LocalServer32", v)
            ? v.text
            : std::string();
    };
    EXPECT_EQ(runwatch({"-RegServer"}), 0);
    EXPECT_EQ(registered(), fs::canonical(VELT_RUNWATCH).string());
    EXPECT_EQ(runwatch({"/unregserver"}), 0);
    EXPECT_EQ(registered(), "");
    EXPECT_EQ(runwatch({"/UNREGSERVER"}), 1) << "nothing left to unregister";
    EXPECT_EQ(runwatch({"/REGSERVER"}), 0);
    EXPECT_EQ(runwatch({"x", "-regserver"}), 0) << "the next switch on the line is tried";
    EXPECT_FALSE(registered().empty());
}

TEST_F(RunwatchProcess, ArgonRunsThroughTheRealEngine)
{
    UseRunwatch(VELT_RUNWATCH);
    WriteExp(runs + "/argon" + velt::db::EngineFiles::kInputTail, ArgonLiquid(2, 1, 50, 10, 2.0, 90.0));
    std::unique_ptr<platform::LocalObject> object;
    ASSERT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, object), platform::S_OK);
    const int pid = object->ServerProcess();
    EXPECT_EQ(Send(*object, runs + "/argon"), platform::S_OK);
    EXPECT_TRUE(ProcessEnded(pid));
    const std::string sts = Read(runs + "/argon" + velt::db::EngineFiles::kStatusTail);
    EXPECT_NE(sts.find(velt::db::EngineFiles::kNormalEndMarker), std::string::npos)
        << sts << Read(runs + "/argon.err");
    // The trajectory reads back: 32 atoms, steps 10 to 50 every 10.
    CFile64 file;
    ASSERT_TRUE(file.Open((runs + "/argon" + velt::db::EngineFiles::kTrajectoryTail).c_str(), CFile::modeRead));
    KesDbSim sim;
    sim.ReadHead(&file);
    EXPECT_EQ(sim.atomCount, 32);
    EXPECT_EQ(sim.totalSteps, 50);
    EXPECT_EQ(sim.storedSteps, 5);
}

TEST_F(RunwatchProcess, AFailedRunAnswersWithTheEnginesSentence)
{
    Script("max 10\nfail The MD engine stopped unexpectedly: disk full\n");
    std::unique_ptr<platform::LocalObject> object;
    ASSERT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, object), platform::S_OK);
    EXPECT_EQ(Send(*object, runs + "/water"), platform::E_FAIL);
    EXPECT_EQ(object->ErrorText(), "The MD engine stopped unexpectedly: disk full");
}

// Runs of the real engine, with the engine's private folders in a folder of
// the test's own.
class RunwatchEngine : public RunwatchProcess {
protected:
    void SetUp() override
    {
        RunwatchProcess::SetUp();
        UseRunwatch(VELT_RUNWATCH);
        scratch = live.env.Path("tmp");
        fs::create_directories(scratch);
        const char* old = std::getenv("TMPDIR");
        savedTmp = old ? std::string("=") + old : std::string();
        ::setenv("TMPDIR", scratch.c_str(), 1);
    }
    void TearDown() override
    {
        if (savedTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", savedTmp.c_str() + 1, 1);
    }
    bool PrivateFolderLeft() const { return !fs::is_empty(scratch); }
    std::future<HRESULT> Start(std::unique_ptr<platform::LocalObject>& object, const std::string& name)
    {
        EXPECT_EQ(platform::LocalObject::Create(kRunwatchClass, platform::ServerUse::Single, object), platform::S_OK);
        return std::async(std::launch::async, [&object, this, name] { return Send(*object, runs + "/" + name); });
    }
    std::string scratch, savedTmp;
};

TEST_F(RunwatchEngine, ASecondRunwatchOfALiveNameIsRefusedWithItsReason)
{
    WriteExp(runs + "/argon.exp", ArgonLiquid(3, 2, 2000000, 1000, 2.0, 90.0)); // killed long before its end
    std::unique_ptr<platform::LocalObject> first, second;
    auto running = Start(first, "argon");
    ASSERT_TRUE(WaitUntil([&] { return Read(runs + "/argon.sts").find("started") != std::string::npos; }));
    const std::string stsBefore = Read(runs + "/argon.sts");
    auto refused = Start(second, "argon");
    EXPECT_EQ(refused.get(), platform::E_FAIL);
    EXPECT_NE(second->ErrorText().find("The MD run argon is already running in " + fs::canonical(runs).string()),
              std::string::npos)
        << second->ErrorText();
    EXPECT_EQ(Read(runs + "/argon.sts").substr(0, stsBefore.size()), stsBefore);
    ::kill(first->ServerProcess(), SIGKILL); // no need to wait for the whole run
    EXPECT_EQ(running.get(), platform::RPC_E_DISCONNECTED);
}

TEST_F(RunwatchEngine, RunwatchKilledMidRunLeavesNoPrivateFolderAndNoCancel)
{
    WriteExp(runs + "/argon.exp", ArgonLiquid(3, 2, 2000000, 1000, 2.0, 90.0)); // killed long before its end
    std::unique_ptr<platform::LocalObject> object;
    auto running = Start(object, "argon");
    ASSERT_TRUE(WaitUntil([&] { return Read(runs + "/argon.sts").find("started") != std::string::npos; }))
        << Read(runs + "/argon.sts") << Read(runs + "/argon.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // well inside the run
    ASSERT_TRUE(PrivateFolderLeft()) << "the engine works in its private folder";
    ::kill(object->ServerProcess(), SIGKILL);
    EXPECT_EQ(running.get(), platform::RPC_E_DISCONNECTED);
    // The worker notices, says so, removes its folder and ends.
    EXPECT_TRUE(WaitUntil([&] { return !PrivateFolderLeft(); })) << "left: " << scratch;
    const std::string sts = Read(runs + "/argon.sts");
    EXPECT_NE(sts.find("The run progress program ended at step"), std::string::npos) << sts;
    EXPECT_EQ(sts.find("cancelled"), std::string::npos) << sts;
    EXPECT_NE(Read(runs + "/argon.err").find("The run progress program ended at step"), std::string::npos);
    EXPECT_TRUE(WaitUntil([&] { return !velt::db::RunLock::IsHeld(runs, "argon"); })) << "the name is free again";
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(runs + "/argon.lck"); })) << "no lock file is left";
}

// Runwatch ended unasked (a shutdown's SIGTERM, a closed terminal's SIGHUP,
// its display gone): the run ends as a cancel that keeps a restart file at
// the step it reached, from which it can be continued.
TEST_F(RunwatchEngine, RunwatchEndedBySignalKeepsARestartFileAtTheStepItReached)
{
    WriteExp(runs + "/argon.exp", ArgonLiquid(3, 2, 2000000, 1000, 2.0, 90.0)); // ended long before its end
    std::unique_ptr<platform::LocalObject> object;
    auto running = Start(object, "argon");
    ASSERT_TRUE(WaitUntil([&] { return Read(runs + "/argon.sts").find("started") != std::string::npos; }))
        << Read(runs + "/argon.sts") << Read(runs + "/argon.err");
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // well inside the run
    const int host = object->ServerProcess();
    ::kill(host, SIGTERM);
    EXPECT_EQ(running.get(), platform::RPC_E_DISCONNECTED);
    EXPECT_TRUE(ProcessEnded(host));
    const std::string sts = Read(runs + "/argon.sts");
    int stopped = -1, kept = -2;
    const std::size_t at = sts.find("MD run cancelled at step ");
    ASSERT_NE(at, std::string::npos) << sts;
    std::sscanf(sts.c_str() + at, "MD run cancelled at step %d", &stopped);
    const std::size_t line = sts.rfind("The restart file holds step ");
    ASSERT_NE(line, std::string::npos) << sts;
    std::sscanf(sts.c_str() + line, "The restart file holds step %d", &kept);
    EXPECT_EQ(kept, stopped) << sts;
    std::string why;
    EXPECT_EQ(velt::db::RestartFile::ReadWholeStepsDone(runs + "/argon.rst", why), stopped) << why;
    EXPECT_TRUE(WaitUntil([&] { return !PrivateFolderLeft() && !fs::exists(runs + "/argon.lck"); }));
}

TEST_F(RunwatchEngine, AStoppedWorkerEndsWithinSecondsOfCancelAndOfRunwatchsEndLeavingItsClosingLineAndNoFolder)
{
    // Stopped before its first step (as one spinning in LAMMPS's set-up) or
    // inside the run (as one hanging in a step); then the run is cancelled,
    // or Runwatch is killed and cannot write a word itself.
    struct Case {
        bool inRun, killRunwatch;
        const char* closing; // what the status file's last word says
    };
    for (const Case& c : {Case {false, false, "cancelled during its set-up"},
                          Case {false, true, "stopped: The run progress program ended during the run's set-up"},
                          Case {true, false, "cancelled at step"},
                          Case {true, true, "stopped: The run progress program ended during the run;"}}) {
        const std::string what = std::string(c.inRun ? "in the run, " : "in set-up, ") +
            (c.killRunwatch ? "Runwatch killed" : "cancelled");
        WriteExp(runs + "/argon.exp", ArgonLiquid(3, 2, 2000000, 1000, 2.0, 90.0));
        // The case before left its lines; this run's start must not be taken from them.
        fs::remove(runs + "/argon.sts");
        fs::remove(runs + "/argon.err");
        std::unique_ptr<platform::LocalObject> object;
        auto running = Start(object, "argon");
        const int host = object->ServerProcess();
        int worker = -1;
        if (c.inRun) {
            ASSERT_TRUE(WaitUntil([&] { return Read(runs + "/argon.sts").find("started") != std::string::npos; }))
                << what;
        }
        ASSERT_TRUE(WaitUntil([&] { return (worker = WorkerOf(host)) > 0 && ::kill(worker, SIGSTOP) == 0; }))
            << what << ": the worker starts";
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto at = std::chrono::steady_clock::now();
        // The main program ends a run with this signal, as Cancel does.
        ::kill(host, c.killRunwatch ? SIGKILL : SIGUSR1);
        const bool ended = WaitUntil(
            [&] {
                return Ended(worker) && fs::is_empty(scratch) &&
                    Read(runs + "/argon.sts").find(c.closing) != std::string::npos;
            },
            10);
        const auto took = std::chrono::steady_clock::now() - at;
        EXPECT_TRUE(ended) << what << ": left in " << scratch << ": "
                           << (fs::is_empty(scratch) ? std::string() : fs::directory_iterator(scratch)->path().string())
                           << "\n" << Read(runs + "/argon.sts");
        EXPECT_LT(took, std::chrono::seconds(5)) << what;
        EXPECT_EQ(running.get(), c.killRunwatch ? platform::RPC_E_DISCONNECTED : platform::S_OK) << what;
        const std::string sts = Read(runs + "/argon.sts");
        EXPECT_EQ(sts.find(velt::db::EngineFiles::kNormalEndMarker), std::string::npos) << what << sts;
        if (c.killRunwatch) {
            EXPECT_NE(Read(runs + "/argon.err").find("The run progress program ended during"), std::string::npos)
                << what;
        }
        if (!ended)
            ::kill(worker, SIGKILL);
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
}

// On two ranks each rank of OpenMPI's launcher sits in a process group of
// its own: a cancel, or the end of Runwatch, still ends every rank of the
// run before the run is answered as ended or its private folder removed.
TEST_F(RunwatchEngine, ACancelOrRunwatchsEndEndsEveryRankOfTheRun)
{
    struct Launcher {
        Launcher()
        {
            ::setenv("VELT_ENGINE_LAUNCHER", "mpirun -np {ranks}", 1);
            ::setenv("VELT_ENGINE_RANKS", "2", 1);
        }
        ~Launcher()
        {
            ::unsetenv("VELT_ENGINE_LAUNCHER");
            ::unsetenv("VELT_ENGINE_RANKS");
        }
    } launcher;
    for (const bool killRunwatch : {false, true}) {
        const char* what = killRunwatch ? "Runwatch killed" : "cancelled";
        WriteExp(runs + "/argon.exp", ArgonLiquid(5, 1, 2000000, 1000, 2.0, 90.0)); // 500 atoms: two ranks
        std::unique_ptr<platform::LocalObject> object;
        auto running = Start(object, "argon");
        const int host = object->ServerProcess();
        std::vector<pid_t> ranks;
        ASSERT_TRUE(WaitUntil([&] {
            ranks = engine_test::RunningWithScratchUnder(scratch, "DynacoreRun");
            return ranks.size() == 2;
        })) << what << ": the ranks start";
        ::kill(host, killRunwatch ? SIGKILL : SIGUSR1);
        EXPECT_EQ(running.get(), killRunwatch ? platform::RPC_E_DISCONNECTED : platform::S_OK) << what;
        // The private folder goes only once nothing of the run can write into it.
        EXPECT_TRUE(WaitUntil([&] { return fs::is_empty(scratch); }, 10)) << what;
        for (const pid_t left : engine_test::RunningWithScratchUnder(scratch))
            ADD_FAILURE() << what << ": process " << left << " of the run is still running";
        for (const pid_t left : engine_test::RunningWithScratchUnder(scratch))
            ::kill(left, SIGKILL);
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    }
}

TEST_F(RunwatchEngine, AnInputTheEngineRefusesAnswersWithTheCause)
{
    EngineInput in = ArgonLiquid(3, 2, 100, 10, 2.0, 90.0);
    in.interCutoff = 1e6;
    WriteExp(runs + "/huge.exp", in);
    std::unique_ptr<platform::LocalObject> object;
    auto run = Start(object, "huge");
    EXPECT_EQ(run.get(), platform::E_FAIL);
    EXPECT_NE(object->ErrorText().find("longer than half the narrowest cell width"), std::string::npos)
        << object->ErrorText();
}

} // namespace
