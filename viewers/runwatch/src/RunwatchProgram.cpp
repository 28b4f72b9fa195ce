// Runwatch with the engine library Dynacore.
#include "MdDataObjImpl.h"

#include "Dynacore/Dynacore.h"

int main(int argc, char** argv)
{
    return velt::runwatch::RunwatchMain(argc, argv, &MDMAIN);
}
