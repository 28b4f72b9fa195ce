// The exported entry point of the amorphous cell builder and the six
// callbacks that only bear the MD engine's names.
#include "Cellpack.h"
#include "CellBuilder.h"

extern "C" int ab(const char* programFolder, const char* workFolder)
{
    return velt::cellpack::BuildCells(programFolder, workFolder);
}

extern "C" void setmaxstep(void) {}
extern "C" void setcurrstep(void) {}
extern "C" void ondatachange(void) {}
extern "C" void ondataremain(void) {}

extern "C" int iscanceled(void)
{
    return 0;
}

extern "C" int isdisplayed(void)
{
    return 0;
}
