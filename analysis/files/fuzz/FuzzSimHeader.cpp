// Fuzz target of the front ends' trajectory test: any bytes give one of the
// three answers, and a usable header has a consistent frame count.
#include "analysis/SimHeader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velt::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SimHeaderInfo h;
    const int format = h.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (format < SIM_USABLE || format > SIM_INCORRECT)
        std::abort();
    if (format == SIM_USABLE && (h.interval < 1 || h.frameCount < 0 || h.frameCount > h.totalSteps))
        std::abort();
    return 0;
}
