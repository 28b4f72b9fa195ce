// MDMAIN: reads the engine input, then runs LAMMPS in a child process so
// that a fault inside LAMMPS (which ends its process) cannot take the host
// down. The parent calls the host's callbacks on the host's thread; the
// child asks for them over a pipe.
#include "Dynacore/Dynacore.h"

#include "Dynacore/EngineFiles.h"
#include "Dynacore/ExpReader.h"
#include "MdRun.h"
#include "RestartFile.h"
#include "RunReport.h"
#include "SystemModel.h"
#include "VeltDB/TrajectoryWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kChildExitBase = 40;

enum Message : std::uint32_t { kMaxStep = 1, kCurrentStep = 2, kPoll = 3, kBlock = 4 };

bool WriteFully(int fd, const void* data, std::size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool ReadFully(int fd, void* data, std::size_t n)
{
    auto* p = static_cast<unsigned char*>(data);
    while (n > 0) {
        const ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// The child's side of the pipes.
class PipeHost : public EngineHost {
public:
    PipeHost(int toParent, int fromParent) : out(toParent), in(fromParent) {}
    void SetMaxStep(int step) override { Send(kMaxStep, &step, sizeof step); }
    void SetCurrentStep(int step) override { Send(kCurrentStep, &step, sizeof step); }
    void Poll(bool& canceled, bool& displayed) override
    {
        Send(kPoll, nullptr, 0);
        std::int32_t answer[2] = {1, 0};
        if (!ReadFully(in, answer, sizeof answer))
            answer[0] = 1; // the host is gone: stop
        canceled = answer[0] != 0;
        displayed = answer[1] != 0;
    }
    void SendBlock(const std::vector<unsigned char>& block) override { Send(kBlock, block.data(), block.size()); }

private:
    void Send(std::uint32_t type, const void* data, std::size_t n)
    {
        const std::uint64_t head[2] = {type, n};
        if (!WriteFully(out, head, sizeof head) || (n > 0 && !WriteFully(out, data, n)))
            std::_Exit(3);
    }
    int out, in;
};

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

std::string LastLammpsError(const std::string& logPath)
{
    std::ifstream log(logPath);
    std::string line, last;
    while (std::getline(log, line))
        if (line.rfind("ERROR", 0) == 0)
            last = line;
    return last;
}

// Relays the child's requests to the host until the child closes its pipe.
void ServeChild(int fromChild, int toChild, const Callbacks& cb)
{
    std::vector<unsigned char> payload;
    for (;;) {
        std::uint64_t head[2];
        if (!ReadFully(fromChild, head, sizeof head))
            return;
        if (head[1] > (std::uint64_t(1) << 34))
            return;
        payload.resize(static_cast<std::size_t>(head[1]));
        if (!payload.empty() && !ReadFully(fromChild, payload.data(), payload.size()))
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
            if (!WriteFully(toChild, answer, sizeof answer))
                return;
            break;
        }
        case kBlock: {
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, payload.size());
            if (!block)
                break;
            void* p = GlobalLock(block);
            std::memcpy(p, payload.data(), payload.size());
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

int RunChild(const std::string& name, const EngineInput& input, const SystemModel& model, const std::string& workDir,
             int toParent, int fromParent)
{
    std::signal(SIGPIPE, SIG_IGN);
    RunReport report(name);
    PipeHost host(toParent, fromParent);
    try {
        MdRun run(name, input, model, workDir, host, report);
        return run.Execute();
    } catch (const std::exception& e) {
        report.Error(e.what());
        report.Status("MD run of " + name + " stopped with an error.");
        return 1;
    }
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

    EngineInput input;
    SystemModel model;
    try {
        input = ExpReader::ReadFile(name + EngineFiles::kInputTail);
        model = BuildSystemModel(input);
    } catch (const std::exception& e) {
        report.Error(e.what());
        report.Status("MD run of " + name + " stopped: the engine input cannot be run.");
        if (callbacks.onDataRemain)
            callbacks.onDataRemain();
        return 1;
    }

    char workTemplate[] = "/tmp/dynacore.XXXXXX";
    std::string tmp = std::filesystem::temp_directory_path().string() + "/dynacore.XXXXXX";
    std::vector<char> pattern(tmp.begin(), tmp.end());
    pattern.push_back('\0');
    const char* made = ::mkdtemp(pattern.data());
    if (!made)
        made = ::mkdtemp(workTemplate);
    if (!made) {
        report.Error(std::string("Cannot create a working folder: ") + std::strerror(errno));
        return 1;
    }
    const std::string workDir = made;

    int up[2], down[2];
    if (::pipe2(up, O_CLOEXEC) != 0 || ::pipe2(down, O_CLOEXEC) != 0) {
        report.Error(std::string("Cannot start the engine: ") + std::strerror(errno));
        std::filesystem::remove_all(workDir);
        return 1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        report.Error(std::string("Cannot start the engine: ") + std::strerror(errno));
        for (int fd : {up[0], up[1], down[0], down[1]})
            ::close(fd);
        std::filesystem::remove_all(workDir);
        return 1;
    }
    if (child == 0) {
        ::close(up[0]);
        ::close(down[1]);
        const int code = RunChild(name, input, model, workDir, up[1], down[0]);
        // No exit handlers: they belong to the host's process image. The
        // codes stand apart from the 1 that LAMMPS exits with on an error.
        std::_Exit(kChildExitBase + code);
    }
    ::close(up[1]);
    ::close(down[0]);
    ServeChild(up[0], down[1], callbacks);
    ::close(up[0]);
    ::close(down[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int result = 1;
    if (WIFEXITED(status) && WEXITSTATUS(status) >= kChildExitBase && WEXITSTATUS(status) <= kChildExitBase + 2) {
        result = WEXITSTATUS(status) - kChildExitBase;
    } else {
        std::string why = LastLammpsError(workDir + "/log.lammps");
        if (why.empty())
            why = WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "exit code " + std::to_string(WEXITSTATUS(status));
        report.Error("The MD engine stopped unexpectedly: " + why);
        report.Status("MD run of " + name + " stopped with an error.");
    }
    std::filesystem::remove_all(workDir);
    if (callbacks.onDataRemain)
        callbacks.onDataRemain();
    return result == 0 ? 0 : 1;
}
