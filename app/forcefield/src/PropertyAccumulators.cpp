#include "PropertyAccumulators.h"

#include "VeltBS/GreenKubo.h"
#include "VeltForcefield/TrajectoryReader.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velt::ff {

namespace {

constexpr double kNoNumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kGramsPerAmu = 1.6605778811026236e-24;
constexpr double kCubicCmPerCubicAngstrom = 1e-24;
// 3·ε0·k_B in e²·Å²/(K·Å³): F = ⟨T⟩·this·⟨V⟩.
constexpr double kDielectricFactor = 1.42866716727e-06;
// ⟨δV²⟩/(⟨T⟩⟨V⟩) in Å³/K over k_B, in GPa⁻¹: 1e-30 m³/Å³ · 1e9 Pa/GPa / k_B.
constexpr double kCompressibilityUnit = 1e-21 / (1.3806503 * 1e-23);
// Å²/fs over 6 in 10⁻⁵ cm²/s: 1e-16 cm²/Å² / 1e-15 s/fs / 1e-5.
constexpr double kDiffusionUnit = 1e4 / 6.0;
constexpr double kInfinite = std::numeric_limits<double>::infinity();
// The mean dipole is the cell's own, not the noise of a dipole that turns,
// when Σ (⟨M_i⟩ / SE_i)² exceeds this: 1 % of a χ² of three components.
constexpr double kMeanDipoleChiSquare = 11.34;
// A molecule whose charges add up to more than this (e) is an ion.
constexpr double kNetCharge = 1e-3;
constexpr int kNve = 1, kNvt = 2, kNph = 3;

struct Vec3 {
    double x, y, z;
};

Vec3 Cartesian(const float h[3][3], float sx, float sy, float sz)
{
    return {double(h[0][0]) * sx + double(h[0][1]) * sy + double(h[0][2]) * sz,
            double(h[1][0]) * sx + double(h[1][1]) * sy + double(h[1][2]) * sz,
            double(h[2][0]) * sx + double(h[2][1]) * sy + double(h[2][2]) * sz};
}

double MeanOf(const double* x, std::size_t n)
{
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        s += x[i];
    return n ? s / static_cast<double>(n) : kNoNumber;
}

// The verdict of a settling judgement on values that depend on it.
Reason ReasonOf(const base::Settling& s)
{
    switch (s.verdict) {
    case base::Settling::Verdict::settled: return Reason::none;
    case base::Settling::Verdict::drifts: return Reason::notInEquilibrium;
    case base::Settling::Verdict::tooShortToJudge: return Reason::tooShortToJudge;
    }
    return Reason::none;
}

// Whether a stored series changed beyond its single-precision rounding.
bool Varies(const std::vector<double>& v)
{
    if (v.size() < 2)
        return false;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return *hi - *lo > 1e-6 * std::max(std::fabs(*hi), std::fabs(*lo));
}

// The first step from which a drifting series has settled; its count when
// it does not drift or there is none.
std::size_t SettledFrom(const base::Settling& s, const std::vector<double>& v)
{
    return s.verdict == base::Settling::Verdict::drifts ? base::FirstSettledStart(v.data(), v.size()) : v.size();
}

Estimate Unavailable(Reason why)
{
    Estimate e;
    e.value = kNoNumber;
    e.reason = why;
    return e;
}

} // namespace

Reason Worse(Reason a, Reason b)
{
    auto weight = [](Reason r) {
        switch (StandingOf(r)) {
        case Standing::notAvailable: return 3;
        case Standing::notInEquilibrium: return 2;
        case Standing::notTrusted: return 1;
        case Standing::shown: return 0;
        }
        return 0;
    };
    return weight(b) > weight(a) ? b : a;
}

void JudgeError(Estimate& e)
{
    if (e.reason == Reason::none && std::isfinite(e.value) && std::isfinite(e.error) &&
        e.error > kTrustedShare * std::fabs(e.value))
        e.reason = Reason::largeError;
}

