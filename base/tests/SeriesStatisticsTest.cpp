// The mean of a correlated series with its error, and whether a series
// has settled, over many seeds of series whose statistics are known.
#include "VeltBS/SeriesStatistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

using velt::base::BlockAverage;
using velt::base::FirstSettledStart;
using velt::base::JudgeSettling;
using velt::base::MeanWithError;
using velt::base::Settling;

namespace {

// A stationary first-order autoregressive series of unit spread and mean
// 0 whose correlation falls by e over `time` steps, plus `settle` times
// e^(−i / (relax·n)): a start that relaxes within the first part of the run;
// plus a steady drift of `drift` spreads over the whole run.
std::vector<double> Series(std::size_t n, double time, double settle, std::uint64_t seed, double relax = 0.15,
                           double drift = 0.0)
{
    std::mt19937_64 bits(seed);
    std::normal_distribution<double> gauss;
    const double memory = std::exp(-1.0 / time), kick = std::sqrt(1.0 - memory * memory);
    std::vector<double> x(n);
    double v = gauss(bits);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = v + settle * std::exp(-static_cast<double>(i) / (relax * static_cast<double>(n))) +
            drift * static_cast<double>(i) / static_cast<double>(n);
        v = memory * v + kick * gauss(bits);
    }
    return x;
}

} // namespace

// The error counts the correlation: g = (1 + φ)/(1 − φ) for memory φ, and
// two errors cover the true mean in about 95 % of runs of many correlation
// times, and in most of few.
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
    // Runs of 10, 15 and 30 correlation times: the error must not fall
    // short by what the series' own mean takes from its correlation sum
    // (it fell a quarter short at 15, covering the mean in 75-78 % of runs),
    // and two of them cover the mean in about 86 % of runs at 10 and 15
    // (the error's own scatter then counts), in nine of ten from 30. The
    // exact spread of the mean of n values of memory φ.
    struct Short {
        std::size_t n;
        double covered;
    };
    for (const auto [n, share] : {Short {400, 0.83}, Short {600, 0.84}, Short {1200, 0.89}}) {
        const double time = 20.0, memory = std::exp(-1.0 / time);
        double sum = static_cast<double>(n);
        for (std::size_t k = 1; k < n; ++k)
            sum += 2.0 * static_cast<double>(n - k) * std::pow(memory, static_cast<double>(k));
        const double exact = std::sqrt(sum) / static_cast<double>(n);
        int covered = 0;
        double errors = 0.0;
        const int seeds = 400;
        for (int seed = 1; seed <= seeds; ++seed) {
            const std::vector<double> x = Series(n, time, 0.0, static_cast<std::uint64_t>(3000 + seed));
            const auto m = MeanWithError(x.data(), x.size());
            covered += std::fabs(m.mean) <= 2.0 * m.error;
            errors += m.error / seeds;
        }
        EXPECT_NEAR(errors / exact, 1.0, 0.12) << n << " values, correlation time " << time;
        EXPECT_GE(covered, share * seeds) << n << " values, correlation time " << time;
    }
    // Too few values for an error; a constant has none.
    const double one = 3.0;
    EXPECT_TRUE(std::isnan(MeanWithError(&one, 1).error));
    const std::vector<double> flat(10, 2.5);
    EXPECT_EQ(MeanWithError(flat.data(), flat.size()).error, 0.0);
}

