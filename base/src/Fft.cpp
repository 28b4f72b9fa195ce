#include "VeltBS/Fft.h"

#include <cmath>
#include <utility>

namespace velt::base {

std::size_t FftPlan::PowerOfTwoAtLeast(std::size_t n)
{
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

FftPlan::FftPlan(std::size_t length) : m_n(PowerOfTwoAtLeast(length))
{
    const double pi = 4.0 * std::atan(1.0);
    // The factors of each stage side by side: the stage of half-length h
    // starts at h − 1, so its inner loop reads them in order.
    m_twiddle.resize(m_n > 1 ? m_n - 1 : 0);
    for (std::size_t half = 1; half < m_n; half <<= 1)
        for (std::size_t k = 0; k < half; ++k) {
            const double a = -pi * static_cast<double>(k) / static_cast<double>(half);
            m_twiddle[half - 1 + k] = {std::cos(a), std::sin(a)};
        }
    m_reversed.resize(m_n);
    std::size_t bits = 0;
    while ((std::size_t(1) << bits) < m_n)
        ++bits;
    for (std::size_t i = 0; i < m_n; ++i) {
        std::size_t r = 0;
        for (std::size_t b = 0; b < bits; ++b)
            if (i & (std::size_t(1) << b))
                r |= std::size_t(1) << (bits - 1 - b);
        m_reversed[i] = r;
    }
}

void FftPlan::Run(std::complex<double>* data, bool inverse) const
{
    // The inverse transform is the conjugate of the forward transform of
    // the conjugate.
    if (inverse)
        for (std::size_t i = 0; i < m_n; ++i)
            data[i] = std::conj(data[i]);
    for (std::size_t i = 0; i < m_n; ++i)
        if (i < m_reversed[i])
            std::swap(data[i], data[m_reversed[i]]);
    auto* d = reinterpret_cast<double*>(data);
    for (std::size_t half = 1; half < m_n; half <<= 1) {
        const std::complex<double>* w = m_twiddle.data() + half - 1;
        for (std::size_t start = 0; start < m_n; start += 2 * half) {
            for (std::size_t k = 0; k < half; ++k) {
                // Written out: std::complex's product checks for infinities.
                const double wr = w[k].real(), wi = w[k].imag();
                double* lo = d + 2 * (start + k);
                double* hi = d + 2 * (start + k + half);
                const double tr = wr * hi[0] - wi * hi[1];
                const double ti = wr * hi[1] + wi * hi[0];
                hi[0] = lo[0] - tr;
                hi[1] = lo[1] - ti;
                lo[0] += tr;
                lo[1] += ti;
            }
        }
    }
    if (inverse)
        for (std::size_t i = 0; i < m_n; ++i)
            data[i] = std::conj(data[i]);
}

} // namespace velt::base
