// The engine's worker process: runs one engine input on LAMMPS in the run
// folder it is started in, reporting to MDMAIN over the pipe on fds 3 and 4.
// Arguments: the input name and a private working folder.
#include "Dynacore/EngineFiles.h"
#include "VeltDB/ExpFile.h"
#include "MdRun.h"
#include "RunReport.h"
#include "SystemModel.h"
#include "WorkerPipe.h"

#include <csignal>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return WorkerPipe::kExitBase + 1;
    std::signal(SIGPIPE, SIG_IGN);
    const std::string name = argv[1];
    const std::string workDir = argv[2];
    RunReport report(name);
    PipeHost host(WorkerPipe::kToParentFd, WorkerPipe::kFromParentFd);
    int code = 1;
    try {
        const EngineInput input = velt::db::ExpFile::ReadFile(name + EngineFiles::kInputTail);
        const SystemModel model = BuildSystemModel(input);
        MdRun run(name, input, model, workDir, host, report);
        code = run.Execute();
    } catch (const std::exception& e) {
        report.Error(e.what());
        report.Status("MD run of " + name + " stopped with an error.");
        code = 1;
    }
    // LAMMPS and MPI keep allocations until the process ends; skip the exit
    // handlers that would report them.
    std::_Exit(WorkerPipe::kExitBase + code);
}
