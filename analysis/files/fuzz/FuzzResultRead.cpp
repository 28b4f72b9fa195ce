// Fuzz target of the result files as the result viewer reads them: both
// layouts, what was read has the sizes its counts give, and the judge of
// the head leaves a short text whole to the reader.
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
        // The head's judge: a file no longer than the head it looks at is
        // left whole to the reader.
        const platform::HeadVerdict verdict = JudgeResultHead(platform::FileHead(text, "fuzz.par"), msd);
        if (size <= 4096 && text.find('\0') == std::string_view::npos &&
            (!verdict.refusal.empty() || verdict.bytes != size))
            std::abort();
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
