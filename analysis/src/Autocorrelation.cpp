// Velocity and rotation autocorrelation: per-frame quantities of atoms and
// molecules, correlated between the n₀ stored origins and the current
// frame, then cosine-transformed into spectra.
#include "analysis/AnalysisCondition.h"
#include "analysis/Correlations.h"
#include "analysis/Progress.h"
#include "analysis/ResultFile.h"
#include "analysis/SimReader.h"
#include "analysis/TimeOrigins.h"

#include "OriginCorrelation.h"
#include "SampledFrames.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace velt::analysis {

namespace {

// 2π times the speed of light in cm/fs.
constexpr double kTwoPiC = 1.8836515673088512e-4;
constexpr double kPiAutocorrelation = 3.14159265358979;

// Copies the cell of the frame the reader holds at the moment of the call, so the copy has to be
// taken again after each step if the cell can change.
Mat3 CellOf(const SimReader* reader)
{
    Mat3 h;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            h.At(i, j) = reader->h[i][j];
    return h;
}

// The curves' sums over the origins into their means, then their
// spectra. The lag spacing includes the storage interval: the spectrum's
// wavenumbers are those of the trajectory's real time.
void FinishCurves(std::vector<std::vector<double>>& curves, const TimeCorrelationHead& head, const SimReader* reader,
                  double nuMax, double deltaNu, Curve* const* out, Curve* const* spectra)
{
    // With a sampling interval of 5, a storage interval of 10 and a time step of 2 fs,
    // neighbouring lags lie 100 fs apart.
    const double lagTime = double(head.samplingInterval) * reader->storageInterval * reader->timeStep;
    // The division is truncated and the points start at wavenumber 0, so the upper end is left
    // out: 4000 by steps of 10 gives 400 points, from 0 to 3990.
    const int points = static_cast<int>(nuMax / deltaNu);
    // Curve g goes to out[g] and spectra[g], so the callers must list their targets in the order
    // of the curve items.
    for (std::size_t g = 0; g < curves.size(); ++g) {
        for (double& v : curves[g])
            v /= head.originCount;
        *out[g] = curves[g];
        // The transform adds to the spectrum, which must therefore hold zeros and have room for
        // `points` values beforehand. It reads the means just stored, so the division by the
        // origin count has to come first.
        CosineTransform(out[g]->data(), head.lagCount, lagTime, deltaNu, spectra[g]->data(), points);
    }
}

// The frame loop both autocorrelations share. Each sampled frame's items
// get 3 values in `current` from fill(count); then either the transform
// keeps `width` values per item from fftValues(current, out), or the
// stored origins meet the frame through term(curve, n, origin, current).
// curves receive per curve the sums over the origins of the direct terms
// (the transform's sums mapped by fromFft(curve, sum)). 0, 4 or the
// loop's result.
template <class Fill, class FftValues, class Term, class FromFft>
int CorrelateItems(SimReader* reader, const TimeCorrelationHead& head, Progress& progress, const CurveItems& items,
                   int method, int width, std::vector<double>& current, Fill&& fill, FftValues&& fftValues, Term&& term,
                   FromFft&& fromFft, std::vector<std::vector<double>>& curves)
{
    // The same head drives the origins here and the frame reading below, which keeps the counts
    // passed to the callback in step with the origins.
    const TimeOrigins origins = OriginsOf(head);
    const std::size_t frameSize = 3 * items.Items();
    std::vector<double> stored;
    std::unique_ptr<FftOriginSums> sums;
    // The large buffers are allocated before the first frame is read, so a lack of memory shows up
    // as 4 before the frame loop begins.
    try {
        current.assign(frameSize, 0.0);
        // A negative method leaves the choice to Preferred, judged by the origins and the number
        // of values per frame. Otherwise CORRELATION_FFT takes the transform and other values the
        // direct sums.
        const bool fft = method < 0
            ? FftOriginSums::Preferred(origins, std::int64_t(width) * std::int64_t(items.Items()))
            : method == CORRELATION_FFT;
        // From here on a non-null `sums` is what marks the transform's way. The direct way instead
        // needs one stored frame for each origin.
        if (fft)
            sums = std::make_unique<FftOriginSums>(origins, items.sizes, width);
        else
            stored.assign(frameSize * std::size_t(head.originCount), 0.0);
        curves.assign(items.Curves(), std::vector<double>(std::size_t(head.lagCount), 0.0));
    } catch (const std::bad_alloc&) {
        return 4;
    }
    const int rc = ReadSampledFrames(reader, head, progress, [&](std::int64_t count) {
        fill(count);
        if (sums) {
            fftValues(current, sums->Frame(count));
            return;
        }
        // A negative index means that this frame is no origin. An origin is stored before the lags
        // are visited, so that a pairing of the frame with itself finds its values in place.
        const int o = origins.OriginAt(count);
        if (o >= 0)
            std::copy(current.begin(), current.end(), stored.begin() + std::ptrdiff_t(frameSize * std::size_t(o)));
        origins.ForEachLag(count, [&](int origin, int lag) {
            const double* base = stored.data() + frameSize * std::size_t(origin);
            for (std::size_t g = 0; g < curves.size(); ++g) {
                // Offsets count items, while the buffers hold three doubles per item, hence the
                // factor 3.
                const std::size_t at = 3 * items.offsets[g];
                // The term is already a mean over the curve's items. What accumulates here is the
                // sum over origins, which FinishCurves divides by their count.
                curves[g][std::size_t(lag)] += term(items.sizes[g], base + at, current.data() + at);
            }
        });
    });
    // The direct way has filled the curves during the loop, and after a failed read there is
    // nothing to convert.
    if (rc != 0 || !sums)
        return rc;
    try {
        curves = sums->Sums();
    } catch (const std::bad_alloc&) {
        return 4;
    }
    // The transform gives plain sums of products over items and origins. fromFft brings them to
    // the scale of the direct terms, so that both ways hand FinishCurves the same quantity.
    for (std::size_t g = 0; g < curves.size(); ++g)
        for (double& v : curves[g])
            v = fromFft(items.sizes[g], v);
    return 0;
}

} // namespace

