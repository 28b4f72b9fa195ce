// The Green-Kubo kernel of the shear viscosity: its correlation over every
// time origin, the plateau it finds on stresses of a known integral, and
// when it says that the steps cannot give a viscosity.
#include "VeltBS/GreenKubo.h"

#include "KnownStress.h"
#include "VeltBS/SeriesStatistics.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

using velt::base::ShearViscosity;

TEST(GreenKubo, CorrelationOverEveryOriginEqualsTheDirectSums)
{
    std::vector<double> x;
    for (int i = 0; i < 37; ++i)
        x.push_back(std::sin(0.7 * i) + 0.1 * i);
    const std::vector<double> c = velt::base::AutocorrelationOverAllOrigins(x.data(), x.size(), 10);
    ASSERT_EQ(c.size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) {
        double sum = 0.0;
        for (std::size_t t = 0; t + k < x.size(); ++t)
            sum += x[t] * x[t + k];
        EXPECT_NEAR(c[k], sum / double(x.size() - k), 1e-12) << k;
    }
}

TEST(GreenKubo, SaysWhenTheStepsCannotGiveAViscosity)
{
    // Component series: memory φ per step (0: white noise), or a constant.
    auto series = [](std::size_t n, double memory, double constant) {
        std::mt19937 random(3);
        std::normal_distribution<double> gauss;
        std::array<std::vector<double>, 3> s;
        for (auto& v : s) {
            double x = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                x = memory * x + gauss(random);
                v.push_back(constant != 0.0 ? constant : x);
            }
        }
        return s;
    };
    using Verdict = ShearViscosity::Verdict;
    struct Case {
        const char* what;
        std::array<std::vector<double>, 3> stress;
        std::size_t lags;
        Verdict verdict;
    };
    const Case cases[] = {
        {"31 steps", series(31, 0.9, 0.0), 0, Verdict::tooFewSteps},
        {"no stress", {std::vector<double>(400), std::vector<double>(400), std::vector<double>(400)}, 0,
         Verdict::noShearStress},
        {"white noise", series(400, 0.0, 0.0), 0, Verdict::stepsTooFarApart},
        {"a constant stress", series(400, 0.0, 0.5), 0, Verdict::noPlateau},
        {"one lag kept", series(400, 0.9, 0.0), 1, Verdict::noPlateau},
        {"a decaying correlation", series(20000, 0.9, 0.0), 0, Verdict::ok},
    };
    for (const Case& k : cases) {
        const std::size_t n = k.stress[0].size();
        const ShearViscosity v = velt::base::GreenKuboShearViscosity(k.stress, std::vector<double>(n, 300.0),
                                                                     std::vector<double>(n, 1000.0), 2.0, k.lags);
        EXPECT_EQ(v.verdict, k.verdict) << k.what;
        EXPECT_EQ(std::isnan(v.viscosity), k.verdict != Verdict::ok) << k.what;
    }
}


namespace {

struct Coverage {
    int given = 0, within = 0, trusted = 0;
};

// The viscosities of `runs` runs of `ps` ps of the model against its exact
// integral; each plateau must end by half the longest lag.
Coverage CoverageOf(const base_test::KnownStress& model, double ps, int runs)
{
    using namespace base_test;
    const auto n = static_cast<std::size_t>(ps * 1000.0 / kKnownStressSpacing);
    const double exact = KnownStressUnit() * model.Integral(); // cP
    const std::vector<double> t(n, kKnownStressTemperature), v(n, kKnownStressVolume);
    Coverage c;
    for (std::uint64_t seed = 1; seed <= static_cast<std::uint64_t>(runs); ++seed) {
        const ShearViscosity r =
            velt::base::GreenKuboShearViscosity(model.Series(n, seed), t, v, kKnownStressSpacing);
        if (r.verdict != ShearViscosity::Verdict::ok)
            continue;
        ++c.given;
        c.within += std::fabs(r.viscosity - exact) <= 2.0 * r.error;
        c.trusted += r.error <= velt::base::kTrustedErrorShare * r.viscosity && !r.shortForWindow;
        EXPECT_LE(r.windowEnd, r.longestLag / 2.0) << ps << " ps, seed " << seed;
    }
    return c;
}

} // namespace

