#include "VeltBS/SeriesStatistics.h"

#include "VeltBS/GreenKubo.h"
#include "platform/NumericLocale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velt::base {

namespace {

// g = 1 + 2 Σ ρ(k) of values about their mean (the biased estimate of ρ,
// which keeps the sum stable at long lags), to Sokal's window M. The mean
// the values are taken about holds their own fluctuation, about g/n of
// their variance, which every product then lacks: the sum over the 2M + 1
// lags of the window, each weighted as above, comes out low by about
// (2M + 1 − M(M + 1)/n)·g/n, a third of g for a series of fifteen
// correlation times. That share is put back, up to a doubling (a window
// over half the series: too few correlation times to tell more, which the
// callers judge).
double Inefficiency(const std::vector<double>& deviation)
{
    const std::size_t n = deviation.size();
    const std::vector<double> c = AutocorrelationOverAllOrigins(deviation.data(), n, n);
    if (c.empty() || !(c[0] > 0.0))
        return 1.0;
    double g = 1.0;
    std::size_t window = 0;
    for (std::size_t k = 1; k < n; ++k) {
        g += 2.0 * c[k] / c[0] * static_cast<double>(n - k) / static_cast<double>(n);
        window = k;
        if (static_cast<double>(k) >= SeriesMean::kWindowFactor * g)
            break;
    }
    const double m = static_cast<double>(window), nd = static_cast<double>(n);
    const double lost = std::min(0.5, (2.0 * m + 1.0 - m * (m + 1.0) / nd) / nd);
    return std::max(g, 1.0) / (1.0 - lost);
}

// Half the mean square difference of neighbouring blocks of m values,
// over every start (the overlapping Allan variance).
double AllanVariance(const double* x, std::size_t n, std::size_t m)
{
    std::vector<double> sum(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        sum[i + 1] = sum[i] + x[i];
    double total = 0.0;
    std::size_t count = 0;
    for (std::size_t j = 0; j + 2 * m <= n; ++j) {
        const double d = (sum[j + 2 * m] - 2.0 * sum[j + m] + sum[j]) / static_cast<double>(m);
        total += d * d;
        ++count;
    }
    return count ? total / (2.0 * static_cast<double>(count)) : std::numeric_limits<double>::quiet_NaN();
}

// The variance of the mean of x[0..n) times n (σ²·g), from the means of
// its overlapping batches of m values: m·n/(n − m) times their mean square
// deviation from the whole mean.
double LongRunVariance(const double* x, std::size_t n, std::size_t m)
{
    std::vector<double> sum(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        sum[i + 1] = sum[i] + x[i];
    const double mean = sum[n] / static_cast<double>(n);
    double square = 0.0;
    for (std::size_t j = 0; j + m <= n; ++j) {
        const double d = (sum[j + m] - sum[j]) / static_cast<double>(m) - mean;
        square += d * d;
    }
    const double batches = static_cast<double>(n - m + 1), md = static_cast<double>(m);
    return md * static_cast<double>(n) / static_cast<double>(n - m) * square / batches;
}

// The same of residuals about a least-squares line, corrected for what the
// line takes from their slow part: divided by its expectation for white
// noise of unit variance, and taken where it would stop growing with the
// batch length, (4 V(m) − V(m/4))/3, its bias falling as 1/m (never below
// V(m): a series that swings keeps its long-batch value).
double LongRunVarianceAboutLine(const double* r, std::size_t n, std::size_t m)
{
    auto corrected = [&](std::size_t b) {
        const double nd = static_cast<double>(n), bd = static_cast<double>(b);
        const double centre = 0.5 * (nd - 1.0), suu = nd * (nd * nd - 1.0) / 12.0;
        double white = 0.0;
        for (std::size_t j = 0; j + b <= n; ++j) {
            const double u = static_cast<double>(j) + 0.5 * (bd - 1.0) - centre;
            white += 1.0 / bd - 1.0 / nd - u * u / suu;
        }
        white *= bd * nd / ((nd - bd + 1.0) * (nd - bd));
        return LongRunVariance(r, n, b) / white;
    };
    const double v = corrected(m);
    return m >= 4 ? std::max(v, (4.0 * v - corrected(m / 4)) / 3.0) : v;
}

// The values of x[0..n) less their least-squares line; the line's slope.
double LineResiduals(const double* x, std::size_t n, std::vector<double>& residual)
{
    const double centre = 0.5 * static_cast<double>(n - 1);
    double mean = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        mean += x[i];
    mean /= static_cast<double>(n);
    double sxy = 0.0, sxx = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) - centre;
        sxy += u * (x[i] - mean);
        sxx += u * u;
    }
    const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
    residual.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        residual[i] = x[i] - mean - slope * (static_cast<double>(i) - centre);
    return slope;
}

// The variance of residuals, per value.
double VarianceOf(const std::vector<double>& residual)
{
    double square = 0.0;
    for (double r : residual)
        square += r * r;
    return square / static_cast<double>(residual.size());
}

// Whether residuals about a line show their noise level: their variance
// of a mean has stopped growing with the batch length (a series that spans
// few of its correlation times, or a curve left in them, keeps growing).
// Either is taken as at least the values' own variance, g ≥ 1, as for the
// error of a mean: a series that swings to and fro has no smaller noise.
bool ResidualNoiseEstablished(const std::vector<double>& residual)
{
    const std::size_t batch = residual.size() / Settling::kBatches;
    if (batch < 4) // too few values for batches: the correlation must be short against them
        return static_cast<double>(residual.size()) >= 5.0 * Inefficiency(residual);
    const double floor = VarianceOf(residual);
    return std::max(LongRunVariance(residual.data(), residual.size(), batch), floor) <=
        Settling::kNoiseGrowth * std::max(LongRunVariance(residual.data(), residual.size(), batch / 4), floor);
}

// The two-sided Student t of kFalseAlarms at `dof` degrees of freedom
// (Cornish-Fisher from the normal quantile; within 1e-4 from 8 on).
double StudentQuantile(double dof)
{
    constexpr double z = 2.5758293035489004; // normal, 1 − kFalseAlarms/2
    static_assert(Settling::kFalseAlarms == 0.01);
    const double z2 = z * z, z3 = z2 * z, z5 = z3 * z2, z7 = z5 * z2, z9 = z7 * z2;
    return z + (z3 + z) / (4.0 * dof) + (5.0 * z5 + 16.0 * z3 + 3.0 * z) / (96.0 * dof * dof) +
        (3.0 * z7 + 19.0 * z5 + 17.0 * z3 - 15.0 * z) / (384.0 * dof * dof * dof) +
        (79.0 * z9 + 776.0 * z7 + 1482.0 * z5 - 1920.0 * z3 - 945.0 * z) / (92160.0 * dof * dof * dof * dof);
}

} // namespace

