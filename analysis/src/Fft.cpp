#include "Fft.h"

#include <cmath>
#include <utility>

namespace velt::analysis {

std::size_t FftPlan::PowerOfTwoAtLeast(std::size_t n)
{
    std::size_t p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

FftPlan::FftPlan(std::size_t length) : n_(PowerOfTwoAtLeast(length))
{
    const double pi = 4.0 * std::atan(1.0);
    // The factors of each stage side by side: the stage of half-length h
    // starts at h − 1, so its inner loop reads them in order.
    twiddle_.resize(n_ > 1 ? n_ - 1 : 0);
    for (std::size_t half = 1; half < n_; half <<= 1)
        for (std::size_t k = 0; k < half; ++k) {
            const double a = -pi * static_cast<double>(k) / static_cast<double>(half);
            twiddle_[half - 1 + k] = {std::cos(a), std::sin(a)};
        }
    reversed_.resize(n_);
    std::size_t bits = 0;
    while ((std::size_t(1) << bits) < n_)
        ++bits;
    for (std::size_t i = 0; i < n_; ++i) {
        std::size_t r = 0;
        for (std::size_t b = 0; b < bits; ++b)
            if (i & (std::size_t(1) << b))
                r |= std::size_t(1) << (bits - 1 - b);
        reversed_[i] = r;
    }
}

void FftPlan::Run(std::complex<double>* data, bool inverse) const
{
    // The inverse transform is the conjugate of the forward transform of
    // the conjugate.
    if (inverse)
        for (std::size_t i = 0; i < n_; ++i)
            data[i] = std::conj(data[i]);
    for (std::size_t i = 0; i < n_; ++i)
        if (i < reversed_[i])
            std::swap(data[i], data[reversed_[i]]);
    auto* d = reinterpret_cast<double*>(data);
    for (std::size_t half = 1; half < n_; half <<= 1) {
        const std::complex<double>* w = twiddle_.data() + half - 1;
        for (std::size_t start = 0; start < n_; start += 2 * half) {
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
        for (std::size_t i = 0; i < n_; ++i)
            data[i] = std::conj(data[i]);
}

} // namespace velt::analysis
