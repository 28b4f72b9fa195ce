// MDMAIN: checks the engine input, then runs it in a worker process that
// holds LAMMPS, so that a fault inside LAMMPS (which ends its process)
// cannot take the host down. The host's callbacks are called here, on the
// host's thread, for the worker's requests over a pipe.
#include "Dynacore/Dynacore.h"

#include "VeltDB/EngineFiles.h"
#include "EngineLog.h"
#include "MdRun.h"
#include "RankChoice.h"
#include "RunPlan.h"
#include "RunProcesses.h"
#include "RunReport.h"
#include "InputLimits.h"
#include "StartCheck.h"
#include "SystemModel.h"
#include "VeltBS/CFile64.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/RestartFile.h"
#include "VeltDB/RunLock.h"
#include "WorkerPipe.h"
#include "platform/File.h"
#include "platform/NumericLocale.h"
#include "platform/SettingsFile.h"
#include "platform/TextLines.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velt::db;

extern char** environ;

namespace velt::engine {

namespace {

using namespace WorkerPipe;

constexpr char kWorkerProgram[] = "DynacoreRun";
constexpr char kGuardProgram[] = "DynacoreGuard";

struct Callbacks {
    SetMaxStepFn setMaxStep = nullptr;
    SetCurrStepFn setCurrStep = nullptr;
    IsCanceledFn isCanceled = nullptr;
    IsDisplayedFn isDisplayed = nullptr;
    OnDataChangeFn onDataChange = nullptr;
    OnDataRemainFn onDataRemain = nullptr;
    OnFailureFn onFailure = nullptr;

    static Callbacks Find()
    {
        Callbacks c;
        c.setMaxStep = reinterpret_cast<SetMaxStepFn>(dlsym(RTLD_DEFAULT, "setmaxstep"));
        c.setCurrStep = reinterpret_cast<SetCurrStepFn>(dlsym(RTLD_DEFAULT, "setcurrstep"));
        c.isCanceled = reinterpret_cast<IsCanceledFn>(dlsym(RTLD_DEFAULT, "iscanceled"));
        c.isDisplayed = reinterpret_cast<IsDisplayedFn>(dlsym(RTLD_DEFAULT, "isdisplayed"));
        c.onDataChange = reinterpret_cast<OnDataChangeFn>(dlsym(RTLD_DEFAULT, "ondatachange"));
        c.onDataRemain = reinterpret_cast<OnDataRemainFn>(dlsym(RTLD_DEFAULT, "ondataremain"));
        c.onFailure = reinterpret_cast<OnFailureFn>(dlsym(RTLD_DEFAULT, "onfailure"));
        return c;
    }
};

// The worker program lies beside this library.
std::string WorkerPath()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&MDMAIN), &info) == 0 || !info.dli_fname)
        return kWorkerProgram;
    return (std::filesystem::path(info.dli_fname).parent_path() / kWorkerProgram).string();
}

std::string FileText(const std::string& path)
{
    std::string text;
    platform::ReadWholeFile(path, text);
    return text;
}

// A cancel that the worker does not take up: the worker asks about a cancel
// only between steps, so while it sets up (or hangs) the host asks itself,
// and a worker that was not told within the grace time is ended.
struct CancelWatch {
    using Clock = std::chrono::steady_clock;
    // A worker that was told stops after its step and may write its restart file.
    static constexpr std::chrono::seconds kUntoldGrace {3};
    static constexpr std::chrono::seconds kToldGrace {10};
    static constexpr std::chrono::milliseconds kAskEvery {250};

    explicit CancelWatch(const Callbacks& cb) : cb(cb) { }

    // Asks the host at most every kAskEvery; true once the worker is to be ended.
    bool Overdue()
    {
        const auto now = Clock::now();
        if (!seen && cb.isCanceled && now - lastAsked >= kAskEvery) {
            lastAsked = now;
            if (cb.isCanceled())
                seen = now;
        }
        if (seen && now - *seen > (told ? std::chrono::seconds(kToldGrace) : std::chrono::seconds(kUntoldGrace)))
            overdue = true;
        return overdue;
    }
    // The worker's poll was answered.
    void Answered(bool canceled)
    {
        if (!canceled)
            return;
        told = true;
        if (!seen)
            seen = Clock::now();
    }

