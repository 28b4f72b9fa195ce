// Fuzz target of the program's argument: its tail picks the analysis kind.
#include "analysis/AnalysisRun.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace velt::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int type = FindAnalysisType(text);
    if (type < -1 || type >= static_cast<int>(AnalysisKinds().size()))
        std::abort();
    return 0;
}
