// Viscosity from the stress autocorrelation (Green–Kubo, integrated to its
// plateau) and elastic constants from strain fluctuations.
#include "analysis/AnalysisCondition.h"
#include "analysis/Correlations.h"
#include "analysis/Progress.h"
#include "analysis/ResultFile.h"
#include "analysis/SimReader.h"
#include "analysis/TimeOrigins.h"

#include "SampledFrames.h"
#include "VeltBS/GreenKubo.h"
#include "platform/NumericLocale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <new>
#include <utility>
#include <vector>

namespace velt::analysis {

// --- viscosity ---

void StressProduct(double a, double b, double c, double d, double e, double f, double& out)
{
    // The first three arguments belong to one time and the last three to the other, paired a with
    // d, b with e and c with f: (1, 2, 3) and (1, 1, 1) give 2.
    out = (a * d + b * e + c * f) / 3.0;
}

long double gammaStirling(double x)
{
    // Stirling's series is asymptotic: applied straight to 1/β it is 5 %
    // low at Γ(0.5). It is taken at x + n ≥ 10 instead, where it holds to
    // 1e-12, and brought back by Γ(x) = Γ(x + n) / (x (x + 1) … (x + n − 1)).
    long double X = x, divisor = 1.0L;
    // For x = 0.5 this takes ten steps to X = 10.5 and collects 0.5 · 1.5 · … · 9.5 in the
    // divisor. x must be positive, since at zero or a negative integer one factor is zero.
    for (; X < 10.0L; X += 1.0L)
        divisor *= X;
    const long double series = 1.0L + 1.0L / (12.0L * X) + 1.0L / (288.0L * X * X) - 139.0L / (51840.0L * X * X * X) -
        571.0L / (2488320.0L * X * X * X * X) + 163879.0L / (209018880.0L * X * X * X * X * X) +
        5246819.0L / (75246796800.0L * X * X * X * X * X * X) -
        534703531.0L / (902961561600.0L * X * X * X * X * X * X * X);
    return std::sqrt(6.28318530717958647692L) * std::exp(-X) * std::pow(X, X - 0.5L) * series / divisor;
}

namespace {

// The stretched exponential exp(−(t/τ)^β) closest to C/C(0) over the lags
// (a scan of β by `step` and of τ through each lag), kept beside the
// integral as a check of its shape: it follows a correlation of one decay
// and misses the slow tail of one with two. False when none fits.
bool FitStretchedExponential(const std::vector<double>& corr, double lagTime, double step, double& beta,
                             double& tau)
{
    const double c0 = corr.empty() ? 0.0 : corr[0];
    // Written as a negation so that a NaN is refused along with zero and negative values; an empty
    // correlation arrives here as 0.
    if (!(c0 > 0.0) || !std::isfinite(c0))
        return false;
    std::vector<double> norm(corr.size());
    for (std::size_t j = 0; j < corr.size(); ++j)
        norm[j] = corr[j] / c0;
    // The exponents tried run from `step` up to about 2: a step of 0.5 tries 0.5, 1, 1.5 and 2.
    // The step must be positive.
    const int steps = static_cast<int>(2.0 / step);
    double bestResidual = 32767.0, b = 0.0;
    bool found = false;
    for (int s = 0; s < steps; ++s) {
        b += step;
        // Lag 0 is left out because the normalised value there is 1 for every τ and so determines
        // none.
        for (std::size_t jp = 1; jp < norm.size(); ++jp) {
            // Solves exp(−(t/τ)^β) = norm[jp] for τ, so that the trial curve passes through this
            // lag's value. With β = 2, a value of e⁻⁴ at 10 fs gives τ = 10/√4 = 5 fs.
            const double t = double(jp) * lagTime / std::pow(-std::log(norm[jp]), 1.0 / b);
            // A normalised value of 1 gives an infinite τ, one of 0 gives zero and a negative one
            // NaN. The negated comparison also drops the NaN.
            if (!(t > 1e-7) || !std::isfinite(t))
                continue;
            // The misfit is taken over all lags, not just the one the curve was drawn through, so
            // the work grows with the square of the lag count for each exponent.
            double residual = 0.0;
            for (std::size_t j = 0; j < norm.size(); ++j) {
                const double e = norm[j] - std::exp(-std::pow(double(j) * lagTime / t, b));
                residual += e * e;
            }
            // The strict comparison keeps the first of equally good fits, the one with the smaller
            // exponent.
            if (residual < bestResidual) {
                bestResidual = residual;
                beta = b;
                tau = t;
                found = true;
            }
        }
    }
    return found;
}

// A number as a sentence gives it: three significant digits, never "nan".
std::string Figure(double v)
{
    return std::isfinite(v) ? platform::FormatC("%.3g", v) : std::string("no number");
}

// Puts the verdict of a failed integration into words for the user. The default branch words a
// missing plateau, so the function is meant for verdicts other than ok.
std::string ViscosityFailure(const base::ShearViscosity& v)
{
    using Verdict = base::ShearViscosity::Verdict;
    char text[600];
    switch (v.verdict) {
    case Verdict::tooFewSteps:
        std::snprintf(text, sizeof text,
                      "only %zu frames are read; the Green-Kubo integral needs at least %zu as time origins. "
                      "Read more frames (a larger lag or origin count).",
                      v.steps, base::ShearViscosity::kLeastSteps);
        break;
    case Verdict::noShearStress: std::snprintf(text, sizeof text, "the shear stress is zero in every frame read."); break;
    case Verdict::stepsTooFarApart:
        std::snprintf(text, sizeof text,
                      "the stress correlation dies within %.3g fs (its integral over C(0)), less than the %.4g fs "
                      "between two frames read: too far apart to follow it. Sample every frame of a trajectory "
                      "stored a few fs apart.",
                      v.correlationTime, v.spacing);
        break;
    default:
        std::snprintf(text, sizeof text,
                      "the Green-Kubo integral of the stress correlation does not settle early enough to show a "
                      "plateau: it must settle by a lag of %.4g ps (a thirty-second of the frames read, at most a "
                      "quarter of the lags) and stay so up to %.4g ps, the longest lag searched (a quarter of the "
                      "frames read, at most the lag count). Read more frames.",
                      v.latestSettling / 1000.0, v.longestLag / 1000.0);
        break;
    }
    return text;
}

} // namespace

// Collects stresses, temperature and volume of the sampled frames, has the Green-Kubo integral
// evaluated, and fills the writer. Returns 0, 4 when memory runs out, the frame loop's code, or
// ANALYSIS_FAILED after telling the progress object why.
int CalcViscosity(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* result)
{
    auto* c = static_cast<VscCondition*>(condition->Get());
    auto* writer = result->As<VscWriter>();
    const TimeCorrelationHead& head = c->head;
    const TimeOrigins origins = OriginsOf(head);
    progress.Start(static_cast<int>(origins.Total()));
    // The stresses used below sit at indices 18 to 20 of the step values, so shorter frames are
    // refused before anything is read from them.
    if (reader->valueCount < SimReader::kMaxStepValues) {
        progress.Fail(reader->path +
                      ": the frames carry no stress values; the "
                      "viscosity cannot be computed.");
        return ANALYSIS_FAILED;
    }

    // Every frame read is a time origin of the correlation that is integrated.
    std::array<std::vector<double>, 3> stress;
    std::vector<double> temperature, volume;
    try {
        // With room reserved for all sampled frames, the push_backs in the callback need not
        // allocate, and a lack of memory is caught here.
        const auto total = static_cast<std::size_t>(origins.Total());
        for (auto* v : {&stress[0], &stress[1], &stress[2], &temperature, &volume})
            v->reserve(total);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    const int rc = ReadSampledFrames(reader, head, progress, [&](std::int64_t) {
        for (std::size_t i = 0; i < 3; ++i)
            stress[i].push_back(reader->stepValues[18 + i]);
        temperature.push_back(reader->stepValues[0]);
        volume.push_back(reader->stepValues[2]);
    });
    if (rc != 0)
        return rc;

    // The time between two frames read, in fs, not between two integration steps. The integral
    // scales with it.
    const double lagTime = double(reader->storageInterval) * reader->timeStep * head.samplingInterval;
    const base::ShearViscosity v = base::GreenKuboShearViscosity(stress, temperature, volume, lagTime,
                                                                 static_cast<std::size_t>(head.lagCount));
    // The correlation is copied before the verdict is examined, so the curve is filled even when
    // no viscosity comes out. The shorter of the two lengths limits the copy.
    Curve& corr = writer->values;
    for (std::size_t j = 0; j < corr.size() && j < v.correlation.size(); ++j)
        corr[j] = v.correlation[j];
    if (v.verdict != base::ShearViscosity::Verdict::ok) {
        progress.Fail(c->path + ": no viscosity: " + ViscosityFailure(v));
        return ANALYSIS_FAILED;
    }
    // A plateau at or below zero is no viscosity: the noise of the
    // stresses outweighs their correlation over the frames read.
    if (!(v.viscosity > 0.0)) {
        progress.Fail(c->path + ": no viscosity: the Green-Kubo integral levels off at " + Figure(v.viscosity) +
                      " cP, not above zero: the stresses' noise outweighs their correlation over the frames read. "
                      "Read more frames.");
        return ANALYSIS_FAILED;
    }
    double beta = 0.0, tau = 0.0;
    // A fit that fails does not fail the analysis: the viscosity comes from the integral, and an
    // exponent and time of 0 mark the missing fit.
    if (!FitStretchedExponential(corr, lagTime, c->exponentStep, beta, tau))
        beta = tau = 0.0;
    std::string said = "viscosity " + Figure(v.viscosity) +
        (std::isfinite(v.error) ? " +/- " + Figure(v.error) : std::string()) + " cP";
    const double share = v.error / v.viscosity;
    // A share that is NaN or infinite fails this comparison too and counts as untrusted. An error
    // of 0.3 on a viscosity of 1.2 is a share of 0.25 and is worded as 25 %.
    if (!(share <= base::kTrustedErrorShare)) {
        writer->untrusted = std::string("not to be trusted: ") +
            (std::isfinite(share) ? "its standard error is " + Figure(100.0 * share) + " % of it"
                                  : "its standard error cannot be told") +
            "; run longer";
        said += ", " + writer->untrusted;
    } else if (v.shortForWindow) {
        writer->untrusted = "not to be trusted: its plateau ends at " + Figure(v.windowEnd / 1000.0) +
            " ps, more than 1/" + std::to_string(base::ShearViscosity::kRunPerWindowEnd) +
            " of the frames read, so that a slower tail could hide in their noise; run longer";
        said += ", " + writer->untrusted;
    }
    progress.Say(said + ".");
    // These fields are set only after the checks above have passed; the failing returns leave them
    // untouched.
    writer->viscosity = v.viscosity;
    writer->error = v.error;
    writer->exponent = beta;
    writer->time = tau;
    writer->windowStart = v.windowStart;
    writer->windowEnd = v.windowEnd;
    writer->halves = v.halves;
    return 0;
}

// --- elastic constants ---

bool InvertSymmetric6(const double m[6][6], double b[6][6])
{
    // Gauss-Jordan elimination on a copy, so m stays unchanged. The row operations that turn a
    // into the identity turn b from the identity into the inverse.
    double a[6][6];
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            a[i][j] = m[i][j];
            b[i][j] = i == j ? 1.0 : 0.0;
        }
    bool regular = true;
    for (int i = 0; i < 6; ++i) {
        // Brings the largest remaining entry of the column to the diagonal, which limits rounding
        // errors and avoids a zero pivot as long as another row offers something better.
        int best = i;
        for (int r = i + 1; r < 6; ++r)
            if (std::fabs(a[r][i]) > std::fabs(a[best][i]))
                best = r;
        if (best != i)
            for (int k = 0; k < 6; ++k) {
                std::swap(a[i][k], a[best][k]);
                std::swap(b[i][k], b[best][k]);
            }
        const double p = a[i][i];
        // The elimination goes on after a zero pivot and fills b with infinities or NaN, so
        // callers must look at the result flag or at the finiteness of the values.
        if (p == 0.0)
            regular = false;
        for (int k = 0; k < 6; ++k) {
            a[i][k] /= p;
            b[i][k] /= p;
        }
        for (int r = 0; r < 6; ++r) {
            if (r == i)
                continue;
            // The factor has to be saved first, because the loop below overwrites a[r][i] itself
            // when k reaches i.
            const double t = a[r][i];
            for (int k = 0; k < 6; ++k) {
                a[r][k] -= t * a[i][k];
                b[r][k] -= t * b[i][k];
            }
        }
    }
    return regular;
}

// Averages the entries of b that a symmetry makes equal, up to sign, and writes the pattern to c.
// Entries the symmetry does not set stay zero. An unknown code returns false and leaves c
// untouched.
bool ApplySymmetry(int code, const double b[6][6], double c[6][6])
{
    // Counts from 1, so that the index pairs below read like the usual C11 to C66. Row and column
    // 0 of C are unused, and the last loop shifts back.
    auto B = [&](int i, int j) { return b[i - 1][j - 1]; };
    double C[7][7] = {};
    auto set = [&](int i, int j, double v) { C[i][j] = v; };
    auto mean2 = [&](int i, int j) { return (B(i, j) + B(j, i)) / 2.0; };
    auto common7 = [&]() { // the shared entries of codes 3, 5, 6 and 7
        set(1, 1, (B(1, 1) + B(2, 2)) / 2.0);
        set(2, 2, C[1][1]);
        set(1, 2, mean2(1, 2));
        set(2, 1, C[1][2]);
        const double v13 = (B(1, 3) + B(2, 3) + B(3, 1) + B(3, 2)) / 4.0;
        set(1, 3, v13);
        set(2, 3, v13);
        set(3, 1, v13);
        set(3, 2, v13);
        set(3, 3, B(3, 3));
        set(4, 4, (B(4, 4) + B(5, 5)) / 2.0);
        set(5, 5, C[4][4]);
    };
    switch (code) {
    case 0:
        for (int i = 1; i <= 6; ++i)
            for (int j = 1; j <= 6; ++j)
                set(i, j, B(i, j));
        break;
    // Both codes keep the diagonal and the symmetrised 12, 13 and 23 entries; code 1 also keeps
    // 16, 26, 36 and 45.
    case 1:
    case 2:
        for (int i = 1; i <= 6; ++i)
            set(i, i, B(i, i));
        for (auto [i, j] : {std::pair {1, 2}, {1, 3}, {2, 3}}) {
            set(i, j, mean2(i, j));
            set(j, i, C[i][j]);
        }
        if (code == 1)
            for (auto [i, j] : {std::pair {1, 6}, {2, 6}, {3, 6}, {4, 5}}) {
                set(i, j, mean2(i, j));
                set(j, i, C[i][j]);
            }
        break;
    case 3: {
        // common7 must run first, but the 66 entry is not independent here: it is (C11 − C12)/2
        // with both terms averaged. Entries of 100 and 40 give (100 − 40 − 40 + 100)/4 = 30.
        common7();
        set(6, 6, (B(1, 1) - B(1, 2) - B(2, 1) + B(2, 2)) / 4.0);
        // The 14 and 56 entries are equal and 24 is their negative, so 24 and 42 enter with a
        // minus sign and six values are averaged into one constant.
        const double a = (B(1, 4) - B(2, 4) + B(4, 1) - B(4, 2) + B(5, 6) + B(6, 5)) / 6.0;
        for (auto [i, j] : {std::pair {1, 4}, {4, 1}, {5, 6}, {6, 5}})
            set(i, j, a);
        set(2, 4, -a);
        set(4, 2, -a);
        // The same for the second constant: 15 carries it, while 25 and 46 carry its negative.
        const double bb = (B(1, 5) - B(2, 5) - B(4, 6) + B(5, 1) - B(5, 2) - B(6, 4)) / 6.0;
        set(1, 5, bb);
        set(5, 1, bb);
        for (auto [i, j] : {std::pair {2, 5}, {5, 2}, {4, 6}, {6, 4}})
            set(i, j, -bb);
        break;
    }
    case 5:
    case 6:
        // The 66 entry stays independent in these two codes. Code 5 adds a 16 entry with its
        // negative at 26.
        common7();
        set(6, 6, B(6, 6));
        if (code == 5) {
            const double v = (B(1, 6) - B(2, 6) + B(6, 1) - B(6, 2)) / 4.0;
            set(1, 6, v);
            set(6, 1, v);
            set(2, 6, -v);
            set(6, 2, -v);
        }
        break;
    case 7:
        common7();
        set(6, 6, (B(1, 1) - B(1, 2) - B(2, 1) + B(2, 2)) / 4.0);
        break;
    case 8:
    // Both codes leave one diagonal and one off-diagonal value for the first three rows. Code 8
    // averages the shear entries as a third constant; code 9 derives it as in an isotropic body,
    // so 100 and 40 give 30.
    case 9: {
        const double a = (B(1, 1) + B(2, 2) + B(3, 3)) / 3.0;
        const double off = code == 8 ? (B(1, 2) + B(1, 3) + B(2, 3)) / 3.0
                                     : (B(1, 2) + B(1, 3) + B(2, 1) + B(2, 3) + B(3, 1) + B(3, 2)) / 6.0;
        const double shear = code == 8 ? (B(4, 4) + B(5, 5) + B(6, 6)) / 3.0 : (a - off) / 2.0;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                set(i, j, i == j ? a : off);
        for (int i = 4; i <= 6; ++i)
            set(i, i, shear);
        break;
    }
    default: return false;
    }
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            c[i][j] = C[i + 1][j + 1];
    return true;
}

// Computes the strain ½ h0⁻ᵀ(hᵀh − h0ᵀh0)h0⁻¹ of cell h against the reference h0, which must be
// invertible. Only the products hᵀh enter, so a mere rotation of the cell gives no strain. An edge
// stretched from 10 to 10.1 gives (102.01 − 100)/2/100 = 0.01005.
void VoigtStrain(const Mat3& h0, const Mat3& h, double e[6])
{
    Mat3 h0t, g0, ht, g, s, inv, invT, tmp, eps;
    h0.Transpose(h0t).Multiply(g0, h0);
    h.Transpose(ht).Multiply(g, h);
    g.Subtract(s, g0);
    Scale(s, 0.5, s);
    h0.Inverse(inv);
    inv.Transpose(invT);
    invT.Multiply(tmp, s).Multiply(eps, inv);
    e[0] = eps.At(0, 0);
    e[1] = eps.At(1, 1);
    e[2] = eps.At(2, 2);
    // The shear components are doubled and ordered yz, zx, xy, as Voigt notation has them.
    // ApplySymmetry relies on this order for rows 4 to 6.
    e[3] = 2.0 * eps.At(1, 2);
    e[4] = 2.0 * eps.At(2, 0);
    e[5] = 2.0 * eps.At(0, 1);
}

// Adds one frame to the running sums. Only the products with j ≥ i are kept, and ConstantsOf
// mirrors them.
void StrainSums::Add(const double strain[6], double kelvin)
{
    steps += 1.0;
    temperature += kelvin;
    for (int i = 0; i < 6; ++i) {
        e[i] += strain[i];
        for (int j = i; j < 6; ++j)
            ee[i][j] += strain[i] * strain[j];
    }
}

namespace {

// The sums are plain totals, so frames can be taken out again by subtracting. That lets the error
// estimate drop a block without summing the other frames anew.
void AddSums(StrainSums& to, const StrainSums& o, double sign)
{
    to.steps += sign * o.steps;
    to.temperature += sign * o.temperature;
    for (int i = 0; i < 6; ++i) {
        to.e[i] += sign * o.e[i];
        for (int j = i; j < 6; ++j)
            to.ee[i][j] += sign * o.ee[i][j];
    }
}

} // namespace

StrainSums& StrainSums::operator+=(const StrainSums& o)
{
    AddSums(*this, o, 1.0);
    return *this;
}

StrainSums& StrainSums::operator-=(const StrainSums& o)
{
    AddSums(*this, o, -1.0);
    return *this;
}

// Inverts the strain covariance, scaled by the volume over the mean temperature, and applies the
// symmetry. Halving all covariances doubles the constants. The return value tells only whether the
// code is known; whether the matrix could be inverted is told by `regular`.
bool ConstantsOf(const StrainSums& s, double v0, int code, double c[6][6], bool& regular)
{
    const double n = s.steps;
    const double f = v0 / 0.01380662 / (s.temperature / n);
    double m[6][6], b[6][6];
    // Mean of the product less the product of the means: strains of 0.01 and 0.03 give 0.0005 −
    // 0.0004 = 0.0001. A single frame gives zero throughout, which cannot be inverted.
    for (int i = 0; i < 6; ++i)
        for (int j = i; j < 6; ++j)
            m[i][j] = m[j][i] = f * (s.ee[i][j] / n - (s.e[i] / n) * (s.e[j] / n));
    regular = InvertSymmetric6(m, b);
    return ApplySymmetry(code, b, c);
}

// Computes the constants from all frames and, from blocks of them, a standard error for each
// entry. If the two series differ in length, the surplus is ignored.
ElasticConstants ElasticConstantsWithErrors(const std::vector<std::array<double, 6>>& strain,
                                            const std::vector<double>& temperature, double v0, int code)
{
    ElasticConstants out;
    const std::size_t n = std::min(strain.size(), temperature.size());
    out.steps = n;
    // A matrix of zeros serves only to ask whether the code is known. This comes before the length
    // check, so an unknown code is reported even for a short run.
    const double probe[6][6] = {};
    double unused[6][6];
    if (!ApplySymmetry(code, probe, unused)) {
        out.verdict = ElasticConstants::Verdict::noSymmetryRule;
        return out;
    }
    if (n < ElasticConstants::kLeastSteps)
        return out;
    constexpr std::size_t blocks = ElasticConstants::kBlocks;
    std::array<StrainSums, blocks> block;
    StrainSums all;
    for (std::size_t b = 0; b < blocks; ++b) {
        // The integer bounds put each frame in exactly one block, with sizes differing by at most
        // one: 10 frames in 4 blocks would be cut at 2, 5 and 7.
        for (std::size_t k = n * b / blocks; k < n * (b + 1) / blocks; ++k)
            block[b].Add(strain[k].data(), temperature[k]);
        all += block[b];
    }
    bool finite = true;
    ConstantsOf(all, v0, code, out.value, finite);
    // Leave-one-block-out estimates: their spread, times (B − 1)/√B, is
    // the standard error also of a value that is not a plain mean.
    std::array<std::array<std::array<double, 6>, 6>, blocks> partial;
    for (std::size_t b = 0; b < blocks; ++b) {
        StrainSums rest = all;
        rest -= block[b];
        double c[6][6];
        bool regular = true;
        ConstantsOf(rest, v0, code, c, regular);
        // One leave-out estimate that cannot be inverted is enough to withhold the ok verdict,
        // since the error would rest on it.
        finite = finite && regular;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j)
                partial[b][std::size_t(i)][std::size_t(j)] = c[i][j];
    }
    // The halves are built from whole blocks, the second as the rest of the total, so no frame is
    // read again.
    StrainSums first;
    for (std::size_t b = 0; b < blocks / 2; ++b)
        first += block[b];
    StrainSums second = all;
    second -= first;
    bool halvesRegular = true, secondRegular = true;
    ConstantsOf(first, v0, code, out.halves[0], halvesRegular);
    ConstantsOf(second, v0, code, out.halves[1], secondRegular);
    halvesRegular = halvesRegular && secondRegular;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            double mean = 0.0, spread = 0.0;
            for (const auto& p : partial)
                mean += p[std::size_t(i)][std::size_t(j)] / double(blocks);
            for (const auto& p : partial)
                spread += (p[std::size_t(i)][std::size_t(j)] - mean) * (p[std::size_t(i)][std::size_t(j)] - mean);
            // For two blocks with estimates 1 and 3 the squared deviations sum to 2, and √(½ · 2)
            // = 1.
            out.error[i][j] = std::sqrt(double(blocks - 1) / double(blocks) * spread);
            // Half the gap between the halves is a lower bound for the error: 100 and 110 give at
            // least 5. It catches a drift slower than a block, which the block spread can
            // understate. Halves that cannot be inverted are passed over here.
            const double apart = std::fabs(out.halves[0][i][j] - out.halves[1][i][j]) / 2.0;
            if (halvesRegular && std::isfinite(apart))
                out.error[i][j] = std::max(out.error[i][j], apart);
            finite = finite && std::isfinite(out.value[i][j]) && std::isfinite(out.error[i][j]);
        }
    // Distinguishes the two ways of failing: if at least one strain component varies, the
    // components are merely dependent; if none does, the cell stayed constant.
    bool changes = false;
    for (int i = 0; i < 6; ++i)
        changes = changes || all.ee[i][i] / all.steps - (all.e[i] / all.steps) * (all.e[i] / all.steps) > 0.0;
    out.verdict = finite    ? ElasticConstants::Verdict::ok
                  : changes ? ElasticConstants::Verdict::singular
                            : ElasticConstants::Verdict::constantCell;
    return out;
}