// Block averages' error counts the correlation whole over the runs a run's
// averages are given for (stored steps many correlation times apart or a
// few close): their errors scatter about the true one and two cover the
// true mean in about 95 % of runs; blocks of fewer than two values give none.
TEST(SeriesStatistics, BlockAverageErrorCoversTheMeanOverManySeeds)
{
    for (double time : {0.5, 20.0}) {
        const double memory = std::exp(-1.0 / time), g = (1.0 + memory) / (1.0 - memory);
        const std::size_t n = 4003; // blocks of 400, three values left out
        int covered = 0;
        double errors = 0.0;
        const int seeds = 200;
        for (int seed = 1; seed <= seeds; ++seed) {
            const std::vector<double> x = Series(n, time, 0.0, static_cast<std::uint64_t>(seed));
            const auto b = BlockAverage(x.data(), x.size());
            double sum = 0.0;
            for (double v : x)
                sum += v;
            EXPECT_DOUBLE_EQ(b.mean, sum / static_cast<double>(n));
            covered += std::fabs(b.mean) <= 2.0 * b.error;
            errors += b.error / seeds;
        }
        EXPECT_NEAR(errors / std::sqrt(g / static_cast<double>(n)), 1.0, 0.15) << "correlation time " << time;
        EXPECT_GE(covered, 0.88 * seeds) << "correlation time " << time;
    }
    const std::vector<double> few {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0};
    const auto b = BlockAverage(few.data(), few.size());
    EXPECT_DOUBLE_EQ(b.mean, 6.0);
    EXPECT_TRUE(std::isnan(b.error));
    EXPECT_TRUE(std::isnan(BlockAverage(few.data(), 0).mean));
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

// A steady trend of any size is found once the run spans enough of its
// correlation times, against a noise level that is the variance of a mean:
// over many seeds the trend's shown error is its true spread, stationary
// series (white and correlated, 50 to 500 correlation times) are called
// drifting in under 5 %, and drifts of two and three spreads over 100
// correlation times are found, seldom taken as too short to judge.
TEST(SeriesStatistics, SettlingFindsASteadyTrendAgainstItsOwnError)
{
    const int seeds = 200;
    struct Stationary {
        std::size_t n;
        double time;
    };
    for (const Stationary& k : {Stationary {400, 0.0}, Stationary {2000, 0.0}, Stationary {1000, 2.0},
                                Stationary {1000, 10.0}, Stationary {4000, 20.0}}) {
        int drifting = 0;
        double sum = 0.0, square = 0.0, errors = 0.0;
        for (int seed = 1; seed <= seeds; ++seed) {
            const std::vector<double> x = Series(k.n, k.time, 0.0, static_cast<std::uint64_t>(5000 + seed));
            const Settling s = JudgeSettling(x.data(), x.size());
            drifting += s.verdict == Settling::Verdict::drifts;
            sum += s.trend;
            square += s.trend * s.trend;
            errors += s.trendError / seeds;
        }
        const double spread = std::sqrt(square / seeds - (sum / seeds) * (sum / seeds));
        EXPECT_LT(drifting, 0.05 * seeds) << k.n << " steps, correlation time " << k.time;
        EXPECT_NEAR(errors / spread, 1.0, 0.15)
            << k.n << " steps, correlation time " << k.time << ": shown " << errors << ", spread " << spread;
    }
    // Drifts over 100 correlation times of 10 steps: the trend of one spread
    // is about two of its own errors, found in a quarter of the runs at
    // these false alarms; two and three spreads in most. Over 1,000
    // correlation times one spread is six of its errors and half a spread
    // three: a trend of any size is found once the run is long enough.
    struct Drift {
        std::size_t n;
        double spreads, share;
    };
    for (const Drift& d : {Drift {1000, 1.0, 0.15}, Drift {1000, 2.0, 0.7}, Drift {1000, 3.0, 0.85},
                           Drift {10000, 1.0, 0.97}, Drift {10000, 0.5, 0.4}}) {
        int found = 0, tooShort = 0;
        for (int seed = 1; seed <= seeds; ++seed) {
            const std::vector<double> x =
                Series(d.n, 10.0, 0.0, static_cast<std::uint64_t>(7000 + seed), 0.15, d.spreads);
            const Settling::Verdict v = JudgeSettling(x.data(), x.size()).verdict;
            found += v == Settling::Verdict::drifts;
            tooShort += v == Settling::Verdict::tooShortToJudge;
        }
        EXPECT_GE(found, d.share * seeds) << d.spreads << " spreads over " << d.n << " steps";
        EXPECT_LT(tooShort, 0.1 * seeds) << d.spreads << " spreads over " << d.n << " steps";
    }
}

// Five values are too few to judge, however far apart their halves; a
// volume that falls by 30 % over its first 5 ps and then stays drifts, and
// the series has settled from a start after the fall.
TEST(SeriesStatistics, SettlingOfFewValuesAndOfAFallThenStay)
{
    const std::vector<double> five {12068.0, 12071.0, 12160.0, 12164.0, 12166.0};
    const Settling few = JudgeSettling(five.data(), five.size());
    EXPECT_EQ(few.verdict, Settling::Verdict::tooShortToJudge);
    EXPECT_TRUE(few.fewValues);

    // 20 ps stored every 10 fs: the volume relaxes from 1.43 V over 1.5 ps,
    // its noise 1 % of V with a memory of 0.3 ps.
    int drifts = 0, named = 0;
    const int seeds = 40;
    for (int seed = 1; seed <= seeds; ++seed) {
        std::vector<double> v = Series(2000, 30.0, 0.0, static_cast<std::uint64_t>(9000 + seed));
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = 12000.0 * (1.0 + 0.01 * v[i] + 0.43 * std::exp(-static_cast<double>(i) / 150.0));
        drifts += JudgeSettling(v.data(), v.size()).verdict == Settling::Verdict::drifts;
        const std::size_t from = FirstSettledStart(v.data(), v.size());
        // After 5 ps (500 values) the start is 1.6 spreads off and fading.
        // Not before 3 ps, where the volume still lies six spreads above its rest.
        if (from < v.size()) {
            EXPECT_GE(from, 300u) << "seed " << seed;
        }
        named += from < v.size();
    }
    EXPECT_EQ(drifts, seeds);
    EXPECT_GE(named, 0.75 * seeds);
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
