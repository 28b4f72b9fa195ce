#pragma once
// Bulk physical properties of a finished MD run, computed from its
// trajectory: density, isothermal compressibility, mean cell, the
// self-diffusion coefficient of molecule kinds, the static dielectric
// constant and the shear viscosity; and the fitting tool's merit of such a
// result against its targets, with the log block it writes.
//
// Units: density g/cm³, compressibility GPa⁻¹, self-diffusion 10⁻⁵ cm²/s,
// viscosity cP, cell lengths Å and angles degree.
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
};

// The inputs of an evaluation of the document's own trajectory: its path
// (folder, input name and the trajectory tail), its output conditions and
// its molecule types' charges.
EvaluationInputs EvaluationInputsOf(const doc::CZepDoc& doc);

struct PropertyRequest {
    PropertySwitches on;
    // Self-diffusion of every kind, or of the first kind named kindName
    // (names compared after dropping trailing blanks and NULs).
    bool allKinds = false;
    std::string kindName;
};

// Why a run cannot give a property, though a number can be formed from it.
enum class Unavailable {
    none,
    // Compressibility: a constant-volume run (NVE, NVT), or a volume that never changed.
    constantVolume,
    // Compressibility: a constant-enthalpy run (NPH), whose volume
    // fluctuations give the adiabatic compressibility.
    adiabatic,
    // Compressibility, density, cell: the mean drifts between the halves of
    // the steps read by more than their fluctuations allow.
    notInEquilibrium,
    // Viscosity: fewer stored steps than the integral's time origins need.
    tooFewSteps,
    // Viscosity: no shear stress at any stored step.
    noShearStress,
    // Viscosity: the correlation falls below half between two stored steps.
    stressUnresolved,
    // Viscosity: the running integral reaches no plateau within the run.
    noPlateau,
};

// A value over the first and over the second half of the steps read.
struct Halves {
    double first = std::numeric_limits<double>::quiet_NaN();
    double second = std::numeric_limits<double>::quiet_NaN();
};

// Results; a property that was not asked for holds 0. A value that cannot
// be formed (no kind of the name, too few frames for the viscosity) is NaN.
struct ComputedProperties {
    double density = 0.0;
    double compressibility = 0.0;
    double dielectric = 0.0;
    double viscosity = 0.0;
    std::array<double, 6> cell {}; // a, b, c, alpha, beta, gamma
    int kindCount = 0; // the trajectory's molecule kinds
    int kindIndex = -1; // the kind named in the request; -1: none
    std::vector<double> selfDiffusion; // per kind; 0 where not asked for
    std::vector<std::string> kindNames; // the trajectory's, without padding

    // The stored steps read: from firstStep to lastStep, `steps` of them,
    // storedStepSpacing fs apart. A trajectory joined to the runs its run
    // continues holds their steps first, from joinedFirstStep on.
    std::int64_t firstStep = 0, lastStep = 0, steps = 0, stepInterval = 1;
    bool joined = false;
    std::int64_t joinedFirstStep = 0;
    double storedStepSpacing = 0.0; // fs

    // The same over each half of the steps read.
    Halves densityHalves, compressibilityHalves, dielectricHalves, viscosityHalves, volumeHalves;
    std::array<Halves, 6> cellHalves;
    std::vector<Halves> selfDiffusionHalves;

    // Whether the run can give what was computed; the numbers above stay
    // as computed.
    Unavailable densityVerdict = Unavailable::none;
    Unavailable compressibilityVerdict = Unavailable::none;
    Unavailable cellVerdict = Unavailable::none;
    int driftingCellValue = -1; // the cell value that drifts: 0 a … 5 gamma
    Unavailable viscosityVerdict = Unavailable::none;
    double shearCorrelationFirstLag = 0.0; // C(Δ)/C(0), Δ = stored-step spacing
    double viscosityWindow[2] = {0.0, 0.0}; // fs, the plateau averaged
    double correlationWindow = 0.0; // fs, the longest lag searched for the plateau
    // |⟨M⟩|²/⟨|M|²⟩ of the cell's dipole; 0 without charges. Far from 0 the
    // dipole has not turned through its orientations within the run.
    double meanDipoleShare = 0.0;
    double dielectricWithoutMeanDipole = 0.0;

    // The coefficient of the named kind; NaN when no kind has the name.
    double ChosenSelfDiffusion() const;
};

// Which value a sentence is about.
enum class Property { density, compressibility, dielectric, viscosity, selfDiffusion, cell };

// Why a computed value cannot be used, in a sentence for the user ("" when
// it can): the reason it is not available, or not in equilibrium.
std::string UnavailableReason(const ComputedProperties& c, Property which);
// What the user should know beside the values: the steps read, how each
// value's halves agree, the plateau of the viscosity and any value that
// cannot be trusted; one sentence a line.
std::string PropertyNotes(const ComputedProperties& c, int shownKind = 0);
// A number in a sentence: `digits` significant digits, never "-0".
std::string SentenceNumber(double v, int digits = 3);

// Texts of the sentences, in the main program's language resources.
enum : unsigned {
    kStrNotAvailable = 2694,
    kStrConstantVolume = 2695,
    kStrTooFewSteps = 2696,
    kStrNoShearStress = 2697,
    kStrStressUnresolved = 2698,
    kStrNoPlateau = 2699,
    kStrStepsRead = 2684,
    kStrJoinedStepsRead = 2685,
    kStrHalvesDensity = 2686,
    kStrHalvesCompressibility = 2687,
    kStrHalvesDielectric = 2688,
    kStrHalvesViscosity = 2689,
    kStrHalvesSelfDiffusion = 2690,
    kStrHalvesCell = 2691,
    kStrHalves = 2692,
    kStrAdiabatic = 2693,
    kStrNotInEquilibrium = 2703,
    kStrVolumeDrifts = 2702,
    kStrDensityDrifts = 2704,
    kStrCellDrifts = 2705,
    kStrViscosityPlateau = 2706,
    kStrMeanDipole = 2707,
};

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
