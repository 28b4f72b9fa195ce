#include "RunState.h"

namespace velt::runwatch {

RunState& CurrentRun()
{
    static RunState state;
    return state;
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
