// Fuzz target of the analysis program's trajectory reader.
#include "FuzzBodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return velt::analysis::fuzz::FuzzSimReader(data, size);
}
