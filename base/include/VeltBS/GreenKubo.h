#pragma once
// The shear viscosity of a run by Green-Kubo: η = V/(k_B T) ∫ C(t) dt,
// with C the autocorrelation of the three off-diagonal stresses averaged
// over every time origin of the stored steps, integrated to the plateau of
// its running integral, with the standard error of that value.
//
// The error comes from partial estimates: the running integral of each
// component over each of kOriginBlocks blocks of time origins (blocks far
// longer than the correlation and the three components are independent
// estimates of the same integral). The window [a, 2a] may be the plateau
// when the integral has settled from half its start, u: over every
// doubling window after [u, 2u] up to the longest lag searched its mean
// neither rises by more than kRiseErrors nor falls by more than
// kLeaveErrors standard errors (of that change, from the partial
// estimates) from its mean over [u, 2u]; a tail still to come shows as a
// rise, judged the more strictly. The window also starts
// kWindowCorrelationTimes integrated correlation times out. The run must
// hold kRunPerSettling times the first such start, or there is no plateau
// within it: a short run's noise hides a slow tail, and an early window
// misses it. Of the starts that pass from the first one up to twice it,
// the latest gives the plateau, and its error holds, beside its own, what
// the integral still gains over the next window and the error of that
// change: what the tail beyond the window may still add, as far as the
// data can tell. The
// window ends by half the longest lag searched (a quarter of the steps),
// so that the next one ends by it; a run shorter than kRunPerWindowEnd
// window ends gives a value not to be trusted, and its error counts the
// change over the next window either way and kUnresolvedErrors errors of
// it: a tail slower than the window may hide in the noise of such a run,
// the more often as the run holds the lower values. Used by the main program's physical
// properties and by the analysis program, so that the same stored steps
// give the same viscosity in both.
//
// Units: stresses GPa, temperature K, volume Å³, times fs, viscosity cP.
#include <array>
#include <cstddef>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::base {

struct ShearViscosity {
    enum class Verdict {
        ok,
        tooFewSteps, // fewer stored steps than kLeastSteps
        noShearStress, // the stresses are zero (or not numbers) at every step
        stepsTooFarApart, // the integrated correlation time is shorter than the stored-step spacing
        noPlateau, // the running integral settles too late (or never) within the run
    };
    static constexpr std::size_t kLeastSteps = 32;
    // Blocks of time origins; with the three components they give the
    // partial estimates.
    static constexpr std::size_t kOriginBlocks = 6;
    static constexpr std::size_t kPartials = 3 * kOriginBlocks;
    // How far, in standard errors of the change, the running integral may
    // fall, and rise, over a later window once it has settled.
    static constexpr double kLeaveErrors = 2.0;
    static constexpr double kRiseErrors = 1.5;
    // The plateau starts at least this many integrated correlation times
    // (∫C/C(0) up to its value) out: past a fast first drop.
    static constexpr double kWindowCorrelationTimes = 3.0;
    // The steps read number at least this many times the lag from which
    // the integral first settles.
    static constexpr std::size_t kRunPerSettling = 32;
    // A value is not to be trusted unless the steps read number this many
    // times the end of its window: a tail slower than the window would hide
    // in the noise of a shorter run.
    static constexpr std::size_t kRunPerWindowEnd = 32;
    // Errors of the change over the next window that the error of a value
    // from such a short run counts.
    static constexpr double kUnresolvedErrors = 2.0;

    Verdict verdict = Verdict::tooFewSteps;
    double viscosity; // cP, the mean running integral over the window; NaN unless ok
    double error; // cP, the standard error of viscosity; NaN unless ok
    std::array<double, 2> halves; // cP, the same window over each half of the steps
    double windowStart = 0.0, windowEnd = 0.0; // fs
    bool shortForWindow = false; // fewer steps than kRunPerWindowEnd window ends: not to be trusted
    double longestLag = 0.0; // fs, the end of the longest window searched
    double latestSettling = 0.0; // fs, the latest lag from which the integral may first settle
    double spacing = 0.0; // fs between stored steps
    double correlationTime = 0.0; // fs, ∫C/C(0) to the plateau; 0 when there is none
    std::size_t steps = 0;
    std::vector<double> correlation; // GPa², lag k = k·spacing, over every origin
    std::vector<double> running; // cP, V/(k_B T) ∫0^t C by the trapezoid rule

    ShearViscosity();
};

// stress: the xy, yz and zx components at each stored step; temperature
// and volume at the same steps. lags: how many lags of the correlation to
// keep (0: a quarter of the steps and one); the plateau is looked for up
// to a quarter of the steps, and never beyond the lags kept.
ShearViscosity GreenKuboShearViscosity(const std::array<std::vector<double>, 3>& stress,
                                       const std::vector<double>& temperature, const std::vector<double>& volume,
                                       double spacing, std::size_t lags = 0);

// Σ x(t)·x(t+k) / (n − k) for k = 0 .. lags − 1, by FFT.
std::vector<double> AutocorrelationOverAllOrigins(const double* x, std::size_t n, std::size_t lags);

} // namespace velt::base

#pragma GCC visibility pop