// Adds the cosine sum (dt/π) Σ c[τ] cos(2πc·ν·τ·dt) at ν = j·deltaNu to each spectrum point. With
// dt in fs and ν in cm⁻¹ the phase is in radians: at 1000 cm⁻¹ and 1 fs it advances by 0.188 per
// lag, about 33 lags to a period. The cost grows as points times lags.
void CosineTransform(const double* c, int lags, double dt, double deltaNu, double* spectrum, int points)
{
    const double w = dt / kPiAutocorrelation;
    for (int j = 0; j < points; ++j) {
        double sum = 0.0;
        for (int tau = 0; tau < lags; ++tau)
            sum += c[tau] * (w * std::cos(j * deltaNu * kTwoPiC * dt * tau));
        spectrum[j] += sum;
    }
}

// --- velocity autocorrelation ---

void VacfAllDirections(int n, const double* origin, const double* current, double& out)
{
    double s = 0.0;
    for (int i = 0; i < 3 * n; i += 3)
        s += origin[i] * current[i] + origin[i + 1] * current[i + 1] + origin[i + 2] * current[i + 2];
    // The mean per item: products of 1 and 3 for two items give 2. An empty group gives 0 instead
    // of dividing 0 by 0.
    out = n > 0 ? s / n : 0.0;
}

// Correlates the projections of both vectors on (ux, uy, uz), which must have unit length: a
// vector of length 2 would make the result four times as large. For isotropic motion the value is
// a third of the one from VacfAllDirections.
void VacfAlongDirection(int n, const double* origin, const double* current, double& out, double ux, double uy,
                        double uz)
{
    double s = 0.0;
    for (int i = 0; i < 3 * n; i += 3)
        s += (ux * origin[i] + uy * origin[i + 1] + uz * origin[i + 2]) *
            (ux * current[i] + uy * current[i + 1] + uz * current[i + 2]);
    out = n > 0 ? s / n : 0.0;
}

int CalcVacf(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* correlation,
             ResultFile* spectrum)
{
    return CalcVacf(reader, condition, progress, correlation, spectrum, CORRELATION_AUTO);
}

