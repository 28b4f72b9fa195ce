// Velocity and rotation autocorrelation: per-frame quantities of atoms and
// molecules, correlated between the n₀ stored origins and the current
// frame, then cosine-transformed into spectra.
#include "analysis/AnalysisCondition.h"
#include "analysis/Correlations.h"
#include "analysis/Progress.h"
#include "analysis/ResultFile.h"
#include "analysis/SimReader.h"
#include "analysis/TimeOrigins.h"

#include <cmath>
#include <functional>
#include <new>
#include <vector>

namespace velt::analysis {

namespace {

// 2π times the speed of light in cm/fs.
constexpr double kTwoPiC = 1.8836515673088512e-4;
constexpr double kPi = 3.14159265358979;

Mat3 CellOf(const SimReader* reader)
{
    Mat3 h;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            h.At(i, j) = reader->h[i][j];
    return h;
}

// The sampled-frame loop shared by both analyses: skips to the first
// frame, reads every s-th frame and hands its count to onFrame.
int ReadSampled(SimReader* reader, const TimeCorrelationHead& head, Progress& progress,
                const std::function<void(std::int64_t)>& onFrame)
{
    const TimeOrigins origins {head.lagCount, head.originInterval, head.originCount};
    const auto total = static_cast<int>(origins.Total());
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
        onFrame(count);
        ++count;
        progress.SetCount(count);
    }
    return 0;
}

// The molecular kinds in kind order.
std::vector<int> MolecularKinds(const SimReader* reader)
{
    std::vector<int> kinds;
    for (int k = 0; k < reader->kindCount; ++k)
        if (reader->bondsPerMolecule[std::size_t(k)] != 0)
            kinds.push_back(k);
    return kinds;
}

// First atom of every kind.
std::vector<std::size_t> KindStarts(const SimReader* reader)
{
    std::vector<std::size_t> start(std::size_t(reader->kindCount) + 1, 0);
    for (int k = 0; k < reader->kindCount; ++k)
        start[std::size_t(k) + 1] = start[std::size_t(k)] +
            std::size_t(reader->atomsPerMolecule[std::size_t(k)]) *
                std::size_t(reader->moleculesPerKind[std::size_t(k)]);
    return start;
}

} // namespace

void CosineTransform(const double* c, int lags, double dt, double deltaNu, double* spectrum, int points)
{
    const double w = dt / kPi;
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
    out = n > 0 ? s / n : 0.0;
}

void VacfAlongDirection(int n, const double* origin, const double* current, double& out, double ux, double uy,
                        double uz)
{
    double s = 0.0;
    for (int i = 0; i < 3 * n; i += 3)
        s += (ux * origin[i] + uy * origin[i + 1] + uz * origin[i + 2]) *
            (ux * current[i] + uy * current[i + 1] + uz * current[i + 2]);
    out = n > 0 ? s / n : 0.0;
}

Progress& VacfProgress()
{
    static Progress progress;
    return progress;
}