// --- the kinds ---

KindLayout::KindLayout(const TrajectoryReader& r)
{
    std::size_t atom = 0, value = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(r.nKinds); ++k) {
        firstAtom.push_back(atom);
        firstValue.push_back(value);
        const auto per = static_cast<std::size_t>(r.molAtoms[k]);
        double mass = 0.0;
        for (std::size_t j = 0; j < per; ++j)
            mass += r.atomMass[value + j];
        moleculeMass.push_back(mass);
        totalMass += r.molCount[k] * mass;
        atom += static_cast<std::size_t>(r.molCount[k]) * per;
        value += per;
    }
}

std::size_t KindLayout::AtomsPerMolecule(const TrajectoryReader& r, std::size_t kind) const
{
    return static_cast<std::size_t>(r.molAtoms[kind]);
}

// --- volume: density and compressibility ---

void VolumeAccumulator::Reserve(std::size_t steps)
{
    m_temperature.reserve(steps);
    m_volume.reserve(steps);
}

void VolumeAccumulator::Add(const TrajectoryReader& r)
{
    m_temperature.push_back(r.thermo[0]);
    m_volume.push_back(r.thermo[2]);
}

void VolumeAccumulator::Finish()
{
    m_settling = base::JudgeSettling(m_volume.data(), m_volume.size());
    if (!Changes())
        m_settling.verdict = base::Settling::Verdict::settled;
    m_volumeSettledFrom = SettledFrom(m_settling, m_volume);
    // The same rule on the temperature: steps across a melt, a quench or a
    // heating NVE run average over more than one state.
    m_temperatureSettling = base::JudgeSettling(m_temperature.data(), m_temperature.size());
    if (!Varies(m_temperature))
        m_temperatureSettling.verdict = base::Settling::Verdict::settled;
    m_temperatureSettledFrom = SettledFrom(m_temperatureSettling, m_temperature);
}

Reason VolumeAccumulator::VolumeReason() const
{
    return Changes() ? ReasonOf(m_settling) : Reason::none;
}

Reason VolumeAccumulator::TemperatureReason() const
{
    switch (m_temperatureSettling.verdict) {
    case base::Settling::Verdict::settled: return Reason::none;
    case base::Settling::Verdict::drifts: return Reason::temperatureDrifts;
    case base::Settling::Verdict::tooShortToJudge: return Reason::temperatureTooShort;
    }
    return Reason::none;
}

bool VolumeAccumulator::Changes() const
{
    return Varies(m_volume);
}

Estimate VolumeAccumulator::Density(double totalMass) const
{
    auto density = [&](double v) { return totalMass * kGramsPerAmu / (v * kCubicCmPerCubicAngstrom); };
    const base::SeriesMean v = base::MeanWithError(m_volume.data(), m_volume.size());
    Estimate e;
    e.value = density(MeanOf(m_volume.data(), m_volume.size()));
    e.halves = {density(m_settling.firstHalf), density(m_settling.secondHalf)};
    if (!Changes()) {
        e.error = 0.0; // the cell the run kept
        return e;
    }
    e.error = e.value * v.error / v.mean;
    e.reason = ReasonOf(m_settling);
    JudgeError(e);
    return e;
}

