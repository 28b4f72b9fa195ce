// The engine's guard: started by MDMAIN beside each worker, with the
// reading end of a pipe as its standard input. One byte on it means the
// host has reaped the worker: the guard ends. The end of the pipe without
// that byte means the host process ended during the run: the guard gives
// the worker a moment to notice by itself (it then writes why it stopped),
// ends every process of the worker's session (its ranks too), whatever
// state it is in, removes the run's private folder once none runs, and the
// run's lock file unless another run of the name holds it, and, when the
// worker could not say how the run ended, says it in the status and error
// files. Arguments: the worker's session, the private folder,
// the run folder and the run's name.
#include "RunProcesses.h"
#include "RunReport.h"
#include "VeltDB/EngineFiles.h"
#include "VeltDB/RunLock.h"
#include "platform/File.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace {

// As long as the host's own grace for a worker that does not take up a cancel.
constexpr std::chrono::seconds kNoticeTime {3};

// How long the processes of a killed run may take to end.
constexpr std::chrono::seconds kEndLimit {10};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    char* end = nullptr;
    const long group = std::strtol(argv[1], &end, 10);
    const std::string folder = argv[2], runFolder = argv[3], name = argv[4];
    // Only the worker's session of this run, only a private folder, and only
    // the files of a bare run name.
    if (*end != '\0' || group <= 1 || std::filesystem::path(folder).filename().string().rfind("dynacore.", 0) != 0 ||
        runFolder.empty() || runFolder[0] != '/' || name.empty() || name.find('/') != std::string::npos)
        return 2;
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // Nothing of the host but the pipe stays open here.
    ::close_range(3, ~0U, 0);

    char byte = 0;
    ssize_t n = 0;
    while ((n = ::read(0, &byte, 1)) < 0 && errno == EINTR) { }
    if (n == 1)
        return 0; // the host reaped the worker and cleans up itself

    const auto until = std::chrono::steady_clock::now() + kNoticeTime;
    while (!velt::engine::SessionMembers(static_cast<pid_t>(group)).empty() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    velt::engine::EndSession(static_cast<pid_t>(group), kEndLimit);
    std::error_code ignored;
    // OpenMPI's session folder lies inside it too.
    std::filesystem::remove_all(folder, ignored);
    // The kernel gave the run's lock up with the last process that held it;
    // its file goes once it is taken here, so never while a new run of the
    // name holds it.
    velt::db::RunLock lock;
    std::string busy;
    if (lock.Acquire(runFolder, name, busy))
        lock.Release();
    // A worker that noticed has said how the run ended; one that was stopped,
    // hung or still setting up has not.
    if (::chdir(runFolder.c_str()) == 0) {
        const velt::engine::RunReport report(name);
        std::string text;
        platform::ReadWholeFile(report.Path(velt::db::EngineFiles::kStatusTail), text,
                                velt::db::EngineFiles::kReportLimit);
        report.CloseIfOpen(report.HasStartLine(text)
                               ? "The run progress program ended during the run; the engine did not answer and was "
                                 "ended."
                               : "The run progress program ended during the run's set-up; the engine was ended "
                                 "before its first step.");
    }
    return 0;
}