int CalcVacf(SimReader* reader, AnalysisCondition* condition, ResultFile* correlation, ResultFile* spectrum)
{
    auto* c = static_cast<VcfCondition*>(condition->Get());
    auto* vcf = correlation->As<VcfWriter>();
    auto* vsd = spectrum->As<VsdWriter>();
    const TimeCorrelationHead& head = c->head;
    const TimeOrigins origins {head.lagCount, head.originInterval, head.originCount};
    Progress& progress = VacfProgress();
    progress.Start(static_cast<int>(origins.Total()));

    const double norm = std::sqrt(c->dirX * c->dirX + c->dirY * c->dirY + c->dirZ * c->dirZ);
    const double ux = c->dirX / norm, uy = c->dirY / norm, uz = c->dirZ / norm;
    const double dt = reader->timeStep;

    // Items: the atoms of every type, then the molecules of every
    // molecular kind; groups of them make the curves.
    const std::vector<int> molecular = MolecularKinds(reader);
    std::vector<int> sizes(reader->atomsPerType.begin(), reader->atomsPerType.end());
    for (int k : molecular)
        sizes.push_back(reader->moleculesPerKind[std::size_t(k)]);
    std::vector<std::size_t> offsets(sizes.size() + 1, 0);
    for (std::size_t g = 0; g < sizes.size(); ++g)
        offsets[g + 1] = offsets[g] + std::size_t(sizes[g]);
    const std::size_t items = offsets.back();

    std::vector<double> current, stored;
    std::vector<std::size_t> slot;
    std::vector<std::vector<double>> curves;
    try {
        current.assign(3 * items, 0.0);
        stored.assign(3 * items * std::size_t(head.originCount), 0.0);
        curves.assign(sizes.size(), std::vector<double>(std::size_t(head.lagCount), 0.0));
        std::vector<std::size_t> next(offsets.begin(), offsets.end() - 1);
        slot.resize(reader->atomType.size());
        for (std::size_t i = 0; i < reader->atomType.size(); ++i)
            slot[i] = next[std::size_t(reader->atomType[i] - 1)]++;
    } catch (const std::bad_alloc&) {
        return 4;
    }
    const std::vector<std::size_t> kindStart = KindStarts(reader);

    const int rc = ReadSampled(reader, head, progress, [&](std::int64_t count) {
        const Mat3 h = CellOf(reader);
        for (std::size_t i = 0; i < slot.size(); ++i) {
            Vec3 v;
            h.Transform(v, Vec3 {reader->vx[i], reader->vy[i], reader->vz[i]});
            double* out = current.data() + 3 * slot[i];
            out[0] = v.x / dt;
            out[1] = v.y / dt;
            out[2] = v.z / dt;
        }
        std::size_t item = offsets[std::size_t(reader->typeCount)];
        for (int k : molecular) {
            const auto uk = std::size_t(k);
            const auto m = std::size_t(reader->atomsPerMolecule[uk]);
            std::size_t atom = kindStart[uk];
            for (std::int32_t mol = 0; mol < reader->moleculesPerKind[uk]; ++mol, atom += m) {
                double sx = 0, sy = 0, sz = 0, sm = 0;
                for (std::size_t l = 0; l < m; ++l) {
                    const double w = reader->masses[uk][l];
                    sx += w * reader->vx[atom + l];
                    sy += w * reader->vy[atom + l];
                    sz += w * reader->vz[atom + l];
                    sm += w;
                }
                if (sm == 0.0) // massless: the plain mean
                    for (std::size_t l = 0; l < m; ++l) {
                        sx += reader->vx[atom + l];
                        sy += reader->vy[atom + l];
                        sz += reader->vz[atom + l];
                        sm += 1.0;
                    }
                Vec3 v;
                h.Transform(v, Vec3 {sx / sm, sy / sm, sz / sm});
                double* out = current.data() + 3 * item++;
                out[0] = v.x / dt;
                out[1] = v.y / dt;
                out[2] = v.z / dt;
            }
        }
        const int o = origins.OriginAt(count);
        if (o >= 0)
            std::copy(current.begin(), current.end(), stored.begin() + std::ptrdiff_t(3 * items * std::size_t(o)));
        origins.ForEachLag(count, [&](int origin, int lag) {
            const double* base = stored.data() + 3 * items * std::size_t(origin);
            for (std::size_t g = 0; g < sizes.size(); ++g) {
                double r;
                if (c->mode == 1)
                    VacfAllDirections(sizes[g], base + 3 * offsets[g], current.data() + 3 * offsets[g], r);
                else
                    VacfAlongDirection(sizes[g], base + 3 * offsets[g], current.data() + 3 * offsets[g], r, ux, uy, uz);
                curves[g][std::size_t(lag)] += r;
            }
        });
    });
    if (rc != 0)
        return rc;

    // The lag spacing includes the storage interval: the spectrum's
    // wavenumbers are those of the trajectory's real time.
    const double lagTime = double(head.samplingInterval) * reader->storageInterval * dt;
    const int points = static_cast<int>(c->nuMax / c->deltaNu);
    for (std::size_t g = 0; g < curves.size(); ++g) {
        for (double& v : curves[g])
            v /= head.originCount;
        const bool isType = g < std::size_t(reader->typeCount);
        Curve& out = isType ? vcf->types[g] : vcf->kinds[g - std::size_t(reader->typeCount)];
        Curve& sd = isType ? vsd->types[g] : vsd->kinds[g - std::size_t(reader->typeCount)];
        out = curves[g];
        CosineTransform(out.data(), head.lagCount, lagTime, c->deltaNu, sd.data(), points);
    }
    return 0;
}

// --- rotation autocorrelation ---

void RacfFirstOrder(int n, const double* origin, const double* current, double& out)
{
    double s = 0.0;
    for (int i = 0; i < 3 * n; i += 3)
        s += origin[i] * current[i] + origin[i + 1] * current[i + 1] + origin[i + 2] * current[i + 2];
    out = s / (n == 0 ? 1 : n);
}