SeriesMean MeanWithError(const double* x, std::size_t n)
{
    SeriesMean s;
    s.count = n;
    if (n < 2)
        return s;
    double mean = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        mean += x[i];
    mean /= static_cast<double>(n);
    std::vector<double> d(n);
    double square = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        d[i] = x[i] - mean;
        square += d[i] * d[i];
    }
    s.mean = mean;
    s.variance = square / static_cast<double>(n);
    s.inefficiency = Inefficiency(d);
    s.error = std::sqrt(s.CorrectedVariance() * s.inefficiency / static_cast<double>(n));
    return s;
}

BlockMean BlockAverage(const double* x, std::size_t n, std::size_t blocks)
{
    BlockMean b;
    if (n == 0)
        return b;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        sum += x[i];
    b.mean = sum / static_cast<double>(n);
    const std::size_t length = blocks > 1 ? n / blocks : 0;
    if (length < 2)
        return b;
    const double* first = x + n % blocks;
    std::vector<double> means(blocks, 0.0);
    for (std::size_t k = 0; k < blocks; ++k) {
        for (std::size_t i = 0; i < length; ++i)
            means[k] += first[k * length + i];
        means[k] /= static_cast<double>(length);
    }
    double centre = 0.0, square = 0.0;
    for (double m : means)
        centre += m;
    centre /= static_cast<double>(blocks);
    for (double m : means)
        square += (m - centre) * (m - centre);
    b.error = std::sqrt(square / static_cast<double>(blocks - 1) / static_cast<double>(blocks));
    return b;
}