    const Callbacks& cb;
    Clock::time_point lastAsked {};
    std::optional<Clock::time_point> seen;
    bool told = false;
    bool overdue = false;
    int lastStep = -1, maxStep = -1;
};

// Relays the worker's requests to the host until the worker closes its
// connection, or a cancel is overdue (watch.overdue); result receives the
// outcome the worker sent, if any, and why the sentence it gave with a failure.
void ServeWorker(int fromWorker, int toWorker, const Callbacks& cb, CancelWatch& watch, int& result, std::string& why)
{
    std::vector<unsigned char> payload;
    std::uint32_t type = 0;
    const WorkerPipe::IdleFn idle = [&watch] { return !watch.Overdue(); };
    while (!watch.Overdue() && ReadFrame(fromWorker, type, payload, idle)) {
        std::int32_t value = 0;
        if (payload.size() >= 4)
            std::memcpy(&value, payload.data(), 4);
        switch (type) {
        case kMaxStep:
            watch.maxStep = value;
            if (cb.setMaxStep)
                cb.setMaxStep(value);
            break;
        case kCurrentStep:
            watch.lastStep = value;
            if (cb.setCurrStep)
                cb.setCurrStep(value);
            break;
        case kPoll: {
            const std::int32_t answer[2] = {cb.isCanceled ? cb.isCanceled() : 0, cb.isDisplayed ? cb.isDisplayed() : 0};
            watch.Answered(answer[0] != 0);
            if (!WriteFully(toWorker, answer, sizeof answer))
                return;
            break;
        }
        case kBlock: {
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, payload.size());
            if (!block)
                break;
            std::memcpy(GlobalLock(block), payload.data(), payload.size());
            GlobalUnlock(block);
            if (cb.onDataChange)
                cb.onDataChange(block); // the host owns the block from here
            else
                GlobalFree(block);
            break;
        }
        case kResult:
            if (!DecodeResult(payload, result, why))
                return;
            break;
        default: return;
        }
    }
}

// How the worker is started: the launcher's words (empty: the worker
// alone), the rank count, and a note for the warning file.
struct Launch {
    std::vector<std::string> words;
    int ranks = 1;
    std::string note;
    // The rank count was chosen here, not asked for: when the launcher
    // cannot start the engine, the run goes on one rank instead of failing.
    bool automatic = false;
};

// "key value" lines of a settings file; the last line of a key wins.
void ReadSetting(const std::string& path, const char* key, std::string& value)
{
    // The programs that started the run have said already what keeps a
    // settings file from being read.
    const platform::SettingsFile file = platform::ReadSettingsFile(path);
    for (const std::string_view line : platform::SplitLines(file.text)) {
        std::istringstream words {std::string(line)};
        std::string first;
        if (!(words >> first) || first != key)
            continue;
        std::getline(words >> std::ws, value);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.pop_back();
    }
}

// The shipped SysVelt.ini beside the programs, the user's Velt.ini over it,
// and for batch scripts the environment over both.
std::string Setting(const char* key, const char* environmentName)
{
    std::string value;
    const std::string programs = std::filesystem::path(WorkerPath()).parent_path().string();
    ReadSetting(programs + "/" + KesEnv::GetSystemIniName().GetString(), key, value);
    CString folder, privateFile;
    KesEnv::GetPrivateEnv(folder, privateFile);
    if (!privateFile.IsEmpty())
        ReadSetting(privateFile.GetString(), key, value);
    if (const char* e = std::getenv(environmentName))
        value = e;
    return value;
}

