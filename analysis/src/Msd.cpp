/*
 * Computes mean squared displacements against lag, averaged over the items of a group and over
 * many time origins. CalcMsd reads the sampled frames, turns each into Cartesian item positions
 * and passes them to MsdCorrelator::AddFrame; Finish then yields one curve per group. The
 * correlator has two routes: the direct one keeps only the origin frames and adds up displacements
 * as frames arrive, while the transform route stores every frame and does its work in Finish.
 * Either way a curve holds item means summed over the origins until Finish divides by their
 * number.
 */
#include "analysis/Msd.h"

#include "OriginCorrelation.h"
#include "SampledFrames.h"
#include "analysis/AnalysisCondition.h"
#include "analysis/Progress.h"
#include "analysis/ResultFile.h"
#include "analysis/SimReader.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>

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

// Squares the displacement's projection on u. The projected vector s·u has length |s| only for a
// unit u, which CalcMsd provides: a displacement (3, 4, 0) along (1, 0, 0) counts 9.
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
    : m_origins(origins), m_sizes(std::move(groupSizes)), m_allDirections(mode == 1), m_u {u[0], u[1], u[2]},
      m_method(method)
{
    // Groups lie side by side in a frame; offsets count items, not doubles, hence the factors of 3
    // further on.
    for (int n : m_sizes) {
        m_offsets.push_back(m_items);
        m_items += static_cast<std::size_t>(n);
    }
    // The transform needs only the projection when one direction counts.
    if (method == Fft)
        m_frames = std::make_unique<FftOriginSums>(origins, m_sizes, m_allDirections ? 3 : 1);
    else
        m_originStore = std::make_unique<PageBuffer>(static_cast<std::size_t>(origins.origins) * m_items * 3);
    m_curves.assign(m_sizes.size(), std::vector<double>(static_cast<std::size_t>(origins.lags), 0.0));
}

// Destroying the owned FftOriginSums and PageBuffer needs their complete types, which
// OriginCorrelation.h supplies here.
MsdCorrelator::~MsdCorrelator() = default;

std::int64_t MsdCorrelator::MemoryNeeded(const TimeOrigins& origins, std::int64_t items, Method method)
{
    const std::int64_t frames = method == Direct ? origins.origins : origins.Total();
    // 24 bytes are three doubles per item. For the transform along one direction this is an upper
    // bound, as one projected value per item is stored then.
    return frames * items * 24;
}

MsdCorrelator::Method MsdCorrelator::Choose(const TimeOrigins& origins, std::int64_t items)
{
    return FftOriginSums::Preferred(origins, items * 3) ? Fft : Direct;
}

// Takes the positions of all groups for sampled frame count and copies what it keeps, so the
// caller may reuse the buffer. On the direct route a frame that is an origin must be added before
// the frames measured against it.
void MsdCorrelator::AddFrame(std::int64_t count, const double* positions)
{
    const std::size_t frameSize = m_items * 3;
    if (m_method == Fft) {
        double* out = m_frames->Frame(count);
        if (m_allDirections)
            std::copy(positions, positions + frameSize, out);
        else
            for (std::size_t i = 0; i < m_items; ++i)
                out[i] = positions[3 * i] * m_u[0] + positions[3 * i + 1] * m_u[1] + positions[3 * i + 2] * m_u[2];
        return;
    }
    // The origin is captured before its lag 0 is taken.
    double* store = m_originStore->Data();
    // A negative result means that this frame starts no origin.
    const int o = m_origins.OriginAt(count);
    if (o >= 0)
        std::copy(positions, positions + frameSize, store + static_cast<std::size_t>(o) * frameSize);
    m_origins.ForEachLag(count, [&](int origin, int lag) {
        const double* base = store + static_cast<std::size_t>(origin) * frameSize;
        for (std::size_t g = 0; g < m_sizes.size(); ++g) {
            const std::size_t at = m_offsets[g] * 3;
            double value = 0.0;
            if (m_allDirections)
                MsdAllDirections(m_sizes[g], base + at, positions + at, value);
            else
                MsdAlongDirection(m_sizes[g], base + at, positions + at, value, m_u[0], m_u[1], m_u[2]);
            // The value is already a mean over the group's items; only the sum over the origins is
            // left to divide.
            m_curves[g][static_cast<std::size_t>(lag)] += value;
        }
    });
}

