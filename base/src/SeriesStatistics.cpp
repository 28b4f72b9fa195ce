#include "VeltBS/SeriesStatistics.h"

#include "VeltBS/GreenKubo.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velt::base {

namespace {

// g = 1 + 2 Σ ρ(k) of values about their mean (the biased estimate of ρ,
// which keeps the sum stable at long lags), to Sokal's window.
double Inefficiency(const std::vector<double>& deviation)
{
    const std::size_t n = deviation.size();
    const std::vector<double> c = AutocorrelationOverAllOrigins(deviation.data(), n, n);
    if (c.empty() || !(c[0] > 0.0))
        return 1.0;
    double g = 1.0;
    for (std::size_t k = 1; k < n; ++k) {
        g += 2.0 * c[k] / c[0] * static_cast<double>(n - k) / static_cast<double>(n);
        if (static_cast<double>(k) >= SeriesMean::kWindowFactor * g)
            break;
    }
    return std::max(g, 1.0);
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

// The longest blocks of which n values hold Settling::kLeastBlocks pairs: a
// power of two.
std::size_t LongestBlock(std::size_t n)
{
    std::size_t block = 1;
    while (n / (2 * block) >= Settling::kLeastBlocks)
        block *= 2;
    return block;
}

// The Allan variance over the longest blocks falls well below that over a
// quarter of their length.
bool AllanFalls(const double* x, std::size_t n, std::size_t block, double& longer)
{
    longer = AllanVariance(x, n, block);
    return longer <= 0.8 * AllanVariance(x, n, std::max<std::size_t>(1, block / 4));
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
    s.error = std::sqrt(s.variance * s.inefficiency / static_cast<double>(n));
    return s;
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
    if (n < 4)
        return s;
    const double drift = s.secondHalf - s.firstHalf;
    const double halves = 1.0 / static_cast<double>(half) + 1.0 / static_cast<double>(n - half);

    // The later half's fluctuations about its own straight line: a settling
    // start in the first half is not counted as noise, nor a drift within
    // the later half.
    const std::size_t laterCount = n - half;
    const double* later = x + half;
    std::vector<double> residual(laterCount);
    double laterSquare = 0.0;
    {
        const double centre = 0.5 * static_cast<double>(laterCount - 1);
        double sxy = 0.0, sxx = 0.0;
        for (std::size_t i = 0; i < laterCount; ++i) {
            sxy += (static_cast<double>(i) - centre) * (later[i] - s.secondHalf);
            sxx += (static_cast<double>(i) - centre) * (static_cast<double>(i) - centre);
        }
        const double slope = sxx > 0.0 ? sxy / sxx : 0.0;
        for (std::size_t i = 0; i < laterCount; ++i) {
            residual[i] = later[i] - s.secondHalf - slope * (static_cast<double>(i) - centre);
            laterSquare += residual[i] * residual[i];
        }
    }
    const double laterVariance = laterSquare / static_cast<double>(laterCount);
    const double apparent = drift == 0.0 ? 0.0 : drift / std::sqrt(laterVariance * Inefficiency(residual) * halves);
    const bool seemsToDrift = !(std::fabs(apparent) <= Settling::kDriftErrors);

    // A drift many times the later half's spread needs no noise level.
    const double laterSpread = std::sqrt(laterVariance);
    if (seemsToDrift && std::fabs(drift) > Settling::kLargeDrift * laterSpread) {
        s.verdict = Settling::Verdict::drifts;
        return s;
    }

    // The later half's noise level: the Allan variance at the longest
    // blocks it holds kLeastBlocks of falls well below that at a quarter of
    // their length only once the blocks are longer than its correlation;
    // there it gives the variance of a mean, 2·A(m)·m/count.
    const std::size_t block = LongestBlock(laterCount);
    // Too few values for blocks of two: nothing can be judged.
    if (block < 2)
        return s;
    {
        double longer = 0.0;
        if (AllanFalls(later, laterCount, block, longer)) {
            const double t = drift / std::sqrt(2.0 * static_cast<double>(block) * longer * halves);
            s.verdict = std::fabs(t) > Settling::kDriftErrors ? Settling::Verdict::drifts : Settling::Verdict::settled;
            return s;
        }
    }
    s.verdict = seemsToDrift ? Settling::Verdict::tooShortToJudge : Settling::Verdict::settled;
    return s;
}

bool NoiseEstablished(const double* x, std::size_t n)
{
    if (n > 0 && std::all_of(x, x + n, [&](double v) { return v == x[0]; }))
        return true;
    const std::size_t block = LongestBlock(n);
    double longer = 0.0;
    return block >= 2 && AllanFalls(x, n, block, longer);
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
