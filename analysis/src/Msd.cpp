#include "analysis/Msd.h"

#include "Fft.h"
#include "analysis/AnalysisCondition.h"
#include "analysis/Progress.h"
#include "analysis/ResultFile.h"
#include "analysis/SimReader.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <sys/mman.h>

namespace velt::analysis {

void MsdAllDirections(int n, const double* origin, const double* current, double& out)
{
    if (n <= 0) {
        out = 0.0;
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = current[3 * i] - origin[3 * i];
        const double dy = current[3 * i + 1] - origin[3 * i + 1];
        const double dz = current[3 * i + 2] - origin[3 * i + 2];
        sum += dx * dx + dy * dy + dz * dz;
    }
    out = sum / n;
}

void MsdAlongDirection(int n, const double* origin, const double* current, double& out, double ux, double uy, double uz)
{
    if (n <= 0) {
        out = 0.0;
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double s = (current[3 * i] - origin[3 * i]) * ux + (current[3 * i + 1] - origin[3 * i + 1]) * uy +
            (current[3 * i + 2] - origin[3 * i + 2]) * uz;
        const double x = s * ux, y = s * uy, z = s * uz;
        sum += x * x + y * y + z * z;
    }
    out = sum / n;
}

// --- the correlator ---

MsdCorrelator::MsdCorrelator(const TimeOrigins& origins, std::vector<int> groupSizes, int mode, const double u[3],
                             Method method)
    : origins_(origins), sizes_(std::move(groupSizes)), allDirections_(mode == 1), u_ {u[0], u[1], u[2]},
      method_(method)
{
    for (int n : sizes_) {
        offsets_.push_back(items_);
        items_ += static_cast<std::size_t>(n);
    }
    const auto frames = static_cast<std::size_t>(method == Direct ? origins.origins : origins.Total());
    const std::size_t bytes = std::max<std::size_t>(frames * items_ * 3 * sizeof(double), 1);
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    ::madvise(p, bytes, MADV_HUGEPAGE);
    store_.data = static_cast<double*>(p);
    store_.bytes = bytes;
    curves_.assign(sizes_.size(), std::vector<double>(static_cast<std::size_t>(origins.lags), 0.0));
}

std::int64_t MsdCorrelator::MemoryNeeded(const TimeOrigins& origins, std::int64_t items, Method method)
{
    const std::int64_t frames = method == Direct ? origins.origins : origins.Total();
    return frames * items * 24;
}

MsdCorrelator::PageBuffer::~PageBuffer()
{
    if (data)
        ::munmap(data, bytes);
}

MsdCorrelator::Method MsdCorrelator::Choose(const TimeOrigins& origins, std::int64_t items)
{
    // Direct: n₀·W passes over the items; FFT: about 5 L log₂L operations
    // per item and direction for a transform of length L ≥ the frames.
    const double pairs = double(origins.origins) * double(origins.lags);
    const auto length = static_cast<double>(FftPlan::PowerOfTwoAtLeast(static_cast<std::size_t>(origins.Total())));
    const double fftCost = 5.0 * length * std::log2(std::max(2.0, length));
    constexpr std::int64_t kMaxStore = std::int64_t(4) << 30;
    if (pairs * 3.0 > fftCost && MemoryNeeded(origins, items, Fft) <= kMaxStore)
        return Fft;
    (void)items;
    return Direct;
}

void MsdCorrelator::AddFrame(std::int64_t count, const double* positions)
{
    const std::size_t frameSize = items_ * 3;
    if (method_ == Fft) {
        std::copy(positions, positions + frameSize, store_.data + static_cast<std::size_t>(count) * frameSize);
        return;
    }
    // The origin is captured before its lag 0 is taken.
    const int o = origins_.OriginAt(count);
    if (o >= 0)
        std::copy(positions, positions + frameSize, store_.data + static_cast<std::size_t>(o) * frameSize);
    origins_.ForEachLag(count, [&](int origin, int lag) {
        const double* base = store_.data + static_cast<std::size_t>(origin) * frameSize;
        for (std::size_t g = 0; g < sizes_.size(); ++g) {
            const std::size_t at = offsets_[g] * 3;
            double value = 0.0;
            if (allDirections_)
                MsdAllDirections(sizes_[g], base + at, positions + at, value);
            else
                MsdAlongDirection(sizes_[g], base + at, positions + at, value, u_[0], u_[1], u_[2]);
            curves_[g][static_cast<std::size_t>(lag)] += value;
        }
    });
}

void MsdCorrelator::FinishFft()
{
    // Σ_o |p(oX+d) − p(oX)|² = Σ_o |p(oX+d)|² + Σ_o |p(oX)|² − 2 Σ_t m(t) p(t)·p(t+d)
    // with m(t) = 1 at the origins. The last sum is a correlation of the
    // masked signal with the signal; no index passes the end of the frames,
    // so a transform of length L ≥ frames needs no padding beyond L. Each
    // item's own mean is taken off first, so the sums stay of the size of
    // the displacements.
    const auto frames = static_cast<std::size_t>(origins_.Total());
    const std::size_t frameSize = items_ * 3;
    const FftPlan fft(frames);
    const std::size_t length = fft.Length();
    std::vector<unsigned char> mask(frames, 0);
    for (int o = 0; o < origins_.origins; ++o)
        mask[static_cast<std::size_t>(o) * static_cast<std::size_t>(origins_.interval)] = 1;
    const int components = allDirections_ ? 3 : 1;

    std::vector<std::complex<double>> z(length), sum(length);
    std::vector<double> squares(frames);
    // Items are taken in blocks whose signals are gathered frame by frame
    // into contiguous rows: one pass over the frames per block instead of
    // one strided pass per item and direction.
    constexpr std::size_t kBlock = 32;
    std::vector<double> rows(kBlock * 3 * frames);
    for (std::size_t g = 0; g < sizes_.size(); ++g) {
        std::fill(sum.begin(), sum.end(), std::complex<double>());
        std::fill(squares.begin(), squares.end(), 0.0);
        const auto count = static_cast<std::size_t>(sizes_[g]);
        for (std::size_t first = 0; first < count; first += kBlock) {
            const std::size_t block = std::min(kBlock, count - first);
            const std::size_t at = (offsets_[g] + first) * 3;
            for (std::size_t t = 0; t < frames; ++t) {
                const double* p = store_.data + t * frameSize + at;
                for (std::size_t b = 0; b < block; ++b)
                    for (int c = 0; c < components; ++c)
                        rows[(b * 3 + std::size_t(c)) * frames + t] = allDirections_
                            ? p[3 * b + std::size_t(c)]
                            : p[3 * b] * u_[0] + p[3 * b + 1] * u_[1] + p[3 * b + 2] * u_[2];
            }
            for (std::size_t b = 0; b < block; ++b)
                for (int c = 0; c < components; ++c) {
                    const double* signal = rows.data() + (b * 3 + std::size_t(c)) * frames;
                    double mean = 0.0;
                    for (std::size_t t = 0; t < frames; ++t)
                        mean += signal[t];
                    mean /= static_cast<double>(frames);
                    // Two real signals in one transform: the masked one as the
                    // real part, the whole one as the imaginary part.
                    for (std::size_t t = 0; t < frames; ++t) {
                        const double v = signal[t] - mean;
                        squares[t] += v * v;
                        z[t] = {mask[t] ? v : 0.0, v};
                    }
                    std::fill(z.begin() + static_cast<std::ptrdiff_t>(frames), z.end(), std::complex<double>());
                    fft.Forward(z.data());
                    // conj(A)·B is Hermitian for real signals: half of it
                    // is enough, the rest is mirrored below.
                    for (std::size_t k = 0; k <= length / 2; ++k) {
                        const std::complex<double> zk = z[k];
                        const std::complex<double> zm = std::conj(z[(length - k) & (length - 1)]);
                        // A = (zk + zm)/2, B = (zk − zm)/(2i); accumulate conj(A)·B.
                        const double ar = 0.5 * (zk.real() + zm.real()), ai = 0.5 * (zk.imag() + zm.imag());
                        const double br = 0.5 * (zk.imag() - zm.imag()), bi = -0.5 * (zk.real() - zm.real());
                        sum[k] += std::complex<double>(ar * br + ai * bi, ar * bi - ai * br);
                    }
                }
        }
        for (std::size_t k = length / 2 + 1; k < length; ++k)
            sum[k] = std::conj(sum[length - k]);
        fft.Inverse(sum.data());
        const int n = sizes_[g];
        auto& curve = curves_[g];
        for (int d = 0; d < origins_.lags; ++d) {
            double later = 0.0, at0 = 0.0;
            for (int o = 0; o < origins_.origins; ++o) {
                const std::size_t t = static_cast<std::size_t>(o) * static_cast<std::size_t>(origins_.interval);
                later += squares[t + static_cast<std::size_t>(d)];
                at0 += squares[t];
            }
            const double cross = sum[static_cast<std::size_t>(d)].real() / static_cast<double>(length);
            const double total = later + at0 - 2.0 * cross;
            curve[static_cast<std::size_t>(d)] = n > 0 ? total / n : 0.0;
        }
        curve[0] = 0.0; // no displacement at lag 0, not a rounding residue
    }
}

std::vector<std::vector<double>> MsdCorrelator::Finish()
{
    if (method_ == Fft)
        FinishFft();
    for (auto& curve : curves_)
        for (double& v : curve)
            v /= origins_.origins;
    std::vector<std::vector<double>> out;
    out.swap(curves_);
    return out;
}

// --- the analysis ---

Progress& MsdProgress()
{
    static Progress progress;
    return progress;
}

int GetMsdCount()
{
    return MsdProgress().Count();
}
int GetMsdTotal()
{
    return MsdProgress().Total();
}
void CancelMsd()
{
    MsdProgress().Cancel();
}

int CalcMsd(SimReader* reader, AnalysisCondition* condition, ResultFile* result)
{
    return CalcMsd(reader, condition, result, -1);
}

int CalcMsd(SimReader* reader, AnalysisCondition* condition, ResultFile* result, int method)
{
    auto* c = static_cast<MsdCondition*>(condition->Get());
    auto* writer = result->As<MsdWriter>();
    Progress& progress = MsdProgress();
    const TimeCorrelationHead& head = c->head;
    const TimeOrigins origins {head.lagCount, head.originInterval, head.originCount};
    const auto total = static_cast<int>(origins.Total());
    progress.Start(total);

    double u[3] = {c->dirX, c->dirY, c->dirZ};
    const double norm = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (norm > 0.0)
        for (double& v : u)
            v /= norm;

    // Items: the atoms of every type in trajectory order, then the
    // molecules of every molecular kind.
    const int types = reader->typeCount;
    std::vector<int> sizes(reader->atomsPerType.begin(), reader->atomsPerType.end());
    std::vector<int> molecular;
    for (int k = 0; k < reader->kindCount; ++k)
        if (reader->bondsPerMolecule[std::size_t(k)] != 0) {
            molecular.push_back(k);
            sizes.push_back(reader->moleculesPerKind[std::size_t(k)]);
        }
    std::int64_t items = 0;
    for (int n : sizes)
        items += n;
    const MsdCorrelator::Method chosen =
        method < 0 ? MsdCorrelator::Choose(origins, items) : static_cast<MsdCorrelator::Method>(method);

    std::unique_ptr<MsdCorrelator> correlator;
    std::vector<double> positions;
    std::vector<std::size_t> slot; // atom → item
    try {
        correlator = std::make_unique<MsdCorrelator>(origins, sizes, c->mode, u, chosen);
        positions.assign(static_cast<std::size_t>(items) * 3, 0.0);
        std::vector<std::size_t> next(static_cast<std::size_t>(types), 0);
        std::size_t offset = 0;
        for (int t = 0; t < types; ++t) {
            next[std::size_t(t)] = offset;
            offset += static_cast<std::size_t>(sizes[std::size_t(t)]);
        }
        slot.resize(reader->atomType.size());
        for (std::size_t i = 0; i < reader->atomType.size(); ++i)
            slot[i] = next[static_cast<std::size_t>(reader->atomType[i] - 1)]++;
    } catch (const std::bad_alloc&) {
        return 4;
    }

    for (int f = 1; f < head.firstFrame; ++f)
        if (const int rc = reader->ReadStep())
            return rc;

    for (int count = 0; count < total;) {
        if (progress.Poll())
            return 5;
        if (count > 0)
            for (int skip = 1; skip < head.samplingInterval; ++skip)
                if (const int rc = reader->ReadStep())
                    return rc;
        if (const int rc = reader->ReadStep())
            return rc;

        double h[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                h[i][j] = reader->h[i][j];
        const std::size_t n = reader->atomType.size();
        for (std::size_t i = 0; i < n; ++i) {
            const double fx = reader->fx[i], fy = reader->fy[i], fz = reader->fz[i];
            double* r = positions.data() + 3 * slot[i];
            r[0] = h[0][0] * fx + h[0][1] * fy + h[0][2] * fz;
            r[1] = h[1][0] * fx + h[1][1] * fy + h[1][2] * fz;
            r[2] = h[2][0] * fx + h[2][1] * fy + h[2][2] * fz;
        }
        // Centres of mass of the molecules of molecular kinds, from the
        // fractional coordinates.
        // The molecules follow the atoms, which every type together holds.
        std::size_t item = n;
        std::size_t atom = 0;
        std::size_t mk = 0;
        for (int k = 0; k < reader->kindCount; ++k) {
            const auto uk = static_cast<std::size_t>(k);
            const auto m = static_cast<std::size_t>(reader->atomsPerMolecule[uk]);
            const bool isMolecular = mk < molecular.size() && molecular[mk] == k;
            if (!isMolecular) {
                atom += m * static_cast<std::size_t>(reader->moleculesPerKind[uk]);
                continue;
            }
            ++mk;
            for (std::int32_t mol = 0; mol < reader->moleculesPerKind[uk]; ++mol, atom += m) {
                double sx = 0, sy = 0, sz = 0, sm = 0;
                for (std::size_t l = 0; l < m; ++l) {
                    const double w = reader->masses[uk][l];
                    sx += w * reader->fx[atom + l];
                    sy += w * reader->fy[atom + l];
                    sz += w * reader->fz[atom + l];
                    sm += w;
                }
                // A molecule without mass is followed by its plain centre.
                if (sm == 0.0) {
                    for (std::size_t l = 0; l < m; ++l) {
                        sx += reader->fx[atom + l];
                        sy += reader->fy[atom + l];
                        sz += reader->fz[atom + l];
                    }
                    sm = static_cast<double>(m);
                }
                const double fx = sx / sm, fy = sy / sm, fz = sz / sm;
                double* r = positions.data() + 3 * item++;
                r[0] = h[0][0] * fx + h[0][1] * fy + h[0][2] * fz;
                r[1] = h[1][0] * fx + h[1][1] * fy + h[1][2] * fz;
                r[2] = h[2][0] * fx + h[2][1] * fy + h[2][2] * fz;
            }
        }
        correlator->AddFrame(count, positions.data());
        ++count;
        progress.SetCount(count);
    }

    std::vector<std::vector<double>> curves;
    try {
        curves = correlator->Finish();
    } catch (const std::bad_alloc&) {
        return 4;
    }
    for (int t = 0; t < types; ++t)
        writer->types[std::size_t(t)] = curves[std::size_t(t)];
    for (std::size_t g = 0; g < molecular.size(); ++g)
        writer->kinds[g] = curves[static_cast<std::size_t>(types) + g];
    return 0;
}

} // namespace velt::analysis