// Words one constant, or the reason why there is none, as a title. i and j count from 0, so (0, 1)
// is C12.
std::string ElasticTitle(const ElasticConstants& c, int i, int j, int code)
{
    using Verdict = ElasticConstants::Verdict;
    std::string title = platform::FormatC("C%d%d", i + 1, j + 1);
    switch (c.verdict) {
    case Verdict::tooFewSteps:
        return title + platform::FormatC(" not available: only %zu frames are read; its error needs at least %zu. "
                                         "Read more frames.",
                                         c.steps, ElasticConstants::kLeastSteps);
    case Verdict::noSymmetryRule:
        return title + platform::FormatC(" not available: the evaluation selector %d names no symmetry.", code);
    case Verdict::constantCell:
        return title + " not available: the cell does not change over the frames read. Its strain fluctuations "
                       "need a run whose cell may change in size and shape (NPT or NPH with a free cell).";
    case Verdict::singular:
        return title + " not available: the cell's strains do not vary independently over the frames read "
                       "(their covariance cannot be inverted).";
    case Verdict::ok: break;
    }
    const double value = c.value[i][j], error = c.error[i][j];
    title += " = " + platform::FormatC("%.4g", value) + " +/- " + platform::FormatC("%.2g", error) + " GPa (halves " +
        platform::FormatC("%.4g", c.halves[0][i][j]) + " and " + platform::FormatC("%.4g", c.halves[1][i][j]) + ")";
    // The threshold is multiplied by the value instead of dividing by it, so a value of zero is
    // handled too. An entry the symmetry sets to zero has zero error as well and gets no warning.
    if (error > ElasticConstants::kTrustedErrorShare * std::fabs(value))
        title += value == 0.0 ? ", not to be trusted: its standard error cannot be told as a share of it; run longer"
                              : ", not to be trusted: its standard error is " +
                                    platform::FormatC("%.3g", 100.0 * error / std::fabs(value)) +
                                    " % of it; run longer";
    return title;
}

