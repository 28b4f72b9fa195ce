#pragma once
// The order in which a supply run's molecules come: record t's c molecules
// spread evenly over the run, its i-th at the fraction (i + 1/2) / c of it,
// the records interleaved by that fraction (the earlier record first where
// two meet). Worked out molecule by molecule, so that its memory does not
// grow with the counts.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velt::engine {

class SupplySchedule {
public:
    SupplySchedule() = default;
    // Counts below 2^31.
    explicit SupplySchedule(std::vector<std::int64_t> counts) : counts(std::move(counts)), taken(this->counts.size())
    {
        for (std::int64_t c : this->counts)
            total += c > 0 ? c : 0;
    }

    std::int64_t Total() const { return total; }

    // The record of the next molecule; called at most Total() times.
    std::size_t Next()
    {
        std::size_t best = counts.size();
        for (std::size_t t = 0; t < counts.size(); ++t) {
            if (taken[t] >= counts[t])
                continue;
            // (2i + 1) / 2c compared exactly: (2i_t + 1) c_best < (2i_best + 1) c_t,
            // in 64 bits unsigned for counts up to 2^31.
            auto odd = [&](std::size_t k) { return 2 * static_cast<std::uint64_t>(taken[k]) + 1; };
            if (best == counts.size() || odd(t) * static_cast<std::uint64_t>(counts[best]) <
                                             odd(best) * static_cast<std::uint64_t>(counts[t]))
                best = t;
        }
        if (best < counts.size())
            ++taken[best];
        return best;
    }

private:
    std::vector<std::int64_t> counts, taken;
    std::int64_t total = 0;
};

} // namespace velt::engine
