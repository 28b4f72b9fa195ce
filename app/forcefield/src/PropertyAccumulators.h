#pragma once
// The physical properties of a run, one small accumulator per quantity:
// set up from the trajectory's header, given each stored step read, and
// finished into values with their errors. The property evaluation is the
// driver that reads the steps and hands them on.
#include "VeltBS/SeriesStatistics.h"
#include "VeltForcefield/PropertyEvaluation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velt::ff {

class TrajectoryReader;

// Where each kind's atoms lie in a frame and in the per-kind tables.
struct KindLayout {
    std::vector<std::size_t> firstAtom; // in the frame's atoms
    std::vector<std::size_t> firstValue; // in atomMass, one molecule's atoms per kind
    std::vector<double> moleculeMass; // amu
    double totalMass = 0.0; // amu

    explicit KindLayout(const TrajectoryReader& r);
    std::size_t AtomsPerMolecule(const TrajectoryReader& r, std::size_t kind) const;
};

// Temperature and volume at each stored step: the density, the
// compressibility, and whether the volume and the temperature have settled.
class VolumeAccumulator {
public:
    void Reserve(std::size_t steps);
    void Add(const TrajectoryReader& r);
    // After the last step: judges the volume and the temperature.
    void Finish();

    Estimate Density(double totalMass) const;
    // ensemble: 1 NVE, 2 NVT, 3 NPH, 4 NPT.
    Estimate Compressibility(int ensemble) const;
    // Whether the volume changed beyond its single-precision rounding.
    bool Changes() const;
    const base::Settling& Settled() const { return m_settling; }
    // The first step read (counted from 0) from which the volume has
    // settled; the count of steps when it does not drift or there is none.
    std::size_t VolumeSettledFrom() const { return m_volumeSettledFrom; }
    // Whether the volume has settled over the steps read: none (also for a
    // volume that never changed), notInEquilibrium or tooShortToJudge. The
    // values of that state depend on it.
    Reason VolumeReason() const;
    // Whether the steps read are at one state, by the volume's rule: none,
    // temperatureDrifts or temperatureTooShort. Every value depends on it.
    Reason TemperatureReason() const;
    const base::Settling& TemperatureSettled() const { return m_temperatureSettling; }
    // The first step read (counted from 0) from which the temperature has
    // settled; the count of steps when there is none.
    std::size_t TemperatureSettledFrom() const { return m_temperatureSettledFrom; }
    const std::vector<double>& Temperature() const { return m_temperature; }
    const std::vector<double>& Volume() const { return m_volume; }

    // Steps the compressibility needs.
    static constexpr std::size_t kLeastSteps = 20;

private:
    std::vector<double> m_temperature, m_volume;
    base::Settling m_settling, m_temperatureSettling;
    std::size_t m_volumeSettledFrom = 0, m_temperatureSettledFrom = 0;
};

// The cell lengths and angles at each stored step.
class CellAccumulator {
public:
    void Reserve(std::size_t steps);
    void Add(const TrajectoryReader& r);
    // The means; a cell whose volume drifts, or any of whose values
    // drifts, is not in equilibrium, and the same for too short to judge.
    // drifting: the value that drifts or cannot be judged (-1: the volume);
    // settledFrom: the first step read from which it has settled (the
    // count of steps: none).
    std::array<Estimate, 6> Finish(const VolumeAccumulator& volume, int& drifting, std::size_t& settledFrom) const;

private:
    std::array<std::vector<double>, 6> m_values;
};

// The off-diagonal stresses at each stored step: the shear viscosity.
class ShearAccumulator {
public:
    void Reserve(std::size_t steps);
    void Add(const TrajectoryReader& r);
    Estimate Finish(const VolumeAccumulator& volume, double spacing, ComputedProperties& details) const;

private:
    std::array<std::vector<double>, 3> m_stress;
};

// The cell's dipole at each stored step: the static dielectric constant.
class DipoleAccumulator {
public:
    // charges: one molecule of each kind, kinds in order. Notes a kind
    // whose molecules carry a net charge.
    DipoleAccumulator(const TrajectoryReader& r, const KindLayout& layout, std::vector<double> charges);
    void Reserve(std::size_t steps);
    void Add(const TrajectoryReader& r);
    Estimate Finish(const VolumeAccumulator& volume, bool formulaOne, ComputedProperties& details) const;

    // Steps the dielectric constant needs.
    static constexpr std::size_t kLeastSteps = 20;

private:
    const KindLayout& m_layout;
    std::vector<double> m_charges;
    // kind, net charge of a molecule (of an ion, for a kind without bonds)
    std::vector<std::pair<std::size_t, double>> m_chargedKinds;
    bool m_charged = false;
    std::array<std::vector<double>, 3> m_dipole; // e·Å
};

// The centres of one kind's molecules at each stored step kept: its
// self-diffusion coefficient from their mean square displacement over
// every time origin, fitted where it has become diffusive, with its error
// from independent stretches of the run and groups of molecules. A kind
// without bonds (a document keeps argon or a salt's ions as one such
// molecule) diffuses atom by atom.
class DiffusionAccumulator {
public:
    // steps: the stored steps that will be added. Keeps every step, or
    // every s-th where the centres of all of them would not fit the
    // memory allowed.
    DiffusionAccumulator(const TrajectoryReader& r, const KindLayout& layout, std::size_t kind, std::size_t steps);
    void Add(const TrajectoryReader& r);
    Estimate Finish(double spacing, DiffusionFit& fit) const;

    // Steps the self-diffusion coefficient needs.
    static constexpr std::size_t kLeastSteps = 20;
    // A half of the steps giving less than this share of the whole value
    // leaves it not to be trusted.
    static constexpr double kHalfShare = 0.25;
    // Molecules are split into at most this many groups for its error;
    // fewer than kLeastGroups give none.
    static constexpr std::size_t kGroups = 8, kLeastGroups = 4;
    // The run is cut into this many stretches for its error; the lags
    // fitted are the later half of those up to half a stretch.
    static constexpr std::size_t kStretches = 4;
    // Over the lags fitted the displacement of diffusing molecules grows as
    // t; slower than t^kLeastExponent it is not yet diffusive.
    static constexpr double kLeastExponent = 0.85;
    // Slower than t^kGrowingExponent it does not grow at all (a solid).
    static constexpr double kGrowingExponent = 0.25;
    static constexpr std::size_t kMemoryBytes = std::size_t(64) << 20;

private:
    const KindLayout& m_layout;
    std::size_t m_kind, m_atoms, m_molecules;
    bool m_atomsAlone = false; // each atom is a particle of its own
    std::size_t m_stride = 1, m_seen = 0;
    std::vector<float> m_centres; // per kept step, per molecule: x, y, z (Å)
};

// Of two reasons, the one that weighs more: no value before a doubtful one.
Reason Worse(Reason a, Reason b);

// A value whose error is more than kTrustedShare of it is not to be
// trusted, unless it already has a reason.
void JudgeError(Estimate& e);

} // namespace velt::ff
