#include "VeltForcefield/PropertyEvaluation.h"

#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/FitError.h"
#include "VeltForcefield/TrajectoryReader.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>

namespace velt::ff {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kGramsPerAmu = 1.6605778811026236e-24;
constexpr double kCubicCmPerCubicAngstrom = 1e-24;
// 3·ε0·k_B in e²·Å²/(K·Å³): F = ⟨T⟩·this·⟨V⟩.
constexpr double kDielectricFactor = 1.42866716727e-06;
// k_B = 1.3806503e-23 J/K; with 0.1 the Green-Kubo integral in GPa²·Å³·fs/K
// comes out in cP.
constexpr double kBoltzmannMantissa = 1.3806503;
// ⟨δV²⟩/(⟨T⟩⟨V⟩) in Å³/K over k_B, in GPa⁻¹: 1e-30 m³/Å³ · 1e9 Pa/GPa / k_B.
constexpr double kCompressibilityUnit = 1e-21 / (kBoltzmannMantissa * 1e-23);
constexpr double kViscosityUnit = 0.1;
constexpr int kTrajectoryTailKind = 7;
constexpr int kItemTimeStep = 7102, kItemFirstOutput = 7103, kItemInterval = 7104, kItemDielectric = 7117;

std::string WithoutTrailingPadding(std::string s)
{
    const std::size_t end = s.find_last_not_of(std::string(" \0", 2));
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

struct Vec3 {
    float x, y, z;
};

Vec3 Cartesian(const float h[3][3], float sx, float sy, float sz)
{
    return {h[0][0] * sx + h[0][1] * sy + h[0][2] * sz, h[1][0] * sx + h[1][1] * sy + h[1][2] * sz,
            h[2][0] * sx + h[2][1] * sy + h[2][2] * sz};
}

// Regression sums of a kind's mean-square displacement against the frame
// number. After a long equilibration the frame numbers are large and Σx²
// exceeds the slope's denominator Σx² − (Σx)²/n by many orders: the sums
// are kept in double precision.
struct MsdSums {
    double sx = 0.0, sy = 0.0, sxy = 0.0, sxx = 0.0;
};

// The Green-Kubo integral needs the stress correlation followed from its
// start to its decay: its first lag must keep at least this share of C(0),
// and some lag within the window must fall to 1/e.
constexpr double kResolvedFirstLag = 0.5;
constexpr int kLeastLags = 2;

// Green-Kubo viscosity from the per-frame series of the last half of the
// run: the shear-stress autocorrelation fitted by exp(−(t/τ)^β) and
// integrated analytically. Says in `c` whether the stored steps can give it.
double Viscosity(const std::vector<float>& temperature, const std::vector<float>& volume,
                 const std::array<std::vector<double>, 3>& shear, double dt, int interval, ComputedProperties& c)
{
    const int n = static_cast<int>(temperature.size());
    const int nc = static_cast<int>(0.25 * n);
    c.storedStepSpacing = dt * interval;
    c.correlationWindow = (nc - 1) * c.storedStepSpacing;
    if (nc < kLeastLags)
        c.viscosityVerdict = Unavailable::tooFewFrames;
    if (nc < 1)
        return kNaN;
    const int start = n - 2 * nc;
    double tv = 0.0, vv = 0.0;
    for (int t = start; t < n; ++t) {
        tv += temperature[static_cast<std::size_t>(t)];
        vv += volume[static_cast<std::size_t>(t)];
    }
    std::vector<double> g(static_cast<std::size_t>(nc));
    for (int lag = 0; lag < nc; ++lag) {
        double c = 0.0;
        for (const auto& p : shear)
            for (int t = start; t < n - nc; ++t)
                c += p[static_cast<std::size_t>(t)] * p[static_cast<std::size_t>(t + lag)];
        g[static_cast<std::size_t>(lag)] = c / 3.0 / nc;
    }
    const double g0 = g[0];
    for (double& v : g)
        v /= g0;
    if (c.viscosityVerdict == Unavailable::none) {
        c.shearCorrelationFirstLag = g[1];
        if (!(g0 > 0.0))
            c.viscosityVerdict = Unavailable::noShearStress;
        else if (!(g[1] >= kResolvedFirstLag))
            c.viscosityVerdict = Unavailable::stressUnresolved;
        else if (std::none_of(g.begin() + 1, g.end(), [](double v) { return v <= std::exp(-1.0); }))
            c.viscosityVerdict = Unavailable::stressNotDecayed;
    }

    const double step = dt * interval; // fs per lag
    double bestTau = 1.0, bestBeta = 1.0, bestError = kInfinity;
    double beta = 0.0;
    for (int b = 0; b < 20; ++b) {
        beta += 0.1;
        for (int i = 1; i < nc; ++i) {
            const double tau = i * step / std::pow(-std::log(g[static_cast<std::size_t>(i)]), 1.0 / beta);
            if (!(tau > 0.01 * dt))
                continue;
            double error = 0.0;
            for (int j = 0; j < nc; ++j) {
                const double d = g[static_cast<std::size_t>(j)] - std::exp(-std::pow(j * step / tau, beta));
                error += d * d;
            }
            if (error < bestError) {
                bestError = error;
                bestTau = tau;
                bestBeta = beta;
            }
        }
    }
    return g0 * (bestTau / bestBeta) * gammaStirling(1.0 / bestBeta) * (vv / tv) / kBoltzmannMantissa *
           kViscosityUnit;
}

bool Unusable(double v)
{
    return !std::isfinite(v);
}

} // namespace

double gammaStirling(double x)
{
    // Stirling's series is asymptotic: applied straight to 1/β it is 5 %
    // low at Γ(0.5). It is taken at x + n ≥ 10 instead, where it holds to
    // 1e-12, and brought back by Γ(x) = Γ(x + n) / (x (x + 1) … (x + n − 1)).
    double divisor = 1.0;
    for (; x < 10.0; x += 1.0)
        divisor *= x;
    const double series = 1.0 + 1.0 / (12.0 * x) + 1.0 / (288.0 * std::pow(x, 2)) -
                          139.0 / (51840.0 * std::pow(x, 3)) - 571.0 / (2488320.0 * std::pow(x, 4)) +
                          163879.0 / (209018880.0 * std::pow(x, 5)) + 5246819.0 / (75246796800.0 * std::pow(x, 6)) -
                          534703531.0 / (902961561600.0 * std::pow(x, 7));
    return std::sqrt(6.283185307179586) * std::exp(-x) * std::pow(x, x - 0.5) * series / divisor;
}

double ComputedProperties::ChosenSelfDiffusion() const
{
    if (kindIndex < 0 || static_cast<std::size_t>(kindIndex) >= selfDiffusion.size())
        return kNaN;
    return selfDiffusion[static_cast<std::size_t>(kindIndex)];
}

EvaluationInputs EvaluationInputsOf(const doc::CZepDoc& constDoc)
{
    // ExchangeItem reads with get = TRUE; it is not const only because it
    // also writes.
    auto& doc = const_cast<doc::CZepDoc&>(constDoc);
    EvaluationInputs in;
    in.simPath = std::string(doc.GetZeputFolder().str()) + "/" + doc.GetZeputName().str() +
                 db::KesEnv::GetTail(kTrajectoryTailKind).str();
    int iv = 0;
    double dv = 0.0;
    doc.ExchangeItem(kItemTimeStep, &iv, &dv, nullptr, TRUE);
    in.timeStep = dv;
    doc.ExchangeItem(kItemFirstOutput, &iv, &dv, nullptr, TRUE);
    in.firstStep = iv;
    doc.ExchangeItem(kItemInterval, &iv, &dv, nullptr, TRUE);
    in.interval = iv;
    doc.ExchangeItem(kItemDielectric, &iv, &dv, nullptr, TRUE);
    in.dielectricFormulaOne = iv == 1;
    for (int t = 0; const doc::MolTypeRec* type = doc.GetMolType(t); ++t)
        for (int a = 0; a < type->atoms; ++a)
            if (const doc::MolTypeAtom* atom = doc::CZepDoc::GetAtomOf(type, a))
                in.charges.push_back(atom->charge);
    return in;
}

ComputedProperties EvaluateProperties(const EvaluationInputs& in, const PropertyRequest& request)
{
    const PropertySwitches& on = request.on;
    if (in.interval <= 0)
        throw PropertyEvaluationError(in.simPath + ": the output interval " + std::to_string(in.interval) +
                                      " is not positive.");
    TrajectoryReader r(in.simPath);
    if (!r.Open())
        throw PropertyEvaluationError(in.simPath + ": the trajectory cannot be opened.");
    try {
        r.ReadHeader();
    } catch (const std::runtime_error& e) {
        throw PropertyEvaluationError(e.what());
    }

    const std::int64_t nSkip = in.firstStep / in.interval;
    const std::int64_t frames = (std::int64_t(r.stepInfo[1]) - in.firstStep) / in.interval;
    if (frames < 1)
        throw PropertyEvaluationError(in.simPath + ": the run of " + std::to_string(r.stepInfo[1]) +
                                      " steps stores no frame from step " + std::to_string(in.firstStep) + ".");

    // Nothing is sized by the promised count before the file can hold it.
    if (r.FramesLeftAtMost() < frames)
        throw PropertyEvaluationError(in.simPath + ": the trajectory holds at most " +
                                      std::to_string(r.FramesLeftAtMost()) + " frames; the evaluation needs " +
                                      std::to_string(frames) + ".");

    ComputedProperties c;
    const auto kinds = static_cast<std::size_t>(r.nKinds);
    c.kindCount = r.nKinds;
    c.selfDiffusion.assign(kinds, 0.0);
    const std::string wanted = WithoutTrailingPadding(request.kindName);
    for (std::size_t k = 0; k < kinds && !request.allKinds; ++k)
        if (WithoutTrailingPadding(r.kindNames[k]) == wanted) {
            c.kindIndex = static_cast<int>(k);
            break;
        }

    // Molecule masses, and where each kind's atoms and per-molecule values start.
    std::vector<double> molMass(kinds, 0.0);
    std::vector<std::size_t> firstAtom(kinds), firstValue(kinds);
    double totalMass = 0.0;
    std::size_t atom = 0, value = 0;
    for (std::size_t k = 0; k < kinds; ++k) {
        firstAtom[k] = atom;
        firstValue[k] = value;
        const auto per = static_cast<std::size_t>(r.molAtoms[k]);
        for (std::size_t j = 0; j < per; ++j)
            molMass[k] += r.atomMass[value + j];
        totalMass += r.molCount[k] * molMass[k];
        atom += static_cast<std::size_t>(r.molCount[k]) * per;
        value += per;
    }
    if (on.dielectric && in.charges.size() < value)
        throw PropertyEvaluationError(in.simPath + ": the trajectory's molecules hold " + std::to_string(value) +
                                      " atoms, the MD input's molecule types " + std::to_string(in.charges.size()) +
                                      ".");

    std::vector<char> diffuse(kinds, 0);
    if (on.selfDiffusion)
        for (std::size_t k = 0; k < kinds; ++k)
            diffuse[k] = request.allKinds || static_cast<int>(k) == c.kindIndex;
    std::vector<MsdSums> msd(kinds);

    // Starting Cartesian positions, needed by the displacements.
    std::vector<Vec3> start;
    if (on.selfDiffusion) {
        start.resize(r.x0.size());
        for (std::size_t i = 0; i < start.size(); ++i)
            start[i] = Cartesian(r.cell0, r.x0[i], r.y0[i], r.z0[i]);
    }

    double sumT = 0.0, sumV = 0.0;
    // Volume fluctuations, taken about the first frame's volume so that the
    // variance does not drown in the square of the volume.
    double firstV = 0.0, sumDV = 0.0, sumDVV = 0.0;
    double minV = kInfinity, maxV = -kInfinity;
    std::array<double, 6> sumCell {};
    float sumDipole2 = 0.0f;
    std::vector<float> seriesT, seriesV;
    std::array<std::vector<double>, 3> shear;
    const auto n = static_cast<std::size_t>(frames);
    if (on.viscosity) {
        seriesT.reserve(n);
        seriesV.reserve(n);
        for (auto& s : shear)
            s.reserve(n);
    }

    for (std::int64_t f = 0; f < frames; ++f) {
        try {
            r.ReadNextFrame();
        } catch (const std::runtime_error& e) {
            throw PropertyEvaluationError(std::string(e.what()) + " The evaluation needs " + std::to_string(frames) +
                                          " frames.");
        }
        if (r.frameAtoms != r.nAtoms)
            throw PropertyEvaluationError(in.simPath + ": frame " + std::to_string(f + 1) + " holds " +
                                          std::to_string(r.frameAtoms) + " atoms, the header " +
                                          std::to_string(r.nAtoms) + ".");
        const double T = r.thermo[0], V = r.thermo[2];
        sumT += T;
        sumV += V;
        minV = std::min(minV, V);
        maxV = std::max(maxV, V);
        if (on.cell)
            for (int i = 0; i < 6; ++i)
                sumCell[static_cast<std::size_t>(i)] += r.thermo[static_cast<std::size_t>(6 + i)];
        if (on.viscosity) {
            seriesT.push_back(r.thermo[0]);
            seriesV.push_back(r.thermo[2]);
            for (int i = 0; i < 3; ++i)
                shear[static_cast<std::size_t>(i)].push_back(r.thermo[static_cast<std::size_t>(18 + i)]);
        }
        if (on.compressibility) {
            if (f == 0)
                firstV = V;
            sumDV += V - firstV;
            sumDVV += (V - firstV) * (V - firstV);
        }
        if (on.selfDiffusion) {
            const auto xf = static_cast<double>(f + nSkip);
            for (std::size_t k = 0; k < kinds; ++k) {
                if (!diffuse[k])
                    continue;
                const auto per = static_cast<std::size_t>(r.molAtoms[k]);
                float sumD = 0.0f;
                for (std::int32_t m = 0; m < r.molCount[k]; ++m) {
                    const std::size_t base = firstAtom[k] + static_cast<std::size_t>(m) * per;
                    float d = 0.0f;
                    for (std::size_t j = 0; j < per; ++j) {
                        const std::size_t i = base + j;
                        const Vec3 p = Cartesian(r.cell, r.x[i], r.y[i], r.z[i]);
                        const float dx = p.x - start[i].x, dy = p.y - start[i].y, dz = p.z - start[i].z;
                        d += r.atomMass[firstValue[k] + j] * (dx * dx + dy * dy + dz * dz);
                    }
                    sumD += d / static_cast<float>(molMass[k]);
                }
                const double y = sumD / static_cast<float>(r.molCount[k]);
                MsdSums& s = msd[k];
                s.sx += xf;
                s.sy += y;
                s.sxy += xf * y;
                s.sxx += xf * xf;
            }
        }
        if (on.dielectric) {
            Vec3 dipole {0.0f, 0.0f, 0.0f};
            for (std::size_t k = 0; k < kinds; ++k) {
                const auto per = static_cast<std::size_t>(r.molAtoms[k]);
                for (std::int32_t m = 0; m < r.molCount[k]; ++m)
                    for (std::size_t j = 0; j < per; ++j) {
                        const std::size_t i = firstAtom[k] + static_cast<std::size_t>(m) * per + j;
                        const auto q = static_cast<float>(in.charges[firstValue[k] + j]);
                        const Vec3 p = Cartesian(r.cell, r.x[i], r.y[i], r.z[i]);
                        dipole.x += q * p.x;
                        dipole.y += q * p.y;
                        dipole.z += q * p.z;
                    }
            }
            sumDipole2 += dipole.x * dipole.x + dipole.y * dipole.y + dipole.z * dipole.z;
        }
    }
    r.Close();

    const auto nd = static_cast<double>(frames);
    const double meanT = sumT / nd, meanV = sumV / nd;
    if (on.compressibility) {
        // κ_T = ⟨δV²⟩ / (k_B T ⟨V⟩), the volume fluctuations of a
        // constant-pressure run. (The slope of V against the instantaneous
        // pressure is k_B T / (⟨V⟩ ⟨δP²⟩) in that ensemble: the inverse of
        // a high-frequency modulus, several times too small for a liquid.)
        const double meanDV = sumDV / nd;
        const double varV = std::max(0.0, sumDVV / nd - meanDV * meanDV);
        c.compressibility = varV / (meanT * meanV) * kCompressibilityUnit;
        // Volumes are stored in single precision: a spread within its
        // rounding is a cell that never changed.
        if (maxV - minV <= 1e-6 * std::fabs(maxV))
            c.compressibilityVerdict = Unavailable::constantVolume;
    }
    if (on.density)
        c.density = totalMass * kGramsPerAmu / (meanV * kCubicCmPerCubicAngstrom);
    if (on.cell)
        for (std::size_t i = 0; i < 6; ++i)
            c.cell[i] = sumCell[i] / nd;
    if (on.selfDiffusion)
        for (std::size_t k = 0; k < kinds; ++k) {
            if (!diffuse[k])
                continue;
            const MsdSums& s = msd[k];
            const double slope = (s.sxy - s.sx * s.sy / nd) / (s.sxx - s.sx * s.sx / nd);
            c.selfDiffusion[k] = slope / 6.0 * 10000.0 / (in.interval * in.timeStep);
        }
    if (on.dielectric && sumT != 0.0) {
        const double a = sumDipole2 / nd;
        const double f = meanT * kDielectricFactor * meanV;
        c.dielectric = in.dielectricFormulaOne ? 1.0 + a / f : (2.0 * a + 3.0 * f) / (3.0 * f - a);
    }
    if (on.viscosity)
        c.viscosity = Viscosity(seriesT, seriesV, shear, in.timeStep, in.interval, c);
    return c;
}

double RelativeDeviation(double value, double target)
{
    if (value == target)
        return 0.0;
    const double d = (value - target) / target;
    return std::sqrt(d * d);
}

bool HasInvalidProperty(const ComputedProperties& c, const PropertySwitches& on, const PropertyTargets* t)
{
    // Values that are +infinity, a compressibility that is not a number and
    // negative cell values are never usable, whatever was asked.
    for (double v : {c.density, c.compressibility, c.dielectric, c.viscosity})
        if (v == kInfinity)
            return true;
    for (double v : c.cell)
        if (v == kInfinity || v < 0.0)
            return true;
    for (double v : c.selfDiffusion)
        if (v == kInfinity)
            return true;
    if (std::isnan(c.compressibility))
        return true;

    // A switched-on property must have been computed, and so must its
    // deviation from its target: a NaN would add nothing to the merit.
    auto bad = [t](double v, double target) { return Unusable(v) || (t && Unusable(RelativeDeviation(v, target))); };
    const PropertyTargets none;
    const PropertyTargets& g = t ? *t : none;
    if (on.density && bad(c.density, g.density))
        return true;
    if (on.compressibility && bad(c.compressibility, g.compressibility))
        return true;
    if (on.dielectric && bad(c.dielectric, g.dielectric))
        return true;
    if (on.viscosity && bad(c.viscosity, g.viscosity))
        return true;
    if (on.cell)
        for (std::size_t i = 0; i < 6; ++i)
            if (bad(c.cell[i], g.cell[i]))
                return true;
    if (on.selfDiffusion) {
        if (t) {
            if (bad(c.ChosenSelfDiffusion(), g.selfDiffusion))
                return true;
        } else {
            for (double v : c.selfDiffusion)
                if (Unusable(v))
                    return true;
        }
    }
    return false;
}

namespace {

// What one property adds to the merit: its deviation over its accuracy
// when it lies beyond the accuracy, else 0.
float Contribution(double value, double target, double accuracy)
{
    const double d = RelativeDeviation(value, target);
    return d > accuracy ? static_cast<float>(d / accuracy) : 0.0f;
}

// One property line: label, value in a field of 10, unit, and when it
// adds to the merit its share the same way.
void PropertyLine(std::ostream& os, const char* label, double v, const char* unit, const char* meritLabel,
                  float share)
{
    os << label << std::setw(10) << v << unit;
    if (share > 0.0f)
        os << meritLabel << std::setw(10) << share;
    os << '\n';
}

// The three cell values of a line and, when any of them lies beyond the
// accuracy, the sum of the three ratios.
float CellLine(std::ostream& os, const char* label, const char* unit, const char* meritLabel, const double* v,
               const double* target, double accuracy)
{
    os << label << std::setprecision(6) << v[0] << "," << v[1] << "," << v[2] << unit;
    float added = 0.0f;
    double ratios = 0.0;
    bool beyond = false;
    for (int i = 0; i < 3; ++i) {
        const double d = RelativeDeviation(v[i], target[i]);
        ratios += d / accuracy;
        if (d > accuracy) {
            beyond = true;
            added += static_cast<float>(d / accuracy);
        }
    }
    if (beyond)
        os << meritLabel << ratios;
    os << '\n';
    return added;
}

} // namespace

float EvaluateMerit(const MeritInputs& in, std::ostream* log, ComputedProperties* computed)
{
    const PropertyTargets& t = in.targets;
    const PropertySwitches& on = t.on;
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << "***      CURRENT PHYSICAL PROPERTY AND MERIT FUNCTION     ***\n";

    ComputedProperties c;
    try {
        c = EvaluateProperties(in.run, PropertyRequest {on, false, t.kindName});
    } catch (const PropertyEvaluationError& e) {
        os << e.what() << "\n\n";
        if (log)
            *log << os.str() << std::flush;
        throw FitError {kFitCodeUnusableProperties};
    }

    float merit = 0.0f;
    auto single = [&](bool wanted, const char* label, double v, double target, double accuracy, const char* unit,
                      const char* meritLabel) {
        if (!wanted)
            return;
        const float share = Contribution(v, target, accuracy);
        merit += share;
        PropertyLine(os, label, v, unit, meritLabel, share);
    };
    single(on.compressibility, "Isothermal Compressibility:", c.compressibility, t.compressibility,
           t.compressibilityAccuracy, " [GP**-1]", "   Merit Function:");
    single(on.density, "Density:                   ", c.density, t.density, t.densityAccuracy, " [g/cm**3]",
           "  Merit Function:");
    if (on.cell) {
        merit += CellLine(os, "Cell Length(a,b,c):          (", ")[A]", ",       Merit Function:", &c.cell[0],
                          &t.cell[0], t.cellLengthAccuracy);
        merit += CellLine(os, "Cell Angle(alpha,beta,gamma):(", ")[degree]", "  Merit Function:", &c.cell[3],
                          &t.cell[3], t.cellAngleAccuracy);
    }
    single(on.selfDiffusion, "Self Diffusion Coefficient:", c.ChosenSelfDiffusion(), t.selfDiffusion,
           t.selfDiffusionAccuracy, " [10**-5cm**2/s]", "  Merit Function:");
    single(on.dielectric, "Static Dielectric Constant:", c.dielectric, t.dielectric, t.dielectricAccuracy, "",
           "            Merit Function:");
    single(on.viscosity, "Shear Viscosity:           ", c.viscosity, t.viscosity, t.viscosityAccuracy, " [cP]",
           "       Merit Function:");
    os << '\n';
    if (log)
        *log << os.str() << std::flush;
    if (computed)
        *computed = c;
    if (HasInvalidProperty(c, on, &t) || merit == std::numeric_limits<float>::infinity())
        throw FitError {kFitCodeUnusableProperties};
    return merit;
}

} // namespace velt::ff