int CalcVacf(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* correlation,
             ResultFile* spectrum, int method)
{
    auto* c = static_cast<VcfCondition*>(condition->Get());
    auto* vcf = correlation->As<VcfWriter>();
    auto* vsd = spectrum->As<VsdWriter>();
    const TimeCorrelationHead& head = c->head;
    progress.Start(static_cast<int>(OriginsOf(head).Total()));

    // Scales the direction to unit length, as VacfAlongDirection requires: (0, 3, 4) becomes (0,
    // 0.6, 0.8). In mode 1 the components are not read, so a zero direction has no effect there.
    const double norm = std::sqrt(c->dirX * c->dirX + c->dirY * c->dirY + c->dirZ * c->dirZ);
    const double ux = c->dirX / norm, uy = c->dirY / norm, uz = c->dirZ / norm;
    const bool allDirections = c->mode == 1;

    // Items: the atoms of every type, then the molecules of every
    // molecular kind; groups of them make the curves.
    std::unique_ptr<CurveItems> items;
    try {
        items = std::make_unique<CurveItems>(*reader);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    std::vector<double> current;
    std::vector<std::vector<double>> curves;
    // The width counts the values per item given to the transform: three components, or one
    // projection. `current` holds three per item in both cases, and the direct terms read it in
    // that form.
    const int rc = CorrelateItems(
        reader, head, progress, *items, method, allDirections ? 3 : 1, current,
        [&](std::int64_t) {
            CartesianItems(*reader, *items, reader->vx.data(), reader->vy.data(), reader->vz.data(), reader->timeStep,
                           current.data());
        },
        // The transform correlates the projections when one direction counts.
        [&](const std::vector<double>& v, double* out) {
            if (allDirections)
                std::copy(v.begin(), v.end(), out);
            else
                for (std::size_t i = 0; i < v.size(); i += 3)
                    out[i / 3] = ux * v[i] + uy * v[i + 1] + uz * v[i + 2];
        },
        [&](int n, const double* origin, const double* now) {
            double r;
            if (allDirections)
                VacfAllDirections(n, origin, now, r);
            else
                VacfAlongDirection(n, origin, now, r, ux, uy, uz);
            return r;
        },
        [](int n, double sum) { return n > 0 ? sum / n : 0.0; }, curves);
    if (rc != 0)
        return rc;

    std::vector<Curve*> out, spectra;
    for (std::size_t g = 0; g < curves.size(); ++g) {
        // The curves of the atom types come first, then those of the molecular kinds. With 4
        // types, curve 5 is kinds[1].
        const bool isType = g < std::size_t(reader->typeCount);
        const std::size_t at = isType ? g : g - std::size_t(reader->typeCount);
        out.push_back(isType ? &vcf->types[at] : &vcf->kinds[at]);
        spectra.push_back(isType ? &vsd->types[at] : &vsd->kinds[at]);
    }
    FinishCurves(curves, head, reader, c->nuMax, c->deltaNu, out.data(), spectra.data());
    return 0;
}

// --- rotation autocorrelation ---

void RacfFirstOrder(int n, const double* origin, const double* current, double& out)
{
    double s = 0.0;
    for (int i = 0; i < 3 * n; i += 3)
        s += origin[i] * current[i] + origin[i + 1] * current[i + 1] + origin[i + 2] * current[i + 2];
    // For unit vectors this is the mean cosine of the angle turned since the origin. A divisor of
    // 1 makes an empty group give 0.
    out = s / (n == 0 ? 1 : n);
}

// Averages the second Legendre polynomial (3x² − 1)/2 of the cosine x. The vectors must have unit
// length: an axis that has not turned gives 1, one turned by 90 degrees gives −0.5.
void RacfSecondOrder(int n, const double* origin, const double* current, double& out)
{
    double s = 0.0;
    for (int i = 0; i < 3 * n; i += 3) {
        const double x = origin[i] * current[i] + origin[i + 1] * current[i + 1] + origin[i + 2] * current[i + 2];
        s += 3.0 * x * x - 1.0;
    }
    out = s / (2.0 * (n == 0 ? 1 : n));
}

// Finds a principal axis of one molecule from its fractional coordinates, as a Cartesian unit
// vector. Axis 0 is that of the largest moment of inertia, 1 the middle one, and other values the
// smallest.
Vec3 MoleculeAxis(int atoms, const double* f, const float* masses, const Mat3& h, int axis)
{
    double c[3] = {0, 0, 0}, sm = 0.0;
    for (int a = 0; a < atoms; ++a) {
        const double w = masses[a];
        for (int k = 0; k < 3; ++k)
            c[k] += w * f[3 * a + k];
        sm += w;
    }
    if (sm == 0.0) { // massless: the plain centre
        for (int a = 0; a < atoms; ++a)
            for (int k = 0; k < 3; ++k)
                c[k] += f[3 * a + k];
        sm = atoms > 0 ? atoms : 1;
    }
    for (double& v : c)
        v /= sm;
    std::vector<Vec3> r(std::size_t(atoms > 0 ? atoms : 0));
    Mat3 inertia;
    for (double& v : inertia.m)
        v = 0.0;
    for (int a = 0; a < atoms; ++a) {
        double d[3];
        for (int k = 0; k < 3; ++k) {
            d[k] = f[3 * a + k] - c[k];
            // Takes the nearest periodic image for offsets shorter than a cell edge: 0.7 has
            // trunc(1.4) = 1 subtracted and becomes −0.3, while 0.4 stays. This must happen in
            // fractional coordinates, before h turns the offset into a Cartesian one.
            d[k] -= std::trunc(2.0 * d[k]);
        }
        Vec3& p = r[std::size_t(a)];
        h.Transform(p, Vec3 {d[0], d[1], d[2]});
        const double w = masses[a];
        inertia.At(0, 0) += w * (p.y * p.y + p.z * p.z);
        inertia.At(1, 1) += w * (p.x * p.x + p.z * p.z);
        inertia.At(2, 2) += w * (p.x * p.x + p.y * p.y);
        inertia.At(0, 1) -= w * p.x * p.y;
        inertia.At(0, 2) -= w * p.x * p.z;
        inertia.At(1, 2) -= w * p.y * p.z;
    }
    // Only the upper triangle was summed; the eigen-solver gets the full symmetric matrix.
    inertia.At(1, 0) = inertia.At(0, 1);
    inertia.At(2, 0) = inertia.At(0, 2);
    inertia.At(2, 1) = inertia.At(1, 2);
    Mat3 vectors;
    // Afterwards the diagonal of `inertia` holds the principal moments, and the columns of
    // `vectors` the axes belonging to them.
    inertia.Jacobi(vectors);
    // Sorts the moments in descending order while `slots` remembers their columns. Moments 1, 3, 2
    // end as 3, 2, 1 with slots 1, 2, 0, so axis 0 reads column 1.
    int slots[3] = {0, 1, 2};
    double values[3] = {inertia.At(0, 0), inertia.At(1, 1), inertia.At(2, 2)};
    auto exchange = [&](int a, int b) {
        if (values[b] > values[a]) {
            std::swap(values[a], values[b]);
            std::swap(slots[a], slots[b]);
        }
    };
    exchange(0, 1);
    exchange(0, 2);
    exchange(1, 2);
    const int col = slots[axis == 0 ? 0 : axis == 1 ? 1 : 2];
    Vec3 u {vectors.At(0, col), vectors.At(1, col), vectors.At(2, col)};
    const double len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (len == 0.0)
        return Vec3 {};
    u = Vec3 {u.x / len, u.y / len, u.z / len};

    // The eigen-solver's sign is arbitrary; fix it in the molecule so that
    // first-order correlations mean something.
    constexpr double eps = 1e-6;
    // The first atom clearly off the plane through the centre normal to u decides the sign, and u
    // is turned to its side. The atom order within a molecule has to stay the same from frame to
    // frame for this to hold.
    double sign = 0.0;
    for (const Vec3& p : r) {
        const double proj = u.x * p.x + u.y * p.y + u.z * p.z;
        if (std::fabs(proj) > eps) {
            sign = proj;
            break;
        }
    }
    // No atom lies off that plane when u is the normal of a planar molecule, as for water's
    // largest moment. Then the cross product of the first suitable atom pair decides. The
    // threshold is squared because the product of two lengths is compared.
    for (std::size_t a = 0; sign == 0.0 && a < r.size(); ++a)
        for (std::size_t b = a + 1; sign == 0.0 && b < r.size(); ++b) {
            const Vec3& p = r[a];
            const Vec3& q = r[b];
            const Vec3 n {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
            const double proj = u.x * n.x + u.y * n.y + u.z * n.z;
            if (std::fabs(proj) > eps * eps)
                sign = proj;
        }
    // If neither test found a sign, as for a single atom, u stays as the solver gave it.
    if (sign < 0.0)
        u = Vec3 {-u.x, -u.y, -u.z};
    return u;
}

int CalcRacf(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* correlation,
             ResultFile* spectrum)
{
    return CalcRacf(reader, condition, progress, correlation, spectrum, CORRELATION_AUTO);
}

int CalcRacf(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* correlation,
             ResultFile* spectrum, int method)
{
    auto* c = static_cast<RcfCondition*>(condition->Get());
    auto* rcf = correlation->As<RcfWriter>();
    auto* rsd = spectrum->As<RsdWriter>();
    const TimeCorrelationHead& head = c->head;
    progress.Start(static_cast<int>(OriginsOf(head).Total()));
    const bool firstOrder = c->order == 0;

    std::unique_ptr<CurveItems> items;
    std::vector<double> f;
    try {
        // The items are molecules only here, so curve g belongs directly to kinds[g] of the
        // results.
        items = std::make_unique<CurveItems>(*reader, false);
        // One buffer with room for the largest molecule serves all of them in turn, so it need not
        // be resized inside the frame loop.
        int largest = 0;
        for (int k : items->molecular)
            largest = std::max(largest, reader->atomsPerMolecule[std::size_t(k)]);
        f.assign(3 * std::size_t(largest), 0.0);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    std::vector<double> current;
    std::vector<std::vector<double>> curves;
    const double origins = head.originCount;
    const int rc = CorrelateItems(
        reader, head, progress, *items, method, firstOrder ? 3 : 6, current,
        [&](std::int64_t) {
            const Mat3 h = CellOf(reader);
            // Runs on across the kinds, giving each molecule its slot in `current`. The loops must
            // follow the order of items->molecular, because CorrelateItems finds the groups by
            // their offsets.
            std::size_t item = 0;
            for (int k : items->molecular) {
                const auto uk = std::size_t(k);
                const int m = reader->atomsPerMolecule[uk];
                std::size_t atom = items->kindStart[uk];
                // The molecules of a kind lie one after another from kindStart, m atoms apart.
                for (std::int32_t mol = 0; mol < reader->moleculesPerKind[uk]; ++mol, atom += std::size_t(m)) {
                    for (int l = 0; l < m; ++l) {
                        f[3 * std::size_t(l)] = reader->fx[atom + std::size_t(l)];
                        f[3 * std::size_t(l) + 1] = reader->fy[atom + std::size_t(l)];
                        f[3 * std::size_t(l) + 2] = reader->fz[atom + std::size_t(l)];
                    }
                    const Vec3 u = MoleculeAxis(m, f.data(), reader->masses[uk].data(), h, c->axis);
                    double* out = current.data() + 3 * item++;
                    out[0] = u.x;
                    out[1] = u.y;
                    out[2] = u.z;
                }
            }
        },
        // P₂ needs x² = Σ_ab (u_a u_b)(u'_a u'_b): the six products of axis
        // components, the three mixed ones counted twice (scaled by √2).
        [&](const std::vector<double>& v, double* out) {
            if (firstOrder) {
                std::copy(v.begin(), v.end(), out);
                return;
            }
            const double r2 = std::sqrt(2.0);
            for (std::size_t i = 0; i < v.size(); i += 3) {
                const double* u = v.data() + i;
                // An item takes three values in v and six in out, so the one starting at i starts
                // at 2i here. For u = (1, 1, 0)/√2 and u' = (1, 0, 0) the products give 0.5 · 1 =
                // 0.5, which is x².
                double* q = out + 2 * i;
                q[0] = u[0] * u[0];
                q[1] = u[1] * u[1];
                q[2] = u[2] * u[2];
                q[3] = r2 * u[0] * u[1];
                q[4] = r2 * u[0] * u[2];
                q[5] = r2 * u[1] * u[2];
            }
        },
        [&](int n, const double* origin, const double* now) {
            double r;
            if (firstOrder)
                RacfFirstOrder(n, origin, now, r);
            else
                RacfSecondOrder(n, origin, now, r);
            return r;
        },
        // Σ over origins of (1/n) Σ xᵢ, or of Σ (3xᵢ² − 1) / (2n).
        [&](int n, double sum) {
            const double divisor = n > 0 ? n : 1.0;
            // The −1 of each item and origin is taken off in one go, which counts on each lag
            // having met all the origins. Two origins and three unturned molecules give a sum of
            // 6, then (18 − 6)/6 = 2, and FinishCurves halves it to 1.
            return firstOrder ? sum / divisor : (3.0 * sum - origins * n) / (2.0 * divisor);
        },
        curves);
    if (rc != 0)
        return rc;

    std::vector<Curve*> out, spectra;
    for (std::size_t g = 0; g < curves.size(); ++g) {
        out.push_back(&rcf->kinds[g]);
        spectra.push_back(&rsd->kinds[g]);
    }
    FinishCurves(curves, head, reader, c->nuMax, c->deltaNu, out.data(), spectra.data());
    return 0;
}

} // namespace velt::analysis
