// The callbacks the engine finds by name in this program (C linkage,
// exported from the executable): the six of every engine, and the one that
// takes the sentence on why a run failed.
#include "RunState.h"

#include <cstdint>

using velt::runwatch::CurrentRun;

extern "C" {

int setmaxstep(int step)
{
    CurrentRun().maxStep = step;
    return step;
}

int setcurrstep(int step)
{
    CurrentRun().currentStep = step;
    return step;
}

int iscanceled()
{
    return CurrentRun().canceled.load();
}

int isdisplayed()
{
    return CurrentRun().display3d.load() | CurrentRun().displayGraph.load();
}

std::int32_t ondatachange(HGLOBAL block)
{
    return velt::runwatch::HandOverBlock(block);
}

void ondataremain()
{
    velt::runwatch::HandOverRemain();
}

void onfailure(const char* text)
{
    CurrentRun().failure = text ? text : "";
}
}
