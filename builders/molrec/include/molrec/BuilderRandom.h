#pragma once
// The builders' random numbers: a linear congruential generator with a
// 32-bit state, each draw 15 bits (0 to 32767). Builds seeded alike draw
// alike on every platform, which the C library's rand() does not promise.
#include <cstdint>

namespace velt::molrec {

class BuilderRandom {
public:
    explicit BuilderRandom(std::uint32_t state = 1)
        : m_state(state)
    {
    }
    void Seed(std::uint32_t state) { m_state = state; }
    std::uint32_t State() const { return m_state; }
    int Draw()
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 32767u);
    }
    // A draw as a fraction in [0, 1), compared with running sums.
    double Fraction() { return Draw() / 32768.0; }

private:
    std::uint32_t m_state;
};

} // namespace velt::molrec