Estimate VolumeAccumulator::Compressibility(int ensemble) const
{
    const std::size_t n = m_volume.size(), half = n / 2;
    // κ_T = ⟨δV²⟩ / (k_B T ⟨V⟩), the volume fluctuations of a
    // constant-temperature, constant-pressure run. (The slope of V against
    // the instantaneous pressure is k_B T / (⟨V⟩ ⟨δP²⟩) in that ensemble:
    // the inverse of a high-frequency modulus, several times too small for
    // a liquid.)
    // The variance about the steps' own mean lacks that mean's fluctuation,
    // g/n of it (g the volumes' statistical inefficiency): put back, or a
    // run of ten correlation times gives a value a tenth too small.
    auto kappa = [&](std::size_t from, std::size_t to) {
        const base::SeriesMean v = base::MeanWithError(m_volume.data() + from, to - from);
        const double variance = to - from > 1 ? v.CorrectedVariance() : 0.0;
        return variance / (MeanOf(m_temperature.data() + from, to - from) * MeanOf(m_volume.data() + from, to - from)) *
            kCompressibilityUnit;
    };
    Estimate e;
    e.value = kappa(0, n);
    if (half > 0)
        e.halves = {kappa(0, half), kappa(half, n)};
    // Its error is that of ⟨δV²⟩, a mean over correlated steps.
    const double mean = MeanOf(m_volume.data(), n);
    std::vector<double> square(n);
    for (std::size_t i = 0; i < n; ++i)
        square[i] = (m_volume[i] - mean) * (m_volume[i] - mean);
    const base::SeriesMean s = base::MeanWithError(square.data(), n);
    e.error = s.mean > 0.0 ? e.value * s.error / s.mean : kNoNumber;

    if (ensemble == kNve || ensemble == kNvt || !Changes())
        e.reason = Reason::constantVolume;
    else if (ensemble == kNph)
        e.reason = Reason::adiabatic;
    else if (n < kLeastSteps)
        e.reason = Reason::tooFewSteps;
    else
        e.reason = ReasonOf(m_settling);
    JudgeError(e);
    return e;
}

// --- cell ---

void CellAccumulator::Reserve(std::size_t steps)
{
    for (auto& v : m_values)
        v.reserve(steps);
}

void CellAccumulator::Add(const TrajectoryReader& r)
{
    for (std::size_t i = 0; i < 6; ++i)
        m_values[i].push_back(r.thermo[6 + i]);
}

std::array<Estimate, 6> CellAccumulator::Finish(const VolumeAccumulator& volume, int& drifting,
                                                std::size_t& settledFrom) const
{
    drifting = -1;
    settledFrom = volume.VolumeSettledFrom();
    Reason reason = volume.VolumeReason();
    std::array<Estimate, 6> out;
    for (std::size_t i = 0; i < 6; ++i) {
        const std::vector<double>& v = m_values[i];
        const base::SeriesMean m = base::MeanWithError(v.data(), v.size());
        const base::Settling s = base::JudgeSettling(v.data(), v.size());
        out[i].value = MeanOf(v.data(), v.size());
        out[i].halves = {s.firstHalf, s.secondHalf};
        out[i].error = Varies(v) ? m.error : 0.0;
        // One rule for the volume and the cell: a value that drifts (at a
        // constant volume, say) is judged as the volume is.
        if (Varies(v) && Worse(reason, ReasonOf(s)) != reason) {
            reason = ReasonOf(s);
            drifting = static_cast<int>(i);
            settledFrom = SettledFrom(s, v);
        }
    }
    for (Estimate& e : out) {
        e.reason = reason;
        JudgeError(e);
    }
    return out;
}

// --- shear viscosity ---

void ShearAccumulator::Reserve(std::size_t steps)
{
    for (auto& v : m_stress)
        v.reserve(steps);
}

void ShearAccumulator::Add(const TrajectoryReader& r)
{
    for (std::size_t i = 0; i < 3; ++i)
        m_stress[i].push_back(r.thermo[18 + i]);
}

