#pragma once
// Bulk physical properties of a finished MD run, computed from its
// trajectory: density, isothermal compressibility, mean cell, the
// self-diffusion coefficient of molecule kinds, the static dielectric
// constant and the shear viscosity; and the fitting tool's merit of such a
// result against its targets, with the log block it writes.
//
// Units: density g/cm³, compressibility GPa⁻¹, self-diffusion 10⁻⁵ cm²/s,
// viscosity cP, cell lengths Å and angles degree.
#include "VeltBS/SeriesStatistics.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::ff {

// The fit's code for a point whose computed properties cannot be used.
constexpr int kFitCodeUnusableProperties = 307;

// A trajectory that cannot be evaluated: it cannot be opened or read,
// holds fewer frames than the run's conditions promise, or does not match
// the charges given.
class PropertyEvaluationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A trajectory that reads but cannot be evaluated as asked: the steps
// chosen hold none or span runs of another ensemble, or the run's
// conditions or molecule types do not match it.
class PropertyRequestError : public PropertyEvaluationError {
public:
    using PropertyEvaluationError::PropertyEvaluationError;
};

// Gamma function by Stirling's series through the term in x⁻⁷, taken where
// it converges (x + n ≥ 10) and brought back to x (x > 0).
double gammaStirling(double x);

struct PropertySwitches {
    bool density = false;
    bool compressibility = false;
    bool dielectric = false;
    bool viscosity = false;
    bool selfDiffusion = false;
    bool cell = false; // lengths and angles

    static PropertySwitches All() { return {true, true, true, true, true, true}; }
};

// What one evaluation reads beside the trajectory: the run's conditions
// and the charges of one molecule of each type, types in document order.
struct EvaluationInputs {
    std::string simPath;
    std::int32_t firstStep = 0; // first output step
    std::int32_t interval = 1; // output interval, steps
    double timeStep = 1.0; // fs; the trajectory's own, where it holds one
    bool dielectricFormulaOne = false; // the conditions' dielectric choice is 1: ε = 1 + A/F
    std::vector<double> charges;
    // The run of these conditions: its steps (0: the trajectory's) and
    // ensemble (1 NVE, 2 NVT, 3 NPH, 4 NPT; 0: the trajectory's).
    std::int32_t runSteps = 0;
    int ensemble = 0;
    // The stored steps to evaluate. By default (−1) those the conditions
    // ask for: from their first output step of this input's own run to the
    // last stored step. Chosen steps are step numbers of the trajectory as
    // stored (a joined trajectory counts on from its first run's start) and
    // are taken to the stored steps between them.
    std::int64_t fromStep = -1, toStep = -1;
    // Whether a trajectory that ends before its header's last step (a run
    // that stopped) is read up to its last whole stored step; otherwise it
    // is refused.
    bool readStoppedRun = false;
};

// The inputs of an evaluation of the document's own trajectory: its path
// (folder, input name and the trajectory tail), its output conditions and
// its molecule types' charges.
EvaluationInputs EvaluationInputsOf(const doc::CZepDoc& doc);

// The stored steps a trajectory holds, for choosing which to evaluate.
struct StoredSteps {
    std::int64_t first = 0, last = 0, interval = 1; // the whole stored steps held
    std::int64_t count = 0;
    // The steps the conditions ask for by default: this input's own run.
    std::int64_t ownFirst = 0;
    // The first stored step of this input's own run, whatever its first
    // output step: a joined trajectory's earlier steps are the runs it continues.
    std::int64_t ownStart = 0;
    bool joined = false; // joined to the runs its run continues, whose steps come first
    bool stopped = false; // the file ends before its header's last step
    std::int64_t plannedLast = 0; // the header's last stored step
};

// Reads the trajectory's header (and length). Throws PropertyEvaluationError.
StoredSteps StoredStepsOf(const EvaluationInputs& in);

struct PropertyRequest {
    PropertySwitches on;
    // Self-diffusion of every kind, or of the first kind named kindName
    // (names compared after dropping trailing blanks and NULs).
    bool allKinds = false;
    std::string kindName;
};