bool Executable(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Below this many atoms per rank the exchange between ranks costs more than it saves.
constexpr std::size_t kAtomsPerRank = 250;
// The automatic rank count asks more of each rank: it must never make a run
// slower than one rank would.
constexpr std::size_t kAutoAtomsPerRank = 2000;

// Cores of the run's CPU set that no other work uses now. A rank on a core
// that is already busy waits for it at every exchange, and the whole run
// waits for that rank.
int IdleCores()
{
    const std::vector<int> allowed = AllowedCores();
    const int total = static_cast<int>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    double load[1] = {0.0};
    if (::getloadavg(load, 1) != 1)
        return 1;
    return IdleAllowedCores(static_cast<int>(allowed.size()), total, load[0], BusyShares(allowed));
}

Launch ChooseLaunch(std::size_t atoms)
{
    Launch l;
    const std::string launcher = Setting("engine-launcher", "VELT_ENGINE_LAUNCHER");
    const std::string ranksText = Setting("engine-ranks", "VELT_ENGINE_RANKS");
    int ranks = 0;
    try {
        ranks = ranksText.empty() ? 0 : std::stoi(ranksText);
    } catch (const std::exception&) {
        l.note = "The rank count '" + ranksText + "' is not a number; the idle cores are used.";
    }
    l.automatic = ranks <= 0;
    const std::size_t perRank = l.automatic ? kAutoAtomsPerRank : kAtomsPerRank;
    if (l.automatic)
        ranks = IdleCores();
    ranks = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(ranks), std::max<std::size_t>(1, atoms / perRank)));
    std::istringstream split(launcher);
    std::vector<std::string> words;
    for (std::string w; split >> w;)
        words.push_back(w);
    if (ranks <= 1 || words.empty())
        return l;
    if (!Executable(words[0])) {
        l.note = "The MPI launcher '" + words[0] + "' is not installed; the run goes on one rank.";
        return l;
    }
    for (auto& w : words)
        for (auto at = w.find("{ranks}"); at != std::string::npos; at = w.find("{ranks}"))
            w.replace(at, 7, std::to_string(ranks));
    l.words = std::move(words);
    l.ranks = ranks;
    return l;
}

// The worker holds the run's lock on this descriptor.
constexpr int kWorkerLockFd = 3;

// What the worker is told besides its launch.
struct WorkerArgs {
    std::string name, workDir, socketPath, logPath;
    int totalSteps = 0; // for the words on a worker that ends without one
    double checkpointSeconds = MdRun::kCheckpointSeconds;
    int lockFd = -1; // the run's lock, inherited so that it lasts as long as the worker
};