Estimate ShearAccumulator::Finish(const VolumeAccumulator& volume, double spacing, ComputedProperties& details) const
{
    const base::ShearViscosity v =
        base::GreenKuboShearViscosity(m_stress, volume.Temperature(), volume.Volume(), spacing);
    details.viscosityWindow[0] = v.windowStart;
    details.viscosityWindow[1] = v.windowEnd;
    details.correlationWindow = v.longestLag;
    details.shearCorrelationTime = v.correlationTime;
    details.latestSettling = v.latestSettling;
    Estimate e;
    e.value = v.viscosity;
    e.error = v.error;
    e.halves = {v.halves[0], v.halves[1]};
    switch (v.verdict) {
    case base::ShearViscosity::Verdict::ok: break;
    case base::ShearViscosity::Verdict::tooFewSteps: e.reason = Reason::tooFewSteps; break;
    case base::ShearViscosity::Verdict::noShearStress: e.reason = Reason::noShearStress; break;
    case base::ShearViscosity::Verdict::stepsTooFarApart: e.reason = Reason::stressUnresolved; break;
    case base::ShearViscosity::Verdict::noPlateau: e.reason = Reason::noPlateau; break;
    }
    JudgeError(e);
    if (e.reason == Reason::none && v.shortForWindow)
        e.reason = Reason::plateauLate;
    return e;
}

// --- static dielectric constant ---

DipoleAccumulator::DipoleAccumulator(const TrajectoryReader& r, const KindLayout& layout, std::vector<double> charges)
    : m_layout(layout), m_charges(std::move(charges))
{
    for (std::size_t k = 0; k < layout.firstValue.size(); ++k) {
        // The atoms of a kind without bonds move alone: a charged one is a
        // free ion, whatever the charges of the others.
        const bool atomsAlone = r.extraCount[k] == 0;
        double net = 0.0, ion = 0.0;
        for (std::size_t j = 0; j < layout.AtomsPerMolecule(r, k); ++j) {
            const double q = m_charges[layout.firstValue[k] + j];
            net += q;
            if (ion == 0.0 && std::fabs(q) > kNetCharge)
                ion = q;
            m_charged = m_charged || q != 0.0;
        }
        const double free = atomsAlone ? ion : net;
        if (r.molCount[k] > 0 && std::fabs(free) > kNetCharge)
            m_chargedKinds.emplace_back(k, free);
    }
}

void DipoleAccumulator::Reserve(std::size_t steps)
{
    for (auto& v : m_dipole)
        v.reserve(steps);
}

void DipoleAccumulator::Add(const TrajectoryReader& r)
{
    double m[3] = {0.0, 0.0, 0.0};
    if (m_charged)
        for (std::size_t k = 0; k < m_layout.firstAtom.size(); ++k) {
            const std::size_t per = m_layout.AtomsPerMolecule(r, k);
            const auto molecules = static_cast<std::size_t>(r.molCount[k]);
            for (std::size_t i = m_layout.firstAtom[k], mol = 0; mol < molecules; ++mol)
                for (std::size_t j = 0; j < per; ++j, ++i) {
                    const double q = m_charges[m_layout.firstValue[k] + j];
                    const Vec3 p = Cartesian(r.cell, r.x[i], r.y[i], r.z[i]);
                    m[0] += q * p.x;
                    m[1] += q * p.y;
                    m[2] += q * p.z;
                }
        }
    for (std::size_t i = 0; i < 3; ++i)
        m_dipole[i].push_back(m[i]);
}