// Why a run cannot give a value, or why the value it gives is not to be
// trusted.
enum class Reason {
    none,
    // --- not available: no value ---
    tooFewSteps, // fewer stored steps than the quantity needs
    constantVolume, // compressibility: NVE, NVT, or a volume that never changed
    adiabatic, // compressibility: NPH, whose volume fluctuations give the adiabatic one
    noShearStress, // viscosity: no shear stress at any stored step
    stressUnresolved, // viscosity: the correlation dies within the spacing of the stored steps
    noPlateau, // viscosity: the running integral settles too late, or never, within the run
    conductor, // dielectric constant: free ions
    noDiffusion, // self-diffusion: the mean square displacement does not grow
    noMolecules, // self-diffusion: no molecule of the kind
    // --- not in equilibrium: no value ---
    notInEquilibrium, // the volume (or a cell value) drifts over the steps read
    temperatureDrifts, // the temperature drifts over the steps read: any value
    // --- not to be trusted: the value, with the reason ---
    tooShortToJudge, // whether the volume (or a cell value) has settled cannot be told
    temperatureTooShort, // whether the temperature has settled cannot be told: any value
    largeError, // the error is more than kTrustedShare of the value
    plateauLate, // viscosity: the run is short for the end of its plateau
    meanDipole, // dielectric constant: the mean dipole changes it by more than its error
    dipoleNotSampled, // dielectric constant: the dipole's fluctuations outlast the blocks that would give its error
    notDiffusive, // self-diffusion: the displacement grows slower than t over its fitted lags
    halfNotGrowing, // self-diffusion: over one half of the steps the displacement does not grow
    fewMolecules, // self-diffusion: too few molecules to estimate its error
};

enum class Standing { shown, notAvailable, notInEquilibrium, notTrusted };
Standing StandingOf(Reason r);

// A value is not to be trusted when its error is more than this share of it.
constexpr double kTrustedShare = base::kTrustedErrorShare;

// A value over the first and over the second half of the steps read.
struct Halves {
    double first = std::numeric_limits<double>::quiet_NaN();
    double second = std::numeric_limits<double>::quiet_NaN();
};

// One value with its standard error (NaN when the data give none), its
// halves and why it cannot be given or trusted. A value not asked for
// holds 0.
struct Estimate {
    double value = 0.0;
    double error = std::numeric_limits<double>::quiet_NaN();
    Halves halves;
    Reason reason = Reason::none;

    // Whether a number is given (it may still not be trusted).
    bool Given() const
    {
        const Standing s = StandingOf(reason);
        return s == Standing::shown || s == Standing::notTrusted;
    }
};

// How the self-diffusion of a kind was fitted.
struct DiffusionFit {
    std::int64_t molecules = 0;
    double fromLag = 0.0, toLag = 0.0; // fs, the lags fitted
    // The log-log slope of the displacement over those lags: 1 where the
    // molecules diffuse.
    double exponent = std::numeric_limits<double>::quiet_NaN();
    bool atoms = false; // of each atom (a kind without bonds), not of the molecules' centres
};

// A molecule kind that carries a net charge, e per molecule.
struct ChargedKind {
    std::string name;
    double charge = 0.0;
};

struct ComputedProperties {
    PropertySwitches asked; // the values computed
    Estimate density; // g/cm³
    Estimate compressibility; // GPa⁻¹
    Estimate dielectric;
    Estimate viscosity; // cP
    std::array<Estimate, 6> cell; // a, b, c (Å), alpha, beta, gamma (degree)
    std::vector<Estimate> selfDiffusion; // 10⁻⁵ cm²/s, per kind; 0 where not asked for
    std::vector<DiffusionFit> diffusionFits;
    int kindCount = 0; // the trajectory's molecule kinds
    int kindIndex = -1; // the kind named in the request; -1: none
    std::vector<std::string> kindNames; // the trajectory's, without padding

    // The stored steps read: from firstStep to lastStep, `steps` of them,
    // storedStepSpacing fs apart.
    std::int64_t firstStep = 0, lastStep = 0, steps = 0, stepInterval = 1;
    StoredSteps stored;
    double storedStepSpacing = 0.0; // fs

