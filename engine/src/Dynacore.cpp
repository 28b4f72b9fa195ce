// MDMAIN: checks the engine input, then runs it in a worker process that
// holds LAMMPS, so that a fault inside LAMMPS (which ends its process)
// cannot take the host down. The host's callbacks are called here, on the
// host's thread, for the worker's requests over a pipe.
#include "Dynacore/Dynacore.h"

#include "Dynacore/EngineFiles.h"
#include "VeltDB/ExpFile.h"
#include "RunReport.h"
#include "SystemModel.h"
#include "WorkerPipe.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace WorkerPipe;

constexpr char kWorkerProgram[] = "DynacoreRun";

struct Callbacks {
    SetMaxStepFn setMaxStep = nullptr;
    SetCurrStepFn setCurrStep = nullptr;
    IsCanceledFn isCanceled = nullptr;
    IsDisplayedFn isDisplayed = nullptr;
    OnDataChangeFn onDataChange = nullptr;
    OnDataRemainFn onDataRemain = nullptr;

    static Callbacks Find()
    {
        Callbacks c;
        c.setMaxStep = reinterpret_cast<SetMaxStepFn>(dlsym(RTLD_DEFAULT, "setmaxstep"));
        c.setCurrStep = reinterpret_cast<SetCurrStepFn>(dlsym(RTLD_DEFAULT, "setcurrstep"));
        c.isCanceled = reinterpret_cast<IsCanceledFn>(dlsym(RTLD_DEFAULT, "iscanceled"));
        c.isDisplayed = reinterpret_cast<IsDisplayedFn>(dlsym(RTLD_DEFAULT, "isdisplayed"));
        c.onDataChange = reinterpret_cast<OnDataChangeFn>(dlsym(RTLD_DEFAULT, "ondatachange"));
        c.onDataRemain = reinterpret_cast<OnDataRemainFn>(dlsym(RTLD_DEFAULT, "ondataremain"));
        return c;
    }
};

// The worker program lies beside this library.
std::string WorkerPath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&MDMAIN), &info) == 0 || !info.dli_fname)
        return kWorkerProgram;
    return (std::filesystem::path(info.dli_fname).parent_path() / kWorkerProgram).string();
}

std::string LastLammpsError(const std::string& logPath)
{
    std::ifstream log(logPath);
    std::string line, last;
    while (std::getline(log, line))
        if (line.rfind("ERROR", 0) == 0)
            last = line;
    return last;
}

// Relays the worker's requests to the host until the worker closes its pipe.
void ServeWorker(int fromWorker, int toWorker, const Callbacks& cb)
{
    std::vector<unsigned char> payload;
    for (;;) {
        std::uint64_t head[2];
        if (!ReadFully(fromWorker, head, sizeof head))
            return;
        if (head[1] > (std::uint64_t(1) << 34))
            return;
        payload.resize(static_cast<std::size_t>(head[1]));
        if (!payload.empty() && !ReadFully(fromWorker, payload.data(), payload.size()))
            return;
        std::int32_t value = 0;
        if (payload.size() >= 4)
            std::memcpy(&value, payload.data(), 4);
        switch (head[0]) {
        case kMaxStep:
            if (cb.setMaxStep)
                cb.setMaxStep(value);
            break;
        case kCurrentStep:
            if (cb.setCurrStep)
                cb.setCurrStep(value);
            break;
        case kPoll: {
            const std::int32_t answer[2] = {cb.isCanceled ? cb.isCanceled() : 0, cb.isDisplayed ? cb.isDisplayed() : 0};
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
        default:
            return;
        }
    }
}

// Starts the worker with its pipe ends on fds 3 and 4; -1 on failure.
pid_t StartWorker(const std::string& name, const std::string& workDir, int toParent, int fromParent)
{
    const std::string program = WorkerPath();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Through spare numbers first, so that neither end lands on the other.
    posix_spawn_file_actions_adddup2(&actions, toParent, 100);
    posix_spawn_file_actions_adddup2(&actions, fromParent, 101);
    posix_spawn_file_actions_adddup2(&actions, 100, kToParentFd);
    posix_spawn_file_actions_adddup2(&actions, 101, kFromParentFd);
    posix_spawn_file_actions_addclose(&actions, 100);
    posix_spawn_file_actions_addclose(&actions, 101);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(name.c_str()),
                            const_cast<char*>(workDir.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

int Run(const std::string& name, const RunReport& report, const Callbacks& callbacks)
{
    try {
        // Checked here too, so that a bad input is reported without a worker.
        BuildSystemModel(velt::db::ExpFile::ReadFile(name + EngineFiles::kInputTail));
    } catch (const std::exception& e) {
        report.Error(e.what());
        report.Status("MD run of " + name + " stopped: the engine input cannot be run.");
        return 1;
    }

    std::string pattern = (std::filesystem::temp_directory_path() / "dynacore.XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        report.Error(std::string("Cannot create a working folder: ") + std::strerror(errno));
        return 1;
    }
    const std::string workDir = pattern;

    int up[2] = {-1, -1}, down[2] = {-1, -1};
    pid_t worker = -1;
    if (::pipe2(up, O_CLOEXEC) == 0 && ::pipe2(down, O_CLOEXEC) == 0)
        worker = StartWorker(name, workDir, up[1], down[0]);
    const int startError = errno;
    for (int fd : {up[1], down[0]})
        if (fd >= 0)
            ::close(fd);
    if (worker < 0) {
        for (int fd : {up[0], down[1]})
            if (fd >= 0)
                ::close(fd);
        std::filesystem::remove_all(workDir);
        report.Error("Cannot start the engine (" + WorkerPath() + "): " + std::strerror(startError));
        return 1;
    }
    ServeWorker(up[0], down[1], callbacks);
    ::close(up[0]);
    ::close(down[1]);
    int status = 0;
    while (::waitpid(worker, &status, 0) < 0 && errno == EINTR) {
    }
    int result = 1;
    if (WIFEXITED(status) && WEXITSTATUS(status) >= kExitBase && WEXITSTATUS(status) <= kExitBase + 2) {
        result = WEXITSTATUS(status) - kExitBase;
    } else {
        std::string why = LastLammpsError(workDir + "/log.lammps");
        if (why.empty())
            why = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                      : "exit code " + std::to_string(WEXITSTATUS(status));
        report.Error("The MD engine stopped unexpectedly: " + why);
        report.Status("MD run of " + name + " stopped with an error.");
    }
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
    return result;
}

} // namespace

extern "C" int MDMAIN(const char* namePtr, int length)
{
    if (!namePtr || length <= 0 || length > 1023)
        return 1;
    const std::string name(namePtr, strnlen(namePtr, static_cast<std::size_t>(length)));
    if (name.empty() || name.find('/') != std::string::npos)
        return 1;
    RunReport report(name);
    report.Clear();
    const Callbacks callbacks = Callbacks::Find();
    const int result = Run(name, report, callbacks);
    if (callbacks.onDataRemain)
        callbacks.onDataRemain();
    return result == 0 ? 0 : 1;
}