Estimate DipoleAccumulator::Finish(const VolumeAccumulator& volume, bool formulaOne, ComputedProperties& details) const
{
    const std::size_t n = m_dipole[0].size(), half = n / 2;
    if (!m_chargedKinds.empty()) {
        for (const auto& [kind, net] : m_chargedKinds)
            details.chargedKinds.push_back({details.kindNames.at(kind), net});
        details.chargedKindCharge = details.chargedKinds[0].charge;
        details.chargedKind = details.chargedKinds[0].name;
        return Unavailable(Reason::conductor);
    }
    if (n < kLeastSteps)
        return Unavailable(Reason::tooFewSteps);
    const std::vector<double>& t = volume.Temperature();
    const std::vector<double>& v = volume.Volume();
    const double meanT = MeanOf(t.data(), n), meanV = MeanOf(v.data(), n);
    Estimate e;
    if (meanT == 0.0) {
        e.value = 0.0;
        return e;
    }
    // A = ⟨|M|²⟩, without subtracting the mean dipole: it vanishes in a
    // run long enough for the dipole to turn through its orientations.
    auto f = [](double temperature, double vol) { return temperature * kDielectricFactor * vol; };
    auto epsilon = [&](double a, double fv) { return formulaOne ? 1.0 + a / fv : (2.0 * a + 3.0 * fv) / (3.0 * fv - a); };
    std::vector<double> square(n);
    for (std::size_t i = 0; i < n; ++i)
        square[i] = m_dipole[0][i] * m_dipole[0][i] + m_dipole[1][i] * m_dipole[1][i] + m_dipole[2][i] * m_dipole[2][i];
    const base::SeriesMean a = base::MeanWithError(square.data(), n);
    const double fv = f(meanT, meanV);
    e.value = epsilon(a.mean, fv);
    // dε/dA: 1/F, or 9F/(3F − A)².
    const double slope = formulaOne ? 1.0 / fv : 9.0 * fv / ((3.0 * fv - a.mean) * (3.0 * fv - a.mean));
    e.error = std::fabs(slope) * a.error;
    auto halfEpsilon = [&](std::size_t from, std::size_t to) {
        return epsilon(MeanOf(square.data() + from, to - from),
                       f(MeanOf(t.data() + from, to - from), MeanOf(v.data() + from, to - from)));
    };
    e.halves = {halfEpsilon(0, half), halfEpsilon(half, n)};
    // The mean dipole, and how far it lies from 0 in its own errors: a
    // dipole that turns leaves a mean of about its error.
    double mean2 = 0.0, chiSquare = 0.0;
    for (const auto& m : m_dipole) {
        const base::SeriesMean s = base::MeanWithError(m.data(), n);
        mean2 += s.mean * s.mean;
        chiSquare += s.mean == 0.0 ? 0.0 : s.error > 0.0 ? (s.mean / s.error) * (s.mean / s.error) : kInfinite;
    }
    details.dielectricWithoutMeanDipole = epsilon(a.mean - mean2, fv);
    if (chiSquare > kMeanDipoleChiSquare && !(std::fabs(details.dielectricWithoutMeanDipole - e.value) <= e.error))
        e.reason = Reason::meanDipole;
    // Its error comes from the square's correlation, which a run shorter
    // than the dipole's turning cannot show: the error then falls short.
    else if (!base::NoiseEstablished(square.data(), n))
        e.reason = Reason::dipoleNotSampled;
    JudgeError(e);
    return e;
}

// --- self-diffusion ---

DiffusionAccumulator::DiffusionAccumulator(const TrajectoryReader& r, const KindLayout& layout, std::size_t kind,
                                           std::size_t steps)
    : m_layout(layout), m_kind(kind), m_atoms(layout.AtomsPerMolecule(r, kind)),
      m_molecules(static_cast<std::size_t>(r.molCount[kind]))
{
    if (r.extraCount[kind] == 0 && m_atoms > 1) {
        m_atomsAlone = true;
        m_molecules *= m_atoms;
        m_atoms = 1;
    }
    const std::size_t perStep = std::max<std::size_t>(1, m_molecules * 3 * sizeof(float));
    const std::size_t kept = std::max<std::size_t>(64, kMemoryBytes / perStep);
    m_stride = std::max<std::size_t>(1, (steps + kept - 1) / kept);
    m_centres.reserve(((steps + m_stride - 1) / m_stride) * m_molecules * 3);
}

void DiffusionAccumulator::Add(const TrajectoryReader& r)
{
    if (m_seen++ % m_stride != 0)
        return;
    // Each molecule's centre of mass, from the unwrapped positions stored.
    const double mass = m_atomsAlone ? 1.0 : m_layout.moleculeMass[m_kind];
    std::size_t i = m_layout.firstAtom[m_kind];
    for (std::size_t mol = 0; mol < m_molecules; ++mol) {
        double c[3] = {0.0, 0.0, 0.0};
        for (std::size_t j = 0; j < m_atoms; ++j, ++i) {
            const double w = m_atomsAlone ? 1.0 : r.atomMass[m_layout.firstValue[m_kind] + j];
            const Vec3 p = Cartesian(r.cell, r.x[i], r.y[i], r.z[i]);
            c[0] += w * p.x;
            c[1] += w * p.y;
            c[2] += w * p.z;
        }
        for (double v : c)
            m_centres.push_back(static_cast<float>(mass > 0.0 ? v / mass : v));
    }
}

