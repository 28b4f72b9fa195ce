/*
 * Stores the values of every sampled frame in one mapped buffer and gets lagged products over all
 * time origins from Fourier transforms. Callers may ask Preferred whether this pays, fill each
 * frame through Frame, and then call Sums. Sums pairs each signal with a copy that is zero except
 * at the origins, adds up their cross spectra within a group and transforms back once per group.
 * Groups, offsets and frame size are fixed at construction, and Sums leaves the stored frames
 * unchanged.
 */
#include "OriginCorrelation.h"

#include "VeltBS/Fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <sys/mman.h>

namespace velt::analysis {

// The size is at least one byte because mmap refuses an empty mapping.
PageBuffer::PageBuffer(std::size_t doubles) : m_bytes(std::max<std::size_t>(doubles * sizeof(double), 1))
{
    void* p = ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure by MAP_FAILED, not null; as bad_alloc it reaches the same handlers as a
    // failed vector. The large-page request after it is only a hint, so its result does not
    // matter.
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(p, m_bytes, MADV_HUGEPAGE);
    m_data = static_cast<double*>(p);
}

PageBuffer::~PageBuffer()
{
    ::munmap(m_data, m_bytes);
}

namespace {

std::size_t FrameCount(const TimeOrigins& origins)
{
    return static_cast<std::size_t>(origins.Total());
}

std::size_t TotalOf(const std::vector<int>& sizes)
{
    std::size_t n = 0;
    for (int s : sizes)
        n += static_cast<std::size_t>(s);
    return n;
}

} // namespace

FftOriginSums::FftOriginSums(const TimeOrigins& origins, std::vector<int> groupSizes, int width)
    : m_origins(origins), m_sizes(std::move(groupSizes)), m_width(static_cast<std::size_t>(width)),
      m_frameSize(TotalOf(m_sizes) * m_width), m_store(FrameCount(origins) * m_frameSize)
{
    // Offsets count doubles here, width included, because they are added directly to a frame
    // pointer.
    std::size_t at = 0;
    for (int n : m_sizes) {
        m_offsets.push_back(at);
        at += static_cast<std::size_t>(n) * m_width;
    }
}

// count must lie in [0, Total()). Frames may be filled in any order, but all before Sums; one
// never written reads as zeros.
double* FftOriginSums::Frame(std::int64_t count) const
{
    return m_store.Data() + static_cast<std::size_t>(count) * m_frameSize;
}

std::int64_t FftOriginSums::MemoryNeeded(const TimeOrigins& origins, std::int64_t values)
{
    return origins.Total() * values * static_cast<std::int64_t>(sizeof(double));
}

bool FftOriginSums::Preferred(const TimeOrigins& origins, std::int64_t values)
{
    // Direct: n₀·W products per value; FFT: about 5 L log₂L operations per
    // transform of length L ≥ the frames, one transform per value.
    const double pairs = double(origins.origins) * double(origins.lags);
    // With 100 origins, 1000 lags and 1990 frames, the length is 2048 and the cost 5·2048·11 =
    // 112640. The 100000 pairs weigh 300000, so the transform wins if the store fits into 4 GiB.
    const auto length = static_cast<double>(base::FftPlan::PowerOfTwoAtLeast(FrameCount(origins)));
    // The floor of 2 keeps the logarithm at 1 or more; a length of 1 would otherwise cost nothing.
    const double fftCost = 5.0 * length * std::log2(std::max(2.0, length));
    constexpr std::int64_t kMaxStore = std::int64_t(4) << 30;
    return pairs * 3.0 > fftCost && MemoryNeeded(origins, values) <= kMaxStore;
}

std::vector<std::vector<double>> FftOriginSums::Sums(bool centred, std::vector<std::vector<double>>* squares) const
{
    const std::size_t frames = FrameCount(m_origins);
    const base::FftPlan fft(frames);
    const std::size_t length = fft.Length();
    std::vector<unsigned char> mask(frames, 0);
    // Marks the origin frames: three origins at interval 10 mark 0, 10 and 20.
    for (int o = 0; o < m_origins.origins; ++o)
        mask[static_cast<std::size_t>(o) * static_cast<std::size_t>(m_origins.interval)] = 1;

    std::vector<std::vector<double>> out(m_sizes.size(), std::vector<double>(std::size_t(m_origins.lags), 0.0));
    if (squares)
        squares->assign(m_sizes.size(), std::vector<double>(frames, 0.0));
    std::vector<std::complex<double>> z(length), sum(length);
    // Values are taken in blocks whose signals are gathered frame by frame
    // into contiguous rows: one pass over the frames per block instead of
    // one strided pass per signal.
    constexpr std::size_t kBlock = 96;
    std::vector<double> rows(kBlock * frames);
    for (std::size_t g = 0; g < m_sizes.size(); ++g) {
        // The transform is linear, so the spectra of a group's signals can be summed and need only
        // one inverse transform.
        std::fill(sum.begin(), sum.end(), std::complex<double>());
        const std::size_t values = static_cast<std::size_t>(m_sizes[g]) * m_width;
        for (std::size_t first = 0; first < values; first += kBlock) {
            // The last block may be short: 200 values go as 96, 96 and 8.
            const std::size_t block = std::min(kBlock, values - first);
            for (std::size_t t = 0; t < frames; ++t) {
                const double* p = Frame(std::int64_t(t)) + m_offsets[g] + first;
                for (std::size_t b = 0; b < block; ++b)
                    rows[b * frames + t] = p[b];
            }
            for (std::size_t b = 0; b < block; ++b) {
                const double* signal = rows.data() + b * frames;
                double mean = 0.0;
                if (centred) {
                    for (std::size_t t = 0; t < frames; ++t)
                        mean += signal[t];
                    mean /= static_cast<double>(frames);
                }
                // Two real signals in one transform: the masked one as the
                // real part, the whole one as the imaginary part.
                for (std::size_t t = 0; t < frames; ++t) {
                    const double v = signal[t] - mean;
                    // Squares are kept for every frame, not just the origins, since callers also
                    // need them at the lagged frames.
                    if (squares)
                        (*squares)[g][t] += v * v;
                    z[t] = {mask[t] ? v : 0.0, v};
                }
                // z still holds the previous signal's spectrum, so the tail past the frames must
                // be cleared each time.
                std::fill(z.begin() + static_cast<std::ptrdiff_t>(frames), z.end(), std::complex<double>());
                fft.Forward(z.data());
                // conj(A)·B is Hermitian for real signals: half of it is
                // enough, the rest is mirrored below.
                for (std::size_t k = 0; k <= length / 2; ++k) {
                    const std::complex<double> zk = z[k];
                    // The mask works as a modulo because the length is a power of two: for length
                    // 8, k = 3 pairs with 5 and k = 0 with itself.
                    const std::complex<double> zm = std::conj(z[(length - k) & (length - 1)]);
                    // A = (zk + zm)/2, B = (zk − zm)/(2i); accumulate conj(A)·B.
                    const double ar = 0.5 * (zk.real() + zm.real()), ai = 0.5 * (zk.imag() + zm.imag());
                    const double br = 0.5 * (zk.imag() - zm.imag()), bi = -0.5 * (zk.real() - zm.real());
                    sum[k] += std::complex<double>(ar * br + ai * bi, ar * bi - ai * br);
                }
            }
        }
        // The inverse needs the full spectrum; the mirrored half also makes its result real up to
        // rounding.
        for (std::size_t k = length / 2 + 1; k < length; ++k)
            sum[k] = std::conj(sum[length - k]);
        fft.Inverse(sum.data());
        // The inverse leaves a factor of length in the sums, divided out here. Conjugating the
        // masked signal's spectrum makes d count forward from the origin.
        for (std::size_t d = 0; d < out[g].size(); ++d)
            out[g][d] = sum[d].real() / static_cast<double>(length);
    }
    return out;
}

} // namespace velt::analysis