// Follows the cell's strain against the reader's reference cell, records the constants as they
// converge with the number of frames, and puts the final values with their errors into the titles.
int CalcElasticity(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* result)
{
    auto* c = static_cast<SffCondition*>(condition->Get());
    auto* writer = result->As<SffWriter>();
    // Both ends count: frames 11 to 20 are 10.
    const int total = c->lastFrame - c->firstFrame + 1;
    progress.Start(total);
    Mat3 h0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            h0.At(i, j) = reader->h0[i][j];
    const double v0 = static_cast<double>(h0.Determinant());

    // Frames before the first one wanted are read and dropped, which counts on the reader standing
    // at the start of the trajectory.
    for (int f = 1; f < c->firstFrame; ++f)
        if (const int rc = reader->ReadStep())
            return rc;
    StrainSums sums;
    // The running sums serve the convergence curves; the single strains are kept as well because
    // the error estimate cuts them into blocks afterwards.
    std::vector<std::array<double, 6>> strains;
    std::vector<double> temperatures;
    try {
        strains.reserve(std::size_t(total));
        temperatures.reserve(std::size_t(total));
    } catch (const std::bad_alloc&) {
        return 4;
    }
    std::size_t point = 0;
    const std::size_t points = std::size_t(writer->Points());
    for (int p = 0; p < total; ++p) {
        // Polled before each frame, so a request to stop ends the loop with 5 before another step
        // is read.
        if (progress.Poll())
            return 5;
        if (const int rc = reader->ReadStep())
            return rc;
        Mat3 h;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                h.At(i, j) = reader->h[i][j];
        std::array<double, 6> e;
        VoigtStrain(h0, h, e.data());
        sums.Add(e.data(), reader->stepValues[0]);
        strains.push_back(e);
        temperatures.push_back(reader->stepValues[0]);
        progress.SetCount(p + 1);
        // The first point comes after leadIn frames, then one every outputInterval: 100 and 10
        // give points after 100, 110, 120 frames. The last test keeps the index within the
        // writer's arrays.
        if (p < c->leadIn - 1 || (p - c->leadIn + 1) % c->outputInterval != 0 || point >= points)
            continue;
        double out[6][6];
        bool regular = true;
        // Each point uses all frames up to this one, not a window, so the curve shows how the
        // constants settle.
        if (ConstantsOf(sums, v0, c->selector, out, regular))
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j)
                    writer->c[i][j][point] = out[i][j];
        ++point;
    }
    const ElasticConstants whole = ElasticConstantsWithErrors(strains, temperatures, v0, c->selector);
    // Only the titles with j ≥ i are written. A verdict other than ok does not change the return
    // value: the title carries the reason.
    for (int i = 0; i < 6; ++i)
        for (int j = i; j < 6; ++j)
            writer->title[i][j] = ElasticTitle(whole, i, j, c->selector);
    return 0;
}

} // namespace velt::analysis
