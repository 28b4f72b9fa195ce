// Fuzz target of the result files as the result viewer reads them: both
// layouts, and what was read has the sizes its counts give.
#include "analysis/ResultRead.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace velt::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool msd : {false, true}) {
        ResultCurves r;
        std::string error;
        if (!ReadResultText(text, msd, r, error))
            continue;
        if (r.first.y.size() != std::size_t(r.curves) || r.second.y.size() != std::size_t(r.secondCurves))
            std::abort();
        for (const auto& y : r.first.y)
            if (y.size() != std::size_t(r.rows))
                std::abort();
    }
    return 0;
}
