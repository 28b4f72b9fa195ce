// The Green-Kubo kernel of the shear viscosity: its correlation over every
// time origin, and when it says that the steps cannot give a viscosity.
#include "VeltBS/GreenKubo.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>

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
