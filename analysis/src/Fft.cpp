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
    twiddle_.resize(n_ / 2 + 1);
    for (std::size_t k = 0; k < twiddle_.size(); ++k) {
        const double a = -2.0 * pi * static_cast<double>(k) / static_cast<double>(n_);
        twiddle_[k] = {std::cos(a), std::sin(a)};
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
    for (std::size_t i = 0; i < n_; ++i)
        if (i < reversed_[i])
            std::swap(data[i], data[reversed_[i]]);
    for (std::size_t len = 2; len <= n_; len <<= 1) {
        const std::size_t half = len / 2;
        const std::size_t step = n_ / len;
        for (std::size_t start = 0; start < n_; start += len) {
            for (std::size_t k = 0; k < half; ++k) {
                // Written out: std::complex's product checks for infinities.
                const std::complex<double>& w = twiddle_[k * step];
                const double wr = w.real(), wi = inverse ? -w.imag() : w.imag();
                std::complex<double>& lo = data[start + k];
                std::complex<double>& hi = data[start + k + half];
                const double tr = wr * hi.real() - wi * hi.imag();
                const double ti = wr * hi.imag() + wi * hi.real();
                hi = {lo.real() - tr, lo.imag() - ti};
                lo = {lo.real() + tr, lo.imag() + ti};
            }
        }
    }
}

} // namespace velt::analysis
