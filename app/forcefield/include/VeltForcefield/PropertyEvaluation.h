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
    double timeStep = 1.0; // fs
    bool dielectricFormulaOne = false; // the conditions' dielectric choice is 1: ε = 1 + A/F
    std::vector<double> charges;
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
    // Compressibility: the volume never changed (a constant-volume run).
    constantVolume,
    // Viscosity: fewer stored steps than two lags of the correlation need.
    tooFewFrames,
    // Viscosity: no shear stress at any stored step.
    noShearStress,
    // Viscosity: the correlation falls below half between two stored steps.
    stressUnresolved,
    // Viscosity: the correlation never falls below 1/e within its window.
    stressNotDecayed,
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
    // Whether the run can give what was computed; the numbers above stay
    // as computed, for the fitting tool.
    Unavailable compressibilityVerdict = Unavailable::none;
    Unavailable viscosityVerdict = Unavailable::none;
    double shearCorrelationFirstLag = 0.0; // C(Δ)/C(0), Δ = stored-step spacing
    double storedStepSpacing = 0.0; // fs
    double correlationWindow = 0.0; // fs, the longest lag of the correlation

    // The coefficient of the named kind; NaN when no kind has the name.
    double ChosenSelfDiffusion() const;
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
