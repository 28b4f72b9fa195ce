#include "RunState.h"

#include "VeltDB/CancelOutlook.h"

#include <thread>

namespace velt::runwatch {

RunState& CurrentRun()
{
    static RunState state;
    return state;
}

void EndRunKeepingRestart()
{
    RunState& run = CurrentRun();
    if (!run.engineRunning)
        return;
    // No viewer is left to show the blocks of the last steps.
    run.display3d = 0;
    run.displayGraph = 0;
    run.canceled = velt::db::kEndRunKeepingRestart;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kKeepRestartSeconds);
    while (run.engineRunning && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

platform::HRESULT HandOverBlock(HGLOBAL block)
{
    if (CurrentRun().dataChange)
        return CurrentRun().dataChange(block);
    GlobalFree(block); // nobody to show it: the block is ours to free
    return platform::S_OK;
}

void HandOverRemain()
{
    if (CurrentRun().dataRemain)
        CurrentRun().dataRemain();
}

} // namespace velt::runwatch
