#pragma once
// What the check run says, before a run, of the physics it will do: whether
// its time step follows the fastest vibration of the bonded terms it
// integrates, and whether its start pressure is one the matter can take,
// with the density near which it would start at rest.
#include "StartCheck.h"
#include "SystemModel.h"

#include <array>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::engine {

// ---------------------------------------------------------------- time step

// The vibration of a flexible harmonic bond or angle (constraints held by
// RATTLE do not vibrate). A bond, E = K (r - r0)², is a spring of 2K
// between the reduced mass of its atoms; an angle, E = K (θ - θ0)², bends
// with 2K against Wilson's G element of its three atoms and two arms.
struct Vibration {
    double period = 0.0; // fs; 0: none
    bool bond = false; // a bond, else an angle
    int kind = -1; // 0-based molecule kind
    std::string atoms; // "O-H", "H-O-H"
};

// Per molecule kind, placed or supplied: its fastest flexible bond and its
// fastest flexible angle.
struct KindVibrations {
    Vibration bond, angle;
};
std::vector<KindVibrations> VibrationsOfKinds(const velt::db::EngineInput& in, const SystemModel& model);

// A step follows a vibration closely when the period holds at least this
// many steps; below it the check notes the step, and below
// kStepsPerPeriodWarned it warns: the run then heats up or flies apart.
inline constexpr double kStepsPerPeriod = 10.0;
inline constexpr double kStepsPerPeriodWarned = 5.0;
// The step (fs) a vibration of this period allows: a tenth of the period,
// rounded down to one significant digit (8.99 fs: 0.8 fs).
double StepForPeriod(double period);

// The fastest vibration of the run's flexible bonds and angles.
Vibration FastestVibration(const std::vector<KindVibrations>& kinds);

// A sentence on a time step longer than a tenth of the fastest vibration's
// period: the term, its period, the steps a period holds, the step that
// would do, and the constraints with which the run's own step would do;
// empty when the step follows every vibration. warning: the period holds
// fewer than kStepsPerPeriodWarned steps (else the sentence is a note).
struct TimeStepFinding {
    std::string text;
    bool warning = false;
};
TimeStepFinding FindTimeStepFault(const velt::db::EngineInput& in, const SystemModel& model);
inline std::string TimeStepText(const velt::db::EngineInput& in, const SystemModel& model)
{
    return FindTimeStepFault(in, model).text;
}

// The time step (fs) Estimate Run proposes, at most the input's, and why in
// words.
struct ProposedStep {
    double step = 0.0;
    std::string why;
};
// At most this long (fs) whatever the vibrations.
inline constexpr double kLongestProposedStep = 2.0;
ProposedStep ProposeTimeStep(const velt::db::EngineInput& in, const SystemModel& model);

// ---------------------------------------------------------------- temperature

// Harmonic bonds hold however far they stretch: a model of them describes
// molecules only below the temperatures at which real bonds break (organic
// molecules and polymers decompose from 600-700 K). The shipped libraries
// of such models name this as the top of their temperatures.
inline constexpr double kHarmonicBondTopTemperature = 1000.0;

// A sentence on a run whose temperature (its highest, K) goes beyond
// kHarmonicBondTopTemperature while molecules of the run are held by
// flexible harmonic bonds: the kinds, why, and what to do; empty otherwise.
std::string UnbreakableBondsText(const velt::db::EngineInput& in, const SystemModel& model);

// ---------------------------------------------------------------- pressure

// The start pressure (GPa, either way) beyond which matter is taken as
// packed beyond what it can take. Molecular matter and atoms bound by van
// der Waals forces alone (noble gases) have bulk moduli of a few GPa: 5 GPa
// squeezes them by a quarter and more, beyond any density they have at
// rest. Ionic crystals and metals have 25-200 GPa: 5 GPa squeezes them by a
// few per cent, as experiments do, and 50 GPa beyond the stability of most.
inline constexpr double kMolecularPressureLimit = 5.0;
inline constexpr double kIonicOrMetallicPressureLimit = 50.0;
// Loose atoms held by pair wells deeper than this (kcal/mol), or by their
// charges, are ionic or metallic matter; van der Waals wells are shallower
// (argon 0.24).
inline constexpr double kVanDerWaalsWellDepth = 1.0;

inline double StartPressureLimit(bool molecular)
{
    return molecular ? kMolecularPressureLimit : kIonicOrMetallicPressureLimit;
}

// Molecular matter: a kind of bonded molecules placed or supplied, or loose
// atoms without charges whose pair wells are all van der Waals wells.
bool IsMolecularMatter(const velt::db::EngineInput& in, const SystemModel& model, const ContactTable& contacts);

// The density (g/cm³) of the atoms' mass in the cell h.
double DensityOf(const SystemModel& model, const std::array<double, 9>& h);

// The density (g/cm³) near which the atoms at x (Å, three per atom,
// atom-id order) in the cell h would be at rest: every distance between
// atoms scaled until the virial of the pair potentials and the charges
// vanishes, the pairs cut at the cut-off. Bonds and angles, which hold the
// molecules' shape, are taken as relaxed there, as a relaxed cell's are. 0
// when no scaling down to an eighth of the density, or up to twice it,
// brings it there.
double DensityNearRest(const SystemModel& model, const ContactTable& contacts, const std::vector<double>& x,
                       const std::array<double, 9>& h);

// A sentence on a start pressure (GPa) beyond what the matter takes: the
// limit, the cause (atoms of different molecules that overlap, or a density
// beyond the matter's), the density now and the one near rest (g/cm³;
// either 0: not named), what the run's ensemble does with it, and what to
// do; empty within the limit.
std::string StartPressureText(double pressure, bool molecular, bool overlapping, double density,
                              double densityNearRest, Ensemble ensemble);

} // namespace velt::engine

#pragma GCC visibility pop
