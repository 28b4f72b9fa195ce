#pragma once
// The origin scheme of the time-correlation analyses: W lags, n₀ origins
// X sampled frames apart. Sampled frame `count` runs from 0 to
// W + X(n₀ − 1) − 1; origin o is captured at count o·X and its lag d is
// taken at count o·X + d, so every lag gets exactly n₀ contributions.
#include <cstdint>

namespace velt::analysis {

struct TimeOrigins {
    int lags = 1; // W
    int interval = 1; // X
    int origins = 1; // n₀

    std::int64_t Total() const { return std::int64_t(lags) + std::int64_t(interval) * (std::int64_t(origins) - 1); }

    // The origin captured at count, or -1.
    int OriginAt(std::int64_t count) const
    {
        if (count < 0 || count % interval != 0)
            return -1;
        const std::int64_t o = count / interval;
        return o < origins ? static_cast<int>(o) : -1;
    }

    // Calls f(o, d) for every origin o and lag d with o·X + d = count, in
    // increasing o.
    template <class F>
    void ForEachLag(std::int64_t count, F&& f) const
    {
        std::int64_t first = count - (lags - 1);
        first = first <= 0 ? 0 : (first + interval - 1) / interval;
        std::int64_t last = count / interval;
        if (last > origins - 1)
            last = origins - 1;
        for (std::int64_t o = first; o <= last; ++o)
            f(static_cast<int>(o), static_cast<int>(count - o * interval));
    }
};

} // namespace velt::analysis