// At the run lengths users run, the values given lie within two of their
// shown errors of the exact integral in at least nine runs of ten: a window
// the slow tail has not yet left is no plateau, and a run that cannot show
// its integral settled gives none. A simple liquid's fast correlation still
// gives values on 50-ps runs. (Every model at 24 to 192 ps, 80 runs each:
// the on-demand PropertyRunChecks kernel.)
TEST(GreenKubo, ValuesGivenLieWithinTwoShownErrorsOfTheExactIntegralAtEveryRunLength)
{
    using namespace base_test;
    struct Case {
        const char* what;
        KnownStress model;
        double ps;
        int runs, leastGiven;
    };
    const Case cases[] = {
        {"water's model", WaterLikeStress(), 24.0, 80, 30},
        {"water's model", WaterLikeStress(), 48.0, 80, 40},
        {"water's model", WaterLikeStress(), 96.0, 40, 28},
        {"a single fast relaxation", SingleFastRelaxation(), 50.0, 40, 32},
    };
    for (const Case& k : cases) {
        const Coverage c = CoverageOf(k.model, k.ps, k.runs);
        EXPECT_GE(c.within, 0.9 * c.given) << k.what << ", " << k.ps << " ps: " << c.within << " of " << c.given
                                           << " values given within two errors";
        EXPECT_GE(c.given, k.leastGiven) << k.what << ", " << k.ps << " ps: values given";
    }
}

// 24 ps of water's model hide its slow tail in the noise: whatever value
// such a run gives is not to be trusted (its error is more than the trusted
// share of it, or the run is short for its window), never a low value shown
// as trusted.
TEST(GreenKubo, AShortRunOfASlowTailGivesNoTrustedValue)
{
    const Coverage c = CoverageOf(base_test::WaterLikeStress(), 24.0, 40);
    EXPECT_EQ(c.trusted, 0) << c.trusted << " of " << c.given << " values given shown as trusted";
}

// A flexible bond's stretch, little more than two stored steps per period,
// leaves C(0) large and C one step later below zero, but carries no
// integral: stored steps that follow the slow decay give its viscosity (as
// 4 fs do for methanol's O-H stretch), not "too far apart".
TEST(GreenKubo, AFastVibrationBesideASlowDecayStillGivesTheIntegral)
{
    const base_test::KnownStress vibrating {0.1, 0.97, 2.4, {{0.05, 25.0}}};
    const double exact = base_test::KnownStressUnit() * vibrating.Integral();
    const std::size_t n = 12500; // 50 ps
    const std::vector<double> t(n, base_test::kKnownStressTemperature), v(n, base_test::kKnownStressVolume);
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        const ShearViscosity r =
            velt::base::GreenKuboShearViscosity(vibrating.Series(n, seed), t, v, base_test::kKnownStressSpacing);
        ASSERT_LT(r.correlation[1], 0.0) << "the vibration turns C negative after one step";
        ASSERT_EQ(r.verdict, ShearViscosity::Verdict::ok) << "seed " << seed;
        EXPECT_NEAR(r.viscosity, exact, 2.0 * r.error) << "seed " << seed;
    }
}

// Each half of the steps gives its own integral over the same window: a
// run whose stress spread doubles half-way has a second half four times
// the first. Over a dozen runs, as one run's half is a noisy estimate.
TEST(GreenKubo, HalvesAreEachHalfsOwnIntegral)
{
    using base_test::KnownStress;
    const KnownStress calm {0.0, 0.0, 30.0, {{0.02, 20.0}}};
    const KnownStress strong {0.0, 0.0, 30.0, {{0.04, 20.0}}};
    const std::size_t n = 20000;
    const double unit = 1000.0 / 300.0 / 1.3806503 * 0.1 * 2.0; // cP per GPa² per stored step
    auto exact = [&](const KnownStress& k) { return unit * k.Integral(); };
    int given = 0;
    double first = 0.0, second = 0.0, whole = 0.0;
    for (std::uint64_t seed = 1; seed < 25; seed += 2) {
        auto series = calm.Series(n / 2, seed), later = strong.Series(n / 2, seed + 1);
        for (std::size_t a = 0; a < 3; ++a)
            series[a].insert(series[a].end(), later[a].begin(), later[a].end());
        const ShearViscosity r = velt::base::GreenKuboShearViscosity(series, std::vector<double>(n, 300.0),
                                                                     std::vector<double>(n, 1000.0), 2.0);
        if (r.verdict != ShearViscosity::Verdict::ok)
            continue;
        ++given;
        first += r.halves[0] / exact(calm);
        second += r.halves[1] / exact(strong);
        whole += r.viscosity / (0.5 * (exact(calm) + exact(strong)));
    }
    ASSERT_GE(given, 8) << "runs that give a viscosity";
    EXPECT_NEAR(first / given, 1.0, 0.15);
    EXPECT_NEAR(second / given, 1.0, 0.15);
    EXPECT_NEAR(whole / given, 1.0, 0.15);
}
