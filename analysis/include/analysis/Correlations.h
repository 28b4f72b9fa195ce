#pragma once
// The time-correlation analyses on the origin scheme of TimeOrigins
// (velocity and rotation autocorrelation with their spectra, viscosity by
// Green–Kubo) and the elastic constants from strain fluctuations. Each
// driver reads its frames, fills its result writers and returns 0
// finished, 4 out of memory, 5 cancelled, ANALYSIS_FAILED with its
// progress's message, or the reader's result.
#include "analysis/Mat3.h"
#include "VeltBS/SeriesStatistics.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace velt::analysis {

class SimReader;
class AnalysisCondition;
class ResultFile;
class Progress;

// How the autocorrelations take their sums over the origins: chosen by
// cost, origin by origin as the formulas read, or by FFT over every
// sampled frame (the same numbers up to rounding).
enum CorrelationMethod : int { CORRELATION_AUTO = -1, CORRELATION_DIRECT = 0, CORRELATION_FFT = 1 };

// --- velocity autocorrelation ---
// out := (1/n) Σ originᵢ · currentᵢ over n triples (0 for n = 0).
void VacfAllDirections(int n, const double* origin, const double* current, double& out);
// out := (1/n) Σ (u · originᵢ)(u · currentᵢ).
void VacfAlongDirection(int n, const double* origin, const double* current, double& out, double ux, double uy,
                        double uz);
int CalcVacf(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* correlation,
             ResultFile* spectrum);
int CalcVacf(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* correlation,
             ResultFile* spectrum, int method);

// --- rotation autocorrelation ---
// (1/n) Σ originᵢ · currentᵢ and Σ (3xᵢ² − 1) / (2n); n = 0 is taken as 1.
void RacfFirstOrder(int n, const double* origin, const double* current, double& out);
void RacfSecondOrder(int n, const double* origin, const double* current, double& out);
// The unit principal axis of one molecule: fractional coordinates f
// (3 per atom), masses, cell H; axis 0 largest moment, 1 middle, else
// smallest. The sign is fixed in the molecule: positive projection on the
// first atom's offset from the centre of mass that has one (for an axis
// normal to a planar molecule, on the first non-zero r_a × r_b).
Vec3 MoleculeAxis(int atoms, const double* f, const float* masses, const Mat3& h, int axis);
int CalcRacf(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* correlation,
             ResultFile* spectrum);
int CalcRacf(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* correlation,
             ResultFile* spectrum, int method);

// Adds the cosine transform of c (W lags, lag spacing dt fs) to spectrum
// (n points Δν apart, 1/cm): Σ c(τ) · dt · cos(2πc ν τ dt) / π.
void CosineTransform(const double* c, int lags, double dt, double deltaNu, double* spectrum, int points);

// --- viscosity ---
void StressProduct(double a, double b, double c, double d, double e, double f, double& out);
// Γ(x) by Stirling's series (x > 0).
long double gammaStirling(double x);
int CalcViscosity(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* result);

// --- elastic constants ---
// B = M⁻¹ by Gauss–Jordan elimination with row pivoting; false when
// singular (B then non-finite).
bool InvertSymmetric6(const double m[6][6], double b[6][6]);
// C from B by the symmetry code; false (C untouched) for codes without
// a rule (4 and values outside 0..9).
bool ApplySymmetry(int code, const double b[6][6], double c[6][6]);
// The Lagrangian strain of cell h against the reference h0, Voigt order.
void VoigtStrain(const Mat3& h0, const Mat3& h, double e[6]);

// The sums over stored steps that the constants come from.
struct StrainSums {
    double steps = 0.0, temperature = 0.0, e[6] = {}, ee[6][6] = {};
    void Add(const double strain[6], double kelvin);
    StrainSums& operator+=(const StrainSums& o);
    StrainSums& operator-=(const StrainSums& o);
};
// C = k_B T / V0 · ⟨δε δε⟩⁻¹ (GPa) by the symmetry code; false (C
// untouched) for a code without a rule. regular: whether the strains'
// covariance could be inverted.
bool ConstantsOf(const StrainSums& s, double v0, int code, double c[6][6], bool& regular);

// The constants over every step read, each with its standard error by the
// jackknife over kBlocks consecutive blocks of steps (blocks far longer
// than the strains' correlation are independent), and over each half of
// the steps. The error is at least half the halves' difference: a cell
// whose shape swings slowly, over more than a block, moves the halves
// apart while the blocks still agree.
struct ElasticConstants {
    enum class Verdict { ok, tooFewSteps, noSymmetryRule, constantCell, singular };
    static constexpr std::size_t kBlocks = 32;
    static constexpr std::size_t kLeastSteps = 100;
    // A constant whose error is more than this share of it is not to be
    // trusted.
    static constexpr double kTrustedErrorShare = base::kTrustedErrorShare;

    Verdict verdict = Verdict::tooFewSteps;
    std::size_t steps = 0;
    double value[6][6] = {}, error[6][6] = {};
    double halves[2][6][6] = {}; // over the first and the second half of the steps
};
// strain: Voigt strains of the steps in order; temperature (K) at the same steps.
ElasticConstants ElasticConstantsWithErrors(const std::vector<std::array<double, 6>>& strain,
                                            const std::vector<double>& temperature, double v0, int code);
// The title of constant (i, j) (0-based): "C11 = 163.2 +/- 4.1 GPa (halves
// 160.1 and 166.0)", said not to be trusted above kTrustedErrorShare, or
// "not available" with why.
std::string ElasticTitle(const ElasticConstants& c, int i, int j, int code);
int CalcElasticity(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* result);

} // namespace velt::analysis