namespace {

// The mean square displacement over every origin of the steps [from, to)
// of one coordinate series x(t) = centres[t·stride + offset], at lags
// 0 .. lags − 1: Σ (x(t+k) − x(t))² / (n − k), added into msd.
void AddDisplacements(const std::vector<float>& centres, std::size_t stride, std::size_t offset, std::size_t from,
                      std::size_t to, std::vector<double>& msd)
{
    const std::size_t n = to - from, lags = msd.size();
    std::vector<double> x(n);
    for (std::size_t t = 0; t < n; ++t)
        x[t] = centres[(from + t) * stride + offset];
    // Σ_{t<n−k} x(t)² + Σ_{t≥k} x(t)², then − 2 Σ x(t) x(t+k).
    std::vector<double> square(n + 1, 0.0);
    for (std::size_t t = 0; t < n; ++t)
        square[t + 1] = square[t] + x[t] * x[t];
    const std::vector<double> c = base::AutocorrelationOverAllOrigins(x.data(), n, lags);
    for (std::size_t k = 0; k < lags; ++k) {
        const double origins = static_cast<double>(n - k);
        msd[k] += (square[n - k] + (square[n] - square[k])) / origins - 2.0 * c[k];
    }
}

// The least-squares slope of ln msd against ln lag over [from, to] (from ≥
// 1): the power of t the displacement grows as; NaN where it does not grow.
double LogLogSlope(const std::vector<double>& msd, std::size_t from, std::size_t to)
{
    std::vector<double> x, y;
    for (std::size_t k = from; k <= to; ++k) {
        if (!(msd[k] > 0.0))
            return kNoNumber;
        x.push_back(std::log(static_cast<double>(k)));
        y.push_back(std::log(msd[k]));
    }
    const double mx = MeanOf(x.data(), x.size()), my = MeanOf(y.data(), y.size());
    double sxy = 0.0, sxx = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    return sxx > 0.0 ? sxy / sxx : kNoNumber;
}

// The least-squares slope of msd against the lag over [from, to].
double Slope(const std::vector<double>& msd, std::size_t from, std::size_t to)
{
    const double count = static_cast<double>(to - from + 1);
    double mx = 0.0, my = 0.0;
    for (std::size_t k = from; k <= to; ++k) {
        mx += static_cast<double>(k) / count;
        my += msd[k] / count;
    }
    double sxy = 0.0, sxx = 0.0;
    for (std::size_t k = from; k <= to; ++k) {
        sxy += (static_cast<double>(k) - mx) * (msd[k] - my);
        sxx += (static_cast<double>(k) - mx) * (static_cast<double>(k) - mx);
    }
    return sxx > 0.0 ? sxy / sxx : kNoNumber;
}

} // namespace

