// Fuzz target of the analysis condition files.
#include "FuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return velt::analysis::fuzz::FuzzCondition(data, size);
}
