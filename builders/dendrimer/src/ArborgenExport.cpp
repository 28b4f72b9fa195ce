// The exported entry point of the dendrimer builder.
#include "Arborgen.h"
#include "DendrimerBuilder.h"

#include <ctime>

namespace {

std::time_t Now()
{
    return std::time(nullptr);
}

} // namespace

extern "C" int Arborgen(CDenInput* input)
{
    if (!input)
        return velt::arborgen::kBadRecordCount;
    return velt::arborgen::BuildDendrimer(*input, Now);
}