void MsdCorrelator::FinishFft()
{
    // Σ_o |p(oX+d) − p(oX)|² = Σ_o |p(oX+d)|² + Σ_o |p(oX)|² − 2 Σ_o
    // p(oX)·p(oX+d). Each signal's own mean is taken off first, so the sums stay
    // of the size of the displacements.
    std::vector<std::vector<double>> squares;
    // squares come from the same mean-free signals as cross. Mixing them with squares of the raw
    // values would break the identity, whereas a mean taken off both positions cancels in their
    // difference.
    const std::vector<std::vector<double>> cross = m_frames->Sums(true, &squares);
    for (std::size_t g = 0; g < m_sizes.size(); ++g) {
        const int n = m_sizes[g];
        auto& curve = m_curves[g];
        for (int d = 0; d < m_origins.lags; ++d) {
            double later = 0.0, at0 = 0.0;
            for (int o = 0; o < m_origins.origins; ++o) {
                const std::size_t t = static_cast<std::size_t>(o) * static_cast<std::size_t>(m_origins.interval);
                later += squares[g][t + static_cast<std::size_t>(d)];
                at0 += squares[g][t];
            }
            // For one value that is 1 at the origin and 4 at lag d, this is 16 + 1 − 2·4 = 9, the
            // square of 3. An empty group gets 0, as on the direct route.
            const double total = later + at0 - 2.0 * cross[g][static_cast<std::size_t>(d)];
            curve[static_cast<std::size_t>(d)] = n > 0 ? total / n : 0.0;
        }
        curve[0] = 0.0; // no displacement at lag 0, not a rounding residue
    }
}

// Call once, after the last frame: the curves are swapped out, which avoids a copy but leaves the
// correlator without any.
std::vector<std::vector<double>> MsdCorrelator::Finish()
{
    if (m_method == Fft)
        FinishFft();
    for (auto& curve : m_curves)
        for (double& v : curve)
            v /= m_origins.origins;
    std::vector<std::vector<double>> out;
    out.swap(m_curves);
    return out;
}

// --- the analysis ---

int CalcMsd(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* result)
{
    return CalcMsd(reader, condition, progress, result, -1);
}

// A negative method lets the correlator choose; other values are cast to MsdCorrelator::Method.
// Returns 0 on success, 4 when memory for the setup or the final sums runs out, or the nonzero
// code of the frame reader.
int CalcMsd(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* result, int method)
{
    auto* c = static_cast<MsdCondition*>(condition->Get());
    auto* writer = result->As<MsdWriter>();
    const TimeCorrelationHead& head = c->head;
    const TimeOrigins origins = OriginsOf(head);
    progress.Start(static_cast<int>(origins.Total()));

    double u[3] = {c->dirX, c->dirY, c->dirZ};
    // Scales the direction to unit length, so (0, 0, 2) becomes (0, 0, 1). A zero vector is left
    // as it is, which avoids dividing by 0 and makes directional curves 0.
    const double norm = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (norm > 0.0)
        for (double& v : u)
            v /= norm;

    std::unique_ptr<CurveItems> items;
    std::unique_ptr<MsdCorrelator> correlator;
    std::vector<double> positions;
    try {
        items = std::make_unique<CurveItems>(*reader);
        const auto count = static_cast<std::int64_t>(items->Items());
        const MsdCorrelator::Method chosen =
            method < 0 ? MsdCorrelator::Choose(origins, count) : static_cast<MsdCorrelator::Method>(method);
        correlator = std::make_unique<MsdCorrelator>(origins, items->sizes, c->mode, u, chosen);
        // One buffer serves every frame, since AddFrame keeps its own copies.
        positions.assign(items->Items() * 3, 0.0);
    } catch (const std::bad_alloc&) {
        return 4;
    }

    const int rc = ReadSampledFrames(reader, head, progress, [&](std::int64_t count) {
        CartesianItems(*reader, *items, reader->fx.data(), reader->fy.data(), reader->fz.data(), 1.0, positions.data());
        correlator->AddFrame(count, positions.data());
    });
    if (rc != 0)
        return rc;

    std::vector<std::vector<double>> curves;
    try {
        curves = correlator->Finish();
    } catch (const std::bad_alloc&) {
        return 4;
    }
    // The curves follow the order of items->sizes: first one per atom type, then the molecular
    // groups.
    const auto types = std::size_t(reader->typeCount);
    for (std::size_t t = 0; t < types; ++t)
        writer->types[t] = curves[t];
    for (std::size_t g = 0; g < items->molecular.size(); ++g)
        writer->kinds[g] = curves[types + g];
    return 0;
}

} // namespace velt::analysis
