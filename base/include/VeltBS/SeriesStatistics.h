#pragma once
// Statistics of a series of values at successive stored steps: the mean
// with its standard error, and whether the series has settled.
//
// The error of a mean counts the series' correlation: SE = √(σ²·g/n),
// with g = 1 + 2 Σ ρ(k) the statistical inefficiency, summed over Sokal's
// window (the first lag M ≥ kWindowFactor·g). Settling compares the means
// of the two halves: a drift is called only against a noise level that
// the later half establishes (its Allan variance falls with the block
// length, so that its blocks are longer than its correlation), or when
// the halves differ by many times the later half's spread; an apparent
// drift against no established noise is too short to judge.
#include <cstddef>
#include <limits>

#pragma GCC visibility push(default)

namespace velt::base {

// A value whose standard error is more than this share of it is not to be
// trusted: one limit for every value the suite computes from a run.
inline constexpr double kTrustedErrorShare = 0.25;

struct SeriesMean {
    static constexpr double kWindowFactor = 5.0;

    std::size_t count = 0;
    double mean = std::numeric_limits<double>::quiet_NaN();
    double variance = std::numeric_limits<double>::quiet_NaN(); // about the mean, over n
    double inefficiency = std::numeric_limits<double>::quiet_NaN(); // g ≥ 1, in stored steps
    double error = std::numeric_limits<double>::quiet_NaN(); // standard error of the mean

    // The number of correlation times (g/2 stored steps each) the series spans.
    double CorrelationTimes() const { return static_cast<double>(count) / (0.5 * inefficiency); }
};

// The mean of x[0..n) with its error; NaN values where n < 2.
SeriesMean MeanWithError(const double* x, std::size_t n);

struct Settling {
    enum class Verdict { settled, drifts, tooShortToJudge };
    // The halves' means differ by more than this many standard errors.
    static constexpr double kDriftErrors = 4.0;
    // ... or by more than this many standard deviations of the later half.
    static constexpr double kLargeDrift = 5.0;
    // The later half's blocks whose Allan variance judges its noise: at
    // least this many of them.
    static constexpr std::size_t kLeastBlocks = 8;

    Verdict verdict = Verdict::tooShortToJudge;
    double firstHalf = std::numeric_limits<double>::quiet_NaN();
    double secondHalf = std::numeric_limits<double>::quiet_NaN();
};

// Halves [0, n/2) and [n/2, n). A series whose later half holds fewer
// than kLeastBlocks blocks of two values is too short to judge, unless its
// halves differ by kLargeDrift spreads; a constant one has settled.
Settling JudgeSettling(const double* x, std::size_t n);

// Whether the series' noise level shows within it: its Allan variance over
// the longest blocks it holds Settling::kLeastBlocks pairs of falls well
// below that over a quarter of their length, as it does only once the
// blocks are longer than the series' correlation. A constant series has one.
bool NoiseEstablished(const double* x, std::size_t n);

// The first of the starts n/kSettledStarts, 2n/kSettledStarts, … (keeping
// at least a quarter of the series) from which JudgeSettling finds the
// rest settled; n when there is none.
inline constexpr std::size_t kSettledStarts = 20;
std::size_t FirstSettledStart(const double* x, std::size_t n);

} // namespace velt::base

#pragma GCC visibility pop