std::string SentenceNumber(double v, int digits)
{
    if (std::isnan(v))
        return "unknown";
    if (v == 0.0)
        return "0";
    if (std::isinf(v))
        return v > 0 ? "infinite" : "minus infinite";
    const double magnitude = std::fabs(v);
    const int exponent = magnitude > 0.0 ? static_cast<int>(std::floor(std::log10(magnitude))) : 0;
    const int decimals = std::clamp(digits - 1 - exponent, 0, 12);
    std::string s = platform::FormatC("%.*f", decimals, v);
    // Rounded to zero, a small negative value must not read "-0".
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

namespace {

// The decimal places of an error given to two significant digits.
int ErrorDecimals(double error)
{
    return std::clamp(1 - static_cast<int>(std::floor(std::log10(error))), 0, 12);
}

} // namespace

double ShownError(double value, double error)
{
    return std::isfinite(error) && error <= kUnresolvedShare * std::fabs(value) ? 0.0 : error;
}

std::string ValueText(double value, double error)
{
    error = ShownError(value, error);
    if (!std::isfinite(value) || !std::isfinite(error) || error <= 0.0)
        return SentenceNumber(value, 4);
    std::string v = platform::FormatC("%.*f", ErrorDecimals(error), value);
    // Rounded to zero, a small negative value must not read "-0".
    if (v[0] == '-' && v.find_first_not_of("-0.") == std::string::npos)
        v.erase(0, 1);
    return v;
}

std::string WithError(double value, double error)
{
    error = ShownError(value, error);
    const std::string v = ValueText(value, error);
    if (!std::isfinite(value) || !std::isfinite(error))
        return v;
    if (error <= 0.0)
        return v + " ± 0";
    return v + " ± " + platform::FormatC("%.*f", ErrorDecimals(error), error);
}

Settling JudgeSettling(const double* x, std::size_t n)
{
    Settling s;
    const std::size_t half = n / 2;
    if (half == 0)
        return s;
    auto mean = [&](std::size_t from, std::size_t to) {
        double m = 0.0;
        for (std::size_t i = from; i < to; ++i)
            m += x[i];
        return m / static_cast<double>(to - from);
    };
    s.firstHalf = mean(0, half);
    s.secondHalf = mean(half, n);
    if (std::all_of(x, x + n, [&](double v) { return v == x[0]; })) {
        s.verdict = Settling::Verdict::settled;
        return s;
    }
    if (n < Settling::kLeastSteps) {
        s.fewValues = true;
        return s;
    }

    std::vector<double> residual;
    const double slope = LineResiduals(x, n, residual);
    const double span = static_cast<double>(n - 1);
    s.trend = slope * span;

    // The slope's error: the variance of a mean of the later half about its
    // own line, the part that has settled if any has (a settling start is no
    // noise), over Σ(i − ī)².
    std::vector<double> later;
    LineResiduals(x + half, n - half, later);
    const std::size_t m = later.size(), batch = std::max<std::size_t>(1, m / Settling::kBatches);
    // (Taken as at least half the values' own variance: a series that swings
    // to and fro has a variance of a mean near 0, but no steadier trend.)
    const double noise = std::max(LongRunVarianceAboutLine(later.data(), m, batch), 0.5 * VarianceOf(later));
    const double sxx = span * (span + 1.0) * (span + 2.0) / 12.0;
    s.trendError = std::sqrt(noise / sxx) * span;

    // That noise must be established, and no curve be left about the line.
    if (!ResidualNoiseEstablished(later) || !ResidualNoiseEstablished(residual)) {
        double square = 0.0;
        for (std::size_t i = half; i < n; ++i)
            square += (x[i] - s.secondHalf) * (x[i] - s.secondHalf);
        const double spread = std::sqrt(square / static_cast<double>(n - half));
        if (std::fabs(s.trend) > Settling::kLargeDrift * spread)
            s.verdict = Settling::Verdict::drifts;
        return s;
    }

    // Overlapping batch means have about 1.5 (n/m − 1) degrees of freedom.
    const double dof = batch > 1 ? 1.5 * (static_cast<double>(m) / static_cast<double>(batch) - 1.0) - 1.0
                                 : static_cast<double>(m - 2);
    const bool drifts = !(std::fabs(s.trend) <= StudentQuantile(dof) * s.trendError);
    s.verdict = drifts ? Settling::Verdict::drifts : Settling::Verdict::settled;
    return s;
}

bool NoiseEstablished(const double* x, std::size_t n)
{
    if (n > 0 && std::all_of(x, x + n, [&](double v) { return v == x[0]; }))
        return true;
    // The longest blocks of which the series holds kNoiseBlocks pairs.
    std::size_t block = 1;
    while (n / (2 * block) >= kNoiseBlocks)
        block *= 2;
    return block >= 2 && AllanVariance(x, n, block) <= 0.8 * AllanVariance(x, n, std::max<std::size_t>(1, block / 4));
}

std::size_t FirstSettledStart(const double* x, std::size_t n)
{
    for (std::size_t k = 1; 4 * k <= 3 * kSettledStarts; ++k) {
        const std::size_t from = k * n / kSettledStarts;
        if (from > 0 && JudgeSettling(x + from, n - from).verdict == Settling::Verdict::settled)
            return from;
    }
    return n;
}

} // namespace velt::base
