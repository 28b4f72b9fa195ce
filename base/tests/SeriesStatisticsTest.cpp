// The mean of a correlated series with its error, and whether a series
// has settled, over many seeds of series whose statistics are known.
#include "VeltBS/SeriesStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using velt::base::JudgeSettling;
using velt::base::MeanWithError;
using velt::base::Settling;

namespace {

// A stationary first-order autoregressive series of unit spread and mean
// 0 whose correlation falls by e over `time` steps, plus `settle` times
// e^(−i / (relax·n)): a start that relaxes within the first part of the run.
std::vector<double> Series(std::size_t n, double time, double settle, std::uint64_t seed, double relax = 0.15)
{
    std::mt19937_64 bits(seed);
    std::normal_distribution<double> gauss;
    const double memory = std::exp(-1.0 / time), kick = std::sqrt(1.0 - memory * memory);
    std::vector<double> x(n);
    double v = gauss(bits);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = v + settle * std::exp(-static_cast<double>(i) / (relax * static_cast<double>(n)));
        v = memory * v + kick * gauss(bits);
    }
    return x;
}

} // namespace

// The error counts the correlation: g = (1 + φ)/(1 − φ) for memory φ, and
// two errors cover the true mean in about 95 % of runs.
TEST(SeriesStatistics, MeanErrorCountsTheCorrelationOverManySeeds)
{
    for (double time : {0.5, 5.0, 20.0}) {
        const double memory = std::exp(-1.0 / time), g = (1.0 + memory) / (1.0 - memory);
        const std::size_t n = 4000;
        int covered = 0;
        double errors = 0.0;
        const int seeds = 120;
        for (int seed = 1; seed <= seeds; ++seed) {
            const std::vector<double> x = Series(n, time, 0.0, static_cast<std::uint64_t>(seed));
            const auto m = MeanWithError(x.data(), x.size());
            covered += std::fabs(m.mean) <= 2.0 * m.error;
            errors += m.error / seeds;
        }
        EXPECT_NEAR(errors / std::sqrt(g / static_cast<double>(n)), 1.0, 0.15) << "correlation time " << time;
        EXPECT_GE(covered, 0.9 * seeds) << "correlation time " << time;
    }
    // Too few values for an error; a constant has none.
    const double one = 3.0;
    EXPECT_TRUE(std::isnan(MeanWithError(&one, 1).error));
    const std::vector<double> flat(10, 2.5);
    EXPECT_EQ(MeanWithError(flat.data(), flat.size()).error, 0.0);
}

// A stationary run spanning only 5 to 10 of its correlation times wanders
// as if it drifted; it must not read as drifting, while a long one reads
// as settled and a run whose start relaxes by many spreads drifts, or in
// a short run at least never reads as settled.
TEST(SeriesStatistics, SettlingTellsADriftFromAShortStationaryRun)
{
    struct Case {
        const char* what;
        std::size_t n;
        double time, settle, relax;
        Settling::Verdict expected;
        double share; // of the seeds at least
    };
    const Case cases[] = {
        {"5 correlation times", 500, 100.0, 0.0, 0.15, Settling::Verdict::drifts, 0.0},
        {"10 correlation times", 1000, 100.0, 0.0, 0.15, Settling::Verdict::drifts, 0.0},
        {"200 correlation times", 4000, 20.0, 0.0, 0.15, Settling::Verdict::settled, 0.97},
        {"a start 20 spreads off", 4000, 20.0, 20.0, 0.15, Settling::Verdict::drifts, 0.95},
        // Its curved relaxation is no noise of the first half.
        {"a short run whose start is 10 spreads off", 400, 4.5, 10.0, 0.1, Settling::Verdict::settled, 0.0},
    };
    for (const Case& k : cases) {
        const int seeds = 120;
        int hits = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
            const std::vector<double> x =
                Series(k.n, k.time, k.settle, static_cast<std::uint64_t>(1000 + seed), k.relax);
            hits += JudgeSettling(x.data(), x.size()).verdict == k.expected;
        }
        if (k.share == 0.0)
            EXPECT_LT(hits, 0.05 * seeds) << k.what << ": judged " << static_cast<int>(k.expected) << " in " << hits
                                          << " of " << seeds;
        else
            EXPECT_GE(hits, k.share * seeds) << k.what;
    }
}

TEST(SeriesStatistics, SettlingOfTinyAndConstantSeries)
{
    const std::vector<double> two {1.0, 2.0};
    const Settling s = JudgeSettling(two.data(), two.size());
    EXPECT_EQ(s.verdict, Settling::Verdict::tooShortToJudge);
    EXPECT_EQ(s.firstHalf, 1.0);
    EXPECT_EQ(s.secondHalf, 2.0);
    const std::vector<double> flat(100, 7.0);
    EXPECT_EQ(JudgeSettling(flat.data(), flat.size()).verdict, Settling::Verdict::settled);
    std::vector<double> step(100, 7.0);
    for (std::size_t i = 50; i < 100; ++i)
        step[i] = 8.0;
    EXPECT_EQ(JudgeSettling(step.data(), step.size()).verdict, Settling::Verdict::drifts);
}

// A series shows its noise level when it spans many of its correlation
// times, not when its blocks of a sixteenth of it are shorter than its
// correlation (the square of a dipole that turns over longer than the run).
TEST(SeriesStatistics, NoiseIsEstablishedOnlyOverManyCorrelationTimes)
{
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        const std::vector<double> many = Series(20000, 10.0, 0.0, seed);
        EXPECT_TRUE(velt::base::NoiseEstablished(many.data(), many.size())) << "seed " << seed;
        const std::vector<double> few = Series(4000, 1000.0, 0.0, seed);
        EXPECT_FALSE(velt::base::NoiseEstablished(few.data(), few.size())) << "seed " << seed;
    }
    const std::vector<double> flat(100, 7.0);
    EXPECT_TRUE(velt::base::NoiseEstablished(flat.data(), flat.size()));
    const std::vector<double> three {1.0, 2.0, 3.0};
    EXPECT_FALSE(velt::base::NoiseEstablished(three.data(), three.size())) << "three values hold no blocks of two";
}