// Starts the worker (under the launcher, if any) as the leader of a session
// of its own, which every rank the launcher starts stays in, its output
// into the log; -1 on failure.
pid_t StartWorker(const Launch& launch, const WorkerArgs& args)
{
    std::vector<std::string> words = launch.words;
    words.push_back(WorkerPath());
    words.push_back(args.name);
    words.push_back(args.workDir);
    words.push_back(args.socketPath);
    words.push_back(platform::FormatC("%.17g", args.checkpointSeconds));
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    // OpenMPI's launcher refuses to start as root unless told that it is meant.
    std::vector<std::string> env;
    bool isolatedSet = false, sessionSet = false;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // A host that is itself an MPI process must not hand its job to the launcher.
        if (!launch.words.empty() && (v.rfind("OMPI_", 0) == 0 || v.rfind("PMIX_", 0) == 0))
            continue;
        // The worker's scratch is its private folder (below).
        if (v.rfind("TMPDIR=", 0) == 0)
            continue;
        // The user's own components, which still leave the display's out (below).
        if (v.rfind("HWLOC_COMPONENTS=", 0) == 0)
            continue;
        isolatedSet = isolatedSet || v.rfind("OMPI_MCA_ess_singleton_isolated=", 0) == 0;
        sessionSet = sessionSet || v.rfind("OMPI_MCA_orte_tmpdir_base=", 0) == 0;
        env.push_back(v);
    }
    // OpenMPI's session folder (ompi.<host>.<uid>) and every other scratch
    // file of the worker and its launcher go into the private folder, so
    // that its removal leaves nothing behind, however the worker ended.
    env.push_back("TMPDIR=" + args.workDir);
    if (!sessionSet)
        env.push_back("OMPI_MCA_orte_tmpdir_base=" + args.workDir);
    // Ranks that wait in MPI give their core away: on a machine shared with
    // other work, spinning ranks would slow every rank down.
    if (!launch.words.empty() && !std::getenv("OMPI_MCA_mpi_yield_when_idle"))
        env.emplace_back("OMPI_MCA_mpi_yield_when_idle=1");
    // OpenMPI's launcher would bind the ranks to the machine's first cores,
    // whatever the run's CPU set and whatever else runs there: the ranks
    // keep the CPU set they inherit, within which the system places them.
    // A binding on the launcher's command line still wins.
    if (!launch.words.empty() && !std::getenv("OMPI_MCA_hwloc_base_binding_policy"))
        env.emplace_back("OMPI_MCA_hwloc_base_binding_policy=none");
    // MPI's hardware discovery would open every X display from :0 to :9 to
    // look for graphics cards: a display server that ends meanwhile ends
    // the worker through Xlib's exit, and one that hangs holds up the run's
    // start. The engine computes on no graphics card: an exclusion holds
    // wherever it stands in the list, so a list of the user's keeps it too.
    const char* components = std::getenv("HWLOC_COMPONENTS");
    env.push_back(components && *components ? std::string("HWLOC_COMPONENTS=") + components + ",-gl"
                                            : std::string("HWLOC_COMPONENTS=-gl"));
    if (::geteuid() == 0 && !launch.words.empty()) {
        env.emplace_back("OMPI_ALLOW_RUN_AS_ROOT=1");
        env.emplace_back("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1");
    }
    // A worker without a launcher starts MPI alone; without a helper daemon
    // that takes half the time.
    if (launch.words.empty() && !isolatedSet)
        env.emplace_back("OMPI_MCA_ess_singleton_isolated=1");
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, args.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (args.lockFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, args.lockFd, kWorkerLockFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

// The guard ends the worker's process group and removes the private folder
// when this process ends without having reaped the worker: it waits on a
// pipe whose writing end only this process holds (the kernel closes it
// whatever way the process ends), so it outlives a host that was killed and
// acts even on a worker that is stopped or stuck where it cannot notice.
// Answers how to release it.
struct Guard {
    int fd = -1; // the writing end; -1 when no guard runs
    pid_t pid = -1;
};
Guard StartGuard(pid_t workerGroup, const std::string& workDir, const std::string& name, std::string& why)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return {};
    }
    std::string program = (std::filesystem::path(WorkerPath()).parent_path() / kGuardProgram).string();
    std::error_code ec;
    std::string group = std::to_string(workerGroup), folder = workDir,
                runFolder = std::filesystem::current_path(ec).string(), runName = name;
    char* argv[] = {program.data(), group.data(), folder.data(), runFolder.data(), runName.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group: the end of the worker's group is not its end.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    Guard guard;
    const int rc = posix_spawn(&guard.pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (rc != 0) {
        why = program + ": " + std::strerror(rc);
        ::close(fds[1]);
        return {};
    }
    guard.fd = fds[1];
    return guard;
}

// Tells the guard that the worker has been reaped, and reaps the guard,
// which then ends without acting.
void ReleaseGuard(Guard& guard)
{
    if (guard.fd < 0)
        return;
    const char done = 1;
    WriteFully(guard.fd, &done, 1);
    ::close(guard.fd);
    guard.fd = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (::waitpid(guard.pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

int Listen(const std::string& path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 1) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// True once the worker (or its launcher) has ended. It is left unreaped,
// so that its number keeps naming the run's session.
bool Ended(pid_t worker)
{
    siginfo_t info {};
    if (::waitid(P_PID, static_cast<id_t>(worker), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno != EINTR;
    return info.si_pid == worker;
}

// How long the processes of a killed run may take to end (one in an
// uninterruptible wait ends only when the wait does).
constexpr std::chrono::milliseconds kEndLimit {10000};

// Waits for the worker (or its launcher) to end; after the grace time the
// whole session is killed, so a stuck rank cannot hang the host. Ranks that
// outlive their launcher (it was killed, or crashed) are ended too, before
// the worker is reaped: nothing of the run runs on, or writes into its
// private folder, once this returns.
int Reap(pid_t worker, std::chrono::seconds grace)
{
    const auto until = std::chrono::steady_clock::now() + grace;
    while (!Ended(worker) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EndSession(worker, kEndLimit);
    int status = 0;
    while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

// How long a launcher may take until rank 0 connects; one that the engine
// chose to use, and can do without, is given less.
constexpr std::chrono::seconds kStartLimit {300};
constexpr std::chrono::seconds kShippedStartLimit {60};

// One start of the worker: result 0 to 2 as the run ended, 1 after an error
// already reported; -1 when a launcher used for an automatic rank count did
// not start the engine
// (`why` says what it printed) and the run may go on without it.
struct Outcome {
    int result = -1;
    bool connected = false;
    std::string why;
};
// The sentence for a worker that LAMMPS ended, from LAMMPS's error line and
// the last step the worker computed.
using ExplainFailure = std::function<std::string(const std::string& lammpsError, long long step)>;
Outcome Attempt(const Launch& launch, WorkerArgs args, const RunReport& report, const Callbacks& callbacks,
                const ExplainFailure& explain);

// What the run of name that started at started left: empty when it wrote no
// trajectory of its own (it stopped before its first step). A restart file
// older than the run is not its own.
std::string KeptAfterStop(const std::string& name, std::time_t started, const EngineInput& in)
{
    const std::string sim = name + velt::db::EngineFiles::kTrajectoryTail;
    struct stat st { };
    if (::stat(sim.c_str(), &st) != 0 || st.st_mtime < started)
        return {};
    int stored = 0;
    velt::base::CFile64 file;
    if (file.Open(sim.c_str(), CFile::modeRead)) {
        velt::db::KesDbSim reader;
        try {
            reader.ReadHead(&file);
            stored = reader.storedSteps;
        } catch (...) {
            stored = 0; // not even the header or the first stored step is whole
        }
    }
    int restart = -1;
    const std::string rst = name + velt::db::EngineFiles::kRestartTail;
    if (::stat(rst.c_str(), &st) == 0 && st.st_mtime >= started) {
        std::string problem;
        restart = velt::db::RestartFile::ReadWholeStepsDone(rst, problem);
    }
    return KeptAfterStopText(stored, restart, in.totalSteps, in.IsSupply());
}

// The sentence that refuses an input; the library's own words for a failed
// allocation name nothing.
std::string RefusalText(const std::exception& e, const std::string& inputName)
{
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return "There is not enough memory to read " + inputName + ".";
    return e.what();
}

// The run after its lock is held; why receives the sentence on a failure.
int Run(const std::string& name, int lockFd, const RunReport& report, const Callbacks& callbacks, std::string& why)
{
    std::size_t atoms = 0;
    bool prepared = false;
    // Kept for the words on a run that LAMMPS ends.
    std::optional<EngineInput> kept;
    std::optional<SystemModel> keptModel;
    try {
        // Checked here too, so that a bad input is reported without a worker.
        const EngineInput& input =
            kept.emplace(velt::db::ExpFile::ReadFile(name + velt::db::EngineFiles::kInputTail, true));
        // The append switch (condition field 29, -1 when on) keeps an earlier run's lines.
        if (input.ConditionInt(29) == -1)
            report.ContinueEarlier();
        else
            report.Clear();
        prepared = true;
        // The restart data a continuation carries is checked here, where the
        // file it came in can be named.
        const SystemModel& model = keptModel.emplace(CheckRunnable(input, name + velt::db::EngineFiles::kInputTail));
        atoms = model.atoms.size();
    } catch (const std::exception& e) {
        if (!prepared)
            report.Clear();
        report.Error(RefusalText(e, name + velt::db::EngineFiles::kInputTail));
        report.Status("MD run of " + name + " " + velt::db::EngineFiles::kInputRefusedMarker);
        why = report.LastError();
        return 1;
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "dynacore.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        report.Error(std::string("Cannot create a working folder: ") + std::strerror(errno));
        why = report.LastError();
        return 1;
    }
    WorkerArgs args;
    args.name = name;
    args.workDir = pattern;
    args.lockFd = lockFd;
    args.totalSteps = kept->totalSteps;
    const std::string seconds = Setting("engine-checkpoint-seconds", "VELT_ENGINE_CHECKPOINT_SECONDS");
    if (!seconds.empty()) {
        char* end = nullptr;
        const double value = std::strtod(seconds.c_str(), &end);
        if (end != seconds.c_str() && value >= 0.0)
            args.checkpointSeconds = value;
        else
            report.Warning("The checkpoint time '" + seconds + "' is not a number of seconds; " +
                           platform::FormatC("%g", MdRun::kCheckpointSeconds) + " are used.");
    }
    Launch launch = ChooseLaunch(atoms);
    if (!launch.note.empty())
        report.Warning(launch.note);

    std::error_code ignoredError;
    auto cleanUp = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(args.workDir, ignored);
    };
    const ExplainFailure explain = [&](const std::string& lammpsError, long long step) {
        const LammpsFailure failure = ReadLammpsFailure(lammpsError);
        // LAMMPS's own line is for the developers: standard error, never
        // the sentence the user reads.
        std::fprintf(stderr, "Dynacore: the run of %s in %s ended on LAMMPS's error: %s\n", name.c_str(),
                     std::filesystem::current_path(ignoredError).c_str(), lammpsError.c_str());
        const std::string cause = failure.kind == LammpsFailure::Kind::Other ? std::string(kUnknownFailureCause)
                                                                             : LikelyCauseOfBlowUp(*kept, *keptModel);
        return RunFailureText(failure, step, kept->totalSteps, cause);
    };
    const std::time_t started = std::time(nullptr);
    for (;;) {
        const Outcome outcome = Attempt(launch, args, report, callbacks, explain);
        if (outcome.result >= 0) {
            cleanUp();
            why = outcome.result == 1 ? (outcome.why.empty() ? report.LastError() : outcome.why) : std::string();
            // A run that stopped on its way says what it leaves to go on from.
            if (outcome.result == 1 && kept->RunMode() == 0) {
                const std::string left = KeptAfterStop(name, started, *kept);
                if (!left.empty()) {
                    report.Error(left);
                    report.Status(left);
                    why += " " + left;
                }
            }
            return outcome.result;
        }
        // The launcher does not work on this machine: the run goes on one
        // rank, as on a machine without one.
        report.Warning("The MPI launcher '" + launch.words[0] + "' did not start the engine" + outcome.why +
                       "; the run goes on one rank.");
        launch = Launch {};
    }
}

Outcome Attempt(const Launch& launch, WorkerArgs args, const RunReport& report, const Callbacks& callbacks,
                const ExplainFailure& explain)
{
    const std::string& name = args.name;
    const std::string& workDir = args.workDir;
    args.socketPath = workDir + "/host.sock";
    args.logPath = workDir + "/launcher.log";
    const std::string& socketPath = args.socketPath;
    const std::string& logPath = args.logPath;
    std::error_code ignored;
    std::filesystem::remove(socketPath, ignored);
    Outcome outcome;
    // With a rank count of its own choosing the engine falls back to one
    // rank: a failure of the launcher is the caller's to report.
    const bool mayFallBack = launch.automatic && !launch.words.empty();
    const int listener = Listen(socketPath);
    pid_t worker = listener >= 0 ? StartWorker(launch, args) : -1;
    if (worker < 0) {
        const int startError = errno;
        if (listener >= 0)
            ::close(listener);
        if (mayFallBack && listener >= 0) {
            outcome.why = std::string(" (") + std::strerror(startError) + ")";
            return outcome;
        }
        report.Error("Cannot start the engine (" + (launch.words.empty() ? WorkerPath() : launch.words[0]) +
                     "): " + std::strerror(startError));
        report.Status("MD run of " + name + " stopped with an error.");
        outcome.result = 1;
        return outcome;
    }
    std::string guardWhy;
    Guard guard = StartGuard(worker, workDir, name, guardWhy);
    if (guard.fd < 0)
        report.Warning("The engine's guard could not be started (" + guardWhy +
                       "); should the run progress program end, the engine may outlive it.");
    if (launch.ranks > 1)
        report.Status(platform::FormatC("The engine runs on %d MPI ranks.", launch.ranks));

    // Wait for rank 0, watching the launcher: it may fail to start anything.
    int connection = -1;
    int status = 0;
    bool ended = false;
    CancelWatch watch(callbacks);
    const auto limit = std::chrono::steady_clock::now() + (mayFallBack ? kShippedStartLimit : kStartLimit);
    while (connection < 0) {
        pollfd p {listener, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0)
            connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            break;
        if (Ended(worker)) {
            status = Reap(worker, std::chrono::seconds(0));
            ended = true;
            break;
        }
        // Before it has connected the worker has nothing to keep: a cancel ends it at once.
        if (watch.Overdue() || watch.seen)
            watch.overdue = true;
        if (watch.overdue || std::chrono::steady_clock::now() > limit) {
            status = Reap(worker, std::chrono::seconds(0));
            ended = true;
            break;
        }
    }
    ::close(listener);
    outcome.connected = connection >= 0;
    int result = -1;
    std::string workerWhy;
    if (connection >= 0) {
        ServeWorker(connection, connection, callbacks, watch, result, workerWhy);
        ::close(connection);
        // After a cancel the ranks have nothing left to finish.
        status = Reap(worker, watch.overdue && result < 0 ? std::chrono::seconds(0)
                              : watch.seen                ? std::chrono::seconds(CancelWatch::kUntoldGrace)
                                                          : std::chrono::seconds(30));
    } else if (!ended) {
        status = Reap(worker, std::chrono::seconds(30));
    }
    ReleaseGuard(guard);
    if (watch.overdue && result < 0) {
        // The worker did not take the cancel up (it was setting up, or hung)
        // and was ended: it wrote nothing about it, so this says so.
        report.Status(watch.lastStep < 0
                          ? "MD run of " + name + " cancelled during its set-up; the engine did not answer and was ended."
                          : platform::FormatC("MD run cancelled at step %d of %d; the engine did not stop within "
                                              "%d s and was ended.",
                                              watch.lastStep, watch.maxStep,
                                              static_cast<int>((watch.told ? CancelWatch::kToldGrace
                                                                           : CancelWatch::kUntoldGrace)
                                                                   .count())));
        outcome.result = 2;
        return outcome;
    }
    if (result >= 0 && result <= 2) {
        outcome.result = result;
        outcome.why = workerWhy;
        return outcome;
    }
    std::string why = LastLammpsError(FileText(workDir + "/log.lammps"));
    if (!why.empty()) {
        // LAMMPS ended the worker: its line in the engine's words.
        report.Error(explain(why, StepMark::Read(workDir)));
        report.Status("MD run of " + name + " stopped with an error.");
        outcome.result = 1;
        return outcome;
    }
    if (connection < 0 && !launch.words.empty()) {
        const std::string last = LastTextLine(FileText(logPath));
        if (mayFallBack) {
            outcome.why = last.empty() ? "" : " (" + last + ")";
            return outcome;
        }
        why = "the launcher '" + launch.words[0] + "' did not start the engine";
        why += last.empty() ? "" : " (" + last + ")";
    }
    if (why.empty())
        why = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                  : "exit code " + std::to_string(WEXITSTATUS(status));
    report.Error(EngineEndedText(outcome.connected ? StepMark::Read(workDir) : -1, args.totalSteps, why));
    report.Status("MD run of " + name + " stopped with an error.");
    outcome.result = 1;
    return outcome;
}

} // namespace

} // namespace velt::engine

using namespace velt::engine;

extern "C" int MDCHECKINPUT(const char* path, char* why, int whyLength)
{
    std::string sentence;
    if (!path || !*path) {
        sentence = "The engine was called without an input.";
    } else {
        const std::string shown = std::filesystem::path(path).filename().string();
        try {
            CheckRunnable(velt::db::ExpFile::ReadFile(path, true), shown);
            return 0;
        } catch (const std::exception& e) {
            sentence = RefusalText(e, shown);
        }
    }
    if (why && whyLength > 0) {
        const std::size_t n = std::min(sentence.size(), static_cast<std::size_t>(whyLength - 1));
        std::memcpy(why, sentence.data(), n);
        why[n] = '\0';
    }
    return 1;
}

extern "C" int MDMAIN(const char* namePtr, int length)
{
    const Callbacks callbacks = Callbacks::Find();
    // The sentence on why the run failed goes to the host and, when the
    // error file does not hold it, to standard error.
    auto failed = [&](const std::string& why, const std::string& errorFile) {
        if (!why.empty() && (errorFile.empty() || FileText(errorFile).find(why) == std::string::npos))
            std::fprintf(stderr, "Dynacore: %s\n", why.c_str());
        if (callbacks.onFailure)
            callbacks.onFailure(why.c_str());
        if (callbacks.onDataRemain)
            callbacks.onDataRemain();
        return kRunFailed;
    };
    if (!namePtr || length <= 0 || length > 1023)
        return failed("The engine was called without an input name.", "");
    const std::string name(namePtr, strnlen(namePtr, static_cast<std::size_t>(length)));
    if (name.empty() || name.find('/') != std::string::npos)
        return failed("'" + name + "' is not the bare name of an engine input.", "");

    // A second run of a live run's name is refused before any of its files
    // is touched.
    std::error_code ignored;
    const std::string folder = std::filesystem::current_path(ignored).string();
    velt::db::RunLock lock;
    std::string why;
    if (!lock.Acquire(".", name, why))
        return failed(lock.IsHeld(".", name) ? velt::db::RunLock::HeldText(folder, name) : why, "");

    RunReport report(name);
    const int result = Run(name, lock.Fd(), report, callbacks, why);
    lock.Release();
    if (result == 1)
        return failed(why, report.Path(velt::db::EngineFiles::kErrorTail));
    if (callbacks.onDataRemain)
        callbacks.onDataRemain();
    return result == 0 ? kRunEndedNormally : kRunCancelled;
}
