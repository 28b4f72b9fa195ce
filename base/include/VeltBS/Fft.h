#pragma once
// An in-place radix-2 complex FFT of a power-of-two length, with the
// twiddle factors computed once per length.
#include <complex>
#include <cstddef>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::base {

class FftPlan {
public:
    explicit FftPlan(std::size_t length);
    std::size_t Length() const { return m_n; }
    // Forward transform (e^{-2πi kt/n}); inverse without the 1/n factor.
    void Forward(std::complex<double>* data) const { Run(data, false); }
    void Inverse(std::complex<double>* data) const { Run(data, true); }

    static std::size_t PowerOfTwoAtLeast(std::size_t n);

private:
    void Run(std::complex<double>* data, bool inverse) const;

    std::size_t m_n;
    std::vector<std::complex<double>> m_twiddle;
    std::vector<std::size_t> m_reversed;
};

} // namespace velt::base

#pragma GCC visibility pop
