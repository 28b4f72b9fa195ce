#pragma once
// Sums over the time origins of lagged products, taken by FFT over every
// sampled frame instead of origin by origin:
//   S_g(d) = Σ_o Σ_{i∈g} Σ_c s_ic(oX) · s_ic(oX + d),  d = 0 .. W − 1,
// for groups g of items i with `width` values c each. The origins are a
// mask on the frames, so S is the correlation of the masked signal with the
// signal; no index passes the last frame, so a transform of length
// L ≥ frames needs no padding and the sums equal the direct ones up to
// rounding.
#include "analysis/TimeOrigins.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velt::analysis {

// Zeroed pages straight from the system, in large pages where it gives
// them (fewer page faults than a vector of the same size).
class PageBuffer {
public:
    explicit PageBuffer(std::size_t doubles); // throws std::bad_alloc
    ~PageBuffer();
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    double* Data() const { return m_data; }

private:
    double* m_data = nullptr;
    std::size_t m_bytes = 0;
};

class FftOriginSums {
public:
    FftOriginSums(const TimeOrigins& origins, std::vector<int> groupSizes, int width);

    // Where the values of sampled frame count go: items × width doubles,
    // the items of all groups side by side.
    double* Frame(std::int64_t count) const;

    // One curve of W sums per group. centred: each signal's own mean over
    // the frames is taken off first (keeps the sums of the size of the
    // changes when the caller needs differences); squares, when given,
    // receives per group and frame Σ_i Σ_c s² of the signals as correlated.
    std::vector<std::vector<double>> Sums(bool centred = false,
                                          std::vector<std::vector<double>>* squares = nullptr) const;

    // Bytes kept for `values` doubles per frame.
    static std::int64_t MemoryNeeded(const TimeOrigins& origins, std::int64_t values);
    // Whether the transform is cheaper than the n₀·W direct products per
    // value and its frames fit in memory.
    static bool Preferred(const TimeOrigins& origins, std::int64_t values);

private:
    TimeOrigins m_origins;
    std::vector<int> m_sizes;
    std::vector<std::size_t> m_offsets; // first value of each group
    std::size_t m_width;
    std::size_t m_frameSize;
    PageBuffer m_store;
};

} // namespace velt::analysis