void RacfSecondOrder(int n, const double* origin, const double* current, double& out)
{
    double s = 0.0;
    for (int i = 0; i < 3 * n; i += 3) {
        const double x = origin[i] * current[i] + origin[i + 1] * current[i + 1] + origin[i + 2] * current[i + 2];
        s += 3.0 * x * x - 1.0;
    }
    out = s / (2.0 * (n == 0 ? 1 : n));
}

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
    inertia.At(1, 0) = inertia.At(0, 1);
    inertia.At(2, 0) = inertia.At(0, 2);
    inertia.At(2, 1) = inertia.At(1, 2);
    Mat3 vectors;
    inertia.Jacobi(vectors);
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
    double sign = 0.0;
    for (const Vec3& p : r) {
        const double proj = u.x * p.x + u.y * p.y + u.z * p.z;
        if (std::fabs(proj) > eps) {
            sign = proj;
            break;
        }
    }
    for (std::size_t a = 0; sign == 0.0 && a < r.size(); ++a)
        for (std::size_t b = a + 1; sign == 0.0 && b < r.size(); ++b) {
            const Vec3& p = r[a];
            const Vec3& q = r[b];
            const Vec3 n {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
            const double proj = u.x * n.x + u.y * n.y + u.z * n.z;
            if (std::fabs(proj) > eps * eps)
                sign = proj;
        }
    if (sign < 0.0)
        u = Vec3 {-u.x, -u.y, -u.z};
    return u;
}

Progress& RacfProgress()
{
    static Progress progress;
    return progress;
}

int CalcRacf(SimReader* reader, AnalysisCondition* condition, ResultFile* correlation, ResultFile* spectrum)
{
    auto* c = static_cast<RcfCondition*>(condition->Get());
    auto* rcf = correlation->As<RcfWriter>();
    auto* rsd = spectrum->As<RsdWriter>();
    const TimeCorrelationHead& head = c->head;
    const TimeOrigins origins {head.lagCount, head.originInterval, head.originCount};
    Progress& progress = RacfProgress();
    progress.Start(static_cast<int>(origins.Total()));

    const std::vector<int> molecular = MolecularKinds(reader);
    std::vector<std::size_t> offsets(molecular.size() + 1, 0);
    int largest = 0;
    for (std::size_t g = 0; g < molecular.size(); ++g) {
        const auto k = std::size_t(molecular[g]);
        offsets[g + 1] = offsets[g] + std::size_t(reader->moleculesPerKind[k]);
        largest = std::max(largest, reader->atomsPerMolecule[k]);
    }
    const std::size_t items = offsets.back();
    std::vector<double> current, stored, f;
    std::vector<std::vector<double>> curves;
    try {
        current.assign(3 * items, 0.0);
        stored.assign(3 * items * std::size_t(head.originCount), 0.0);
        f.assign(3 * std::size_t(largest), 0.0);
        curves.assign(molecular.size(), std::vector<double>(std::size_t(head.lagCount), 0.0));
    } catch (const std::bad_alloc&) {
        return 4;
    }
    const std::vector<std::size_t> kindStart = KindStarts(reader);

    const int rc = ReadSampled(reader, head, progress, [&](std::int64_t count) {
        const Mat3 h = CellOf(reader);
        std::size_t item = 0;
        for (int k : molecular) {
            const auto uk = std::size_t(k);
            const int m = reader->atomsPerMolecule[uk];
            std::size_t atom = kindStart[uk];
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
        const int o = origins.OriginAt(count);
        if (o >= 0)
            std::copy(current.begin(), current.end(), stored.begin() + std::ptrdiff_t(3 * items * std::size_t(o)));
        origins.ForEachLag(count, [&](int origin, int lag) {
            const double* base = stored.data() + 3 * items * std::size_t(origin);
            for (std::size_t g = 0; g < molecular.size(); ++g) {
                const int n = static_cast<int>(offsets[g + 1] - offsets[g]);
                double r;
                if (c->order == 0)
                    RacfFirstOrder(n, base + 3 * offsets[g], current.data() + 3 * offsets[g], r);
                else
                    RacfSecondOrder(n, base + 3 * offsets[g], current.data() + 3 * offsets[g], r);
                curves[g][std::size_t(lag)] += r;
            }
        });
    });
    if (rc != 0)
        return rc;

    const double lagTime = double(head.samplingInterval) * reader->storageInterval * reader->timeStep;
    const int points = static_cast<int>(c->nuMax / c->deltaNu);
    for (std::size_t g = 0; g < curves.size(); ++g) {
        for (double& v : curves[g])
            v /= head.originCount;
        rcf->kinds[g] = curves[g];
        CosineTransform(rcf->kinds[g].data(), head.lagCount, lagTime, c->deltaNu, rsd->kinds[g].data(), points);
    }
    return 0;
}

} // namespace velt::analysis