Estimate DiffusionAccumulator::Finish(double spacing, DiffusionFit& fit) const
{
    fit.molecules = static_cast<std::int64_t>(m_molecules);
    fit.atoms = m_atomsAlone;
    if (m_molecules == 0)
        return Unavailable(Reason::noMolecules);
    const std::size_t kept = m_molecules ? m_centres.size() / (3 * m_molecules) : 0;
    if (m_seen < kLeastSteps || kept < kLeastSteps)
        return Unavailable(Reason::tooFewSteps);
    const std::size_t stride = 3 * m_molecules;
    const double lagTime = spacing * static_cast<double>(m_stride); // fs between kept steps
    auto coefficient = [&](double slopePerLag) { return slopePerLag / lagTime * kDiffusionUnit; };

    // Lags fitted: the later half of those up to half a stretch, past the
    // ballistic start; the whole run, its halves and every stretch are
    // fitted over the same lags, so that they estimate the same slope.
    const std::size_t stretch = kept / kStretches, to = stretch / 2, from = std::max<std::size_t>(1, to / 2);
    // The displacements of the molecules first, first + every, … over the
    // kept steps [begin, end), at the lags 0 .. to.
    auto msdOf = [&](std::size_t first, std::size_t every, std::size_t begin, std::size_t end) {
        std::vector<double> msd(to + 1, 0.0);
        std::size_t count = 0;
        for (std::size_t m = first; m < m_molecules; m += every, ++count)
            for (std::size_t d = 0; d < 3; ++d)
                AddDisplacements(m_centres, stride, 3 * m + d, begin, end, msd);
        for (double& v : msd)
            v /= static_cast<double>(count);
        return msd;
    };

    const std::vector<double> whole = msdOf(0, 1, 0, kept);
    fit.fromLag = static_cast<double>(from) * lagTime;
    fit.toLag = static_cast<double>(to) * lagTime;
    fit.exponent = LogLogSlope(whole, from, to);
    Estimate e;
    e.value = coefficient(Slope(whole, from, to));
    e.halves.first = coefficient(Slope(msdOf(0, 1, 0, kept / 2), from, to));
    e.halves.second = coefficient(Slope(msdOf(0, 1, kept / 2, kept), from, to));
    // Atoms that vibrate about their places leave it flat, rising only by noise.
    if (!(e.value > 0.0) || !(fit.exponent >= kGrowingExponent)) {
        e.value = kNoNumber;
        e.reason = Reason::noDiffusion;
        return e;
    }
    // A half of the steps whose displacement barely grows (or shrinks)
    // leaves the whole mostly the other half's.
    const bool halfFlat = std::isfinite(e.halves.first) && std::isfinite(e.halves.second) &&
                          (!(e.halves.first > DiffusionAccumulator::kHalfShare * e.value) ||
                           !(e.halves.second > DiffusionAccumulator::kHalfShare * e.value));

    // The error from independent estimates: each group of molecules over
    // each stretch of the run. Molecules move together (a liquid's
    // neighbours, its collective modes), so groups over one stretch scatter
    // less than the stretches; the stretches' spread counts that, the
    // groups' steadies it where the molecules are what scatters.
    const std::size_t groups = std::min(m_molecules, kGroups);
    if (groups < kLeastGroups) {
        e.reason = Reason::fewMolecules;
        return e;
    }
    std::vector<double> cells(kStretches * groups), stretchMeans(kStretches, 0.0);
    for (std::size_t t = 0; t < kStretches; ++t)
        for (std::size_t g = 0; g < groups; ++g) {
            const double d = coefficient(Slope(msdOf(g, groups, t * stretch, (t + 1) * stretch), from, to));
            cells[t * groups + g] = d;
            stretchMeans[t] += d / static_cast<double>(groups);
        }
    const double grand = MeanOf(stretchMeans.data(), kStretches);
    double between = 0.0, within = 0.0;
    for (std::size_t t = 0; t < kStretches; ++t) {
        between += (stretchMeans[t] - grand) * (stretchMeans[t] - grand);
        for (std::size_t g = 0; g < groups; ++g)
            within += (cells[t * groups + g] - stretchMeans[t]) * (cells[t * groups + g] - stretchMeans[t]);
    }
    // Mean squares between the stretches and within them, as variances of one cell.
    between *= static_cast<double>(groups) / static_cast<double>(kStretches - 1);
    within /= static_cast<double>(kStretches * (groups - 1));
    e.error = std::sqrt(std::max(between, within) / static_cast<double>(kStretches * groups));
    if (halfFlat)
        e.reason = Reason::halfNotGrowing;
    else if (!(fit.exponent >= kLeastExponent))
        e.reason = Reason::notDiffusive;
    JudgeError(e);
    return e;
}

} // namespace velt::ff