    Halves volumeHalves; // Å³
    Halves temperatureHalves; // K
    // The first stored step from which the temperature has settled, when it
    // drifts over the steps read; −1 when none is found.
    std::int64_t temperatureSettledFrom = -1;
    // The same for the volume, or for the cell value that drifts.
    std::int64_t volumeSettledFrom = -1;
    int driftingCellValue = -1; // the cell value that drifts or cannot be judged: 0 a … 5 gamma; -1 the volume
    double shearCorrelationTime = 0.0; // fs, ∫C/C(0) of the shear stress to its plateau
    double viscosityWindow[2] = {0.0, 0.0}; // fs, the plateau averaged
    double correlationWindow = 0.0; // fs, the longest lag searched for the plateau
    double latestSettling = 0.0; // fs, the latest lag from which the shear integral may first settle
    double dielectricWithoutMeanDipole = 0.0;
    std::string chargedKind; // a kind whose molecules carry a net charge
    double chargedKindCharge = 0.0; // e
    std::vector<ChargedKind> chargedKinds; // every such kind, in kind order

    // The coefficient of the named kind; NaN when no kind has the name.
    double ChosenSelfDiffusion() const;
};

// Which value a sentence is about.
enum class Property { density, compressibility, dielectric, viscosity, selfDiffusion, cell };

// Why a value cannot be given, or cannot be trusted, in a sentence for the
// user ("" when it can): kind is the self-diffusion's molecule kind.
std::string ReasonSentence(const ComputedProperties& c, Property which, int kind = 0);
// What the user should know beside the values: the steps read, then each
// value with its error and halves, and why a value cannot be given or
// trusted; one sentence a line. shownKind: the self-diffusion shown.
std::string PropertyNotes(const ComputedProperties& c, int shownKind = 0);
// Numbers with their errors as every value of a run is shown.
using base::SentenceNumber;
using base::ShownError;
using base::ValueText;
using base::WithError;
using base::kUnresolvedShare;

// The words a value's box shows when no value is given, and in place of a
// value that means nothing (a dipole that never turned).
enum : unsigned { kStrNotAvailable = 2694, kStrNotInEquilibrium = 2703, kStrNotTrusted = 8101 };

// Reads the trajectory once and computes what the request asks for.
// Throws PropertyEvaluationError.
ComputedProperties EvaluateProperties(const EvaluationInputs& in, const PropertyRequest& request);

// Targets and accuracies (fractions) of the switched-on properties.
struct PropertyTargets {
    PropertySwitches on;
    double density = 0.0;
    double compressibility = 0.0;
    double dielectric = 0.0;
    double viscosity = 0.0;
    double selfDiffusion = 0.0;
    std::array<double, 6> cell {};
    double densityAccuracy = 0.0;
    double compressibilityAccuracy = 0.0;
    double dielectricAccuracy = 0.0;
    double viscosityAccuracy = 0.0;
    double selfDiffusionAccuracy = 0.0;
    double cellLengthAccuracy = 0.0;
    double cellAngleAccuracy = 0.0;
    std::string kindName; // the molecule type of the self-diffusion target
};

// |value − target| / |target|; 0 when the value equals its target.
double RelativeDeviation(double value, double target);

// Whether a result cannot be used: a switched-on value (or, with targets,
// its deviation) that is NaN or infinite, an infinite value, a
// compressibility that is not a number or a negative cell value.
bool HasInvalidProperty(const ComputedProperties& c, const PropertySwitches& on,
                        const PropertyTargets* targets = nullptr);

struct MeritInputs {
    EvaluationInputs run;
    PropertyTargets targets;
};

// The merit of a run's trajectory against the targets (0 when every
// switched-on property lies within its accuracy), after writing the
// "CURRENT PHYSICAL PROPERTY AND MERIT FUNCTION" block to the log. Throws
// FitError {kFitCodeUnusableProperties} when the trajectory cannot be
// evaluated (the log then says why), the result cannot be used or the merit
// is infinite. The computed properties go to `computed` when given.
float EvaluateMerit(const MeritInputs& in, std::ostream* log, ComputedProperties* computed = nullptr);

} // namespace velt::ff

#pragma GCC visibility pop
