#pragma once
// Statistics of a series of values at successive stored steps: the mean
// with its standard error, and whether the series has settled.
//
// The error of a mean counts the series' correlation: SE = √(σ²·g/n),
// with g = 1 + 2 Σ ρ(k) the statistical inefficiency, summed over Sokal's
// window (the first lag M ≥ kWindowFactor·g), σ² and each ρ(k) given back
// what the series' own mean takes from them (about g/n of the variance),
// which a series of few correlation times would otherwise lose from its
// error. Settling is a test for a
// steady trend: a line fitted to the series, its slope against its own
// error; it is judged only where the series spans enough of its
// correlation time to establish its noise.
#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>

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
    // The variance given back the share the series' own mean takes from
    // it, g/n (at most doubled).
    double CorrectedVariance() const
    {
        return variance / std::max(0.5, 1.0 - inefficiency / static_cast<double>(count));
    }
};

// The mean of x[0..n) with its error; NaN values where n < 2.
SeriesMean MeanWithError(const double* x, std::size_t n);

// The mean of x[0..n) with its error from block averages: the series cut
// into `blocks` blocks of equal length (the first n mod blocks values left
// out of them), the error the standard error of the blocks' means. Blocks
// much longer than the series' correlation make the error count it whole,
// where a sum over correlations cut at a window may not. The error is NaN
// where a block would hold fewer than two values.
inline constexpr std::size_t kMeanBlocks = 10;
struct BlockMean {
    double mean = std::numeric_limits<double>::quiet_NaN();
    double error = std::numeric_limits<double>::quiet_NaN();
};
BlockMean BlockAverage(const double* x, std::size_t n, std::size_t blocks = kMeanBlocks);

// A number in a sentence: `digits` significant digits, never "-0".
std::string SentenceNumber(double v, int digits = 3);
// An error below this share of its value (below what single-precision
// sums resolve) is shown as none: 0.
inline constexpr double kUnresolvedShare = 1e-6;
double ShownError(double value, double error);
// The value part of WithError: "1.386" of 1.3859 ± 0.0021.
std::string ValueText(double value, double error);
// A value and its error, "1.386 ± 0.0021": the error to two significant
// digits and the value to the same place; the value alone (to four
// digits) when the error is not a number.
std::string WithError(double value, double error);

struct Settling {
    enum class Verdict { settled, drifts, tooShortToJudge };
    // Fewer values than this are too few to judge.
    static constexpr std::size_t kLeastSteps = 20;
    // The noise level comes from overlapping batches of 1/kBatches of the
    // series.
    static constexpr std::size_t kBatches = 10;
    // The trend's Student t is taken at this two-sided share: a stationary
    // series is called drifting in about twice as many runs, the noise
    // level's own error counted.
    static constexpr double kFalseAlarms = 0.01;
    // Residuals show their noise level when their variance of a mean from
    // batches of 1/kBatches of them is at most this many times that from
    // batches a quarter as long (a series that spans few of its correlation
    // times keeps growing with the batch length, and so does a curve).
    static constexpr double kNoiseGrowth = 2.5;
    // Where they do not, a trend that changes the series by more than this
    // many standard deviations of the later half still drifts.
    static constexpr double kLargeDrift = 8.0;

    Verdict verdict = Verdict::tooShortToJudge;
    bool fewValues = false; // too short to judge: fewer than kLeastSteps values
    double firstHalf = std::numeric_limits<double>::quiet_NaN();
    double secondHalf = std::numeric_limits<double>::quiet_NaN();
    // The least-squares line's change from the first value to the last,
    // and its standard error.
    double trend = std::numeric_limits<double>::quiet_NaN();
    double trendError = std::numeric_limits<double>::quiet_NaN();
};

// Whether x[0..n) drifts: the slope of a straight line fitted to the whole
// series against its error, from the variance of a mean of the later half
// about its own line (overlapping batch means, which count the
// correlation), at a Student t of kFalseAlarms. The later half is the part
// that has settled if any has: a settling start is no noise. That noise
// must be established, and no curve be left about the whole line; where
// they are not, only a trend of more than kLargeDrift spreads drifts, the
// rest is too short to judge. A constant series has settled; one of fewer
// than kLeastSteps values is too short to judge. The halves' means are
// given for the sentences.
Settling JudgeSettling(const double* x, std::size_t n);

// Whether the series' noise level shows within it: its Allan variance over
// the longest blocks it holds kNoiseBlocks pairs of falls well below that
// over a quarter of their length, as it does only once the blocks are
// longer than the series' correlation. A constant series has one.
inline constexpr std::size_t kNoiseBlocks = 8;
bool NoiseEstablished(const double* x, std::size_t n);

// The first of the starts n/kSettledStarts, 2n/kSettledStarts, … (keeping
// at least a quarter of the series) from which JudgeSettling finds the
// rest settled; n when there is none.
inline constexpr std::size_t kSettledStarts = 20;
std::size_t FirstSettledStart(const double* x, std::size_t n);

} // namespace velt::base

#pragma GCC visibility pop
