/*
 * Generates random stress series together with the exact integral of their correlation, so that an
 * estimator can be checked against a known answer. The recurrence coefficients and kick variance
 * feed both the closed-form integral and the generator, so a change to one must be matched in the
 * other. The same seed and length repeat the same series.
 */
#include "KnownStress.h"

#include <cmath>
#include <random>

namespace base_test {

double KnownStress::A1() const
{
    return 2.0 * damping * std::cos(6.283185307179586 / period);
}

double KnownStress::A2() const
{
    return -damping * damping;
}

double KnownStress::Kick2() const
{
    const double a1 = A1(), a2 = A2();
    return fastSpread * fastSpread * (1.0 + a2) * ((1.0 - a2) * (1.0 - a2) - a1 * a1) / (1.0 - a2);
}

double KnownStress::Integral() const
{
    const double s = 1.0 - A1() - A2();
    // Half the zero-frequency spectrum, since lag zero counts half.
    double sum = Kick2() / (2.0 * s * s);
    for (auto [spread, time] : relaxations)
        sum += spread * spread * (1.0 / (1.0 - std::exp(-1.0 / time)) - 0.5);
    return sum;
}

std::array<std::vector<double>, 3> KnownStress::Series(std::size_t n, std::uint64_t seed) const
{
    std::mt19937_64 bits(seed);
    // The added half keeps the number above zero, so the logarithm below stays finite.
    auto uniform = [&] { return (static_cast<double>(bits() >> 11) + 0.5) / 9007199254740992.0; };
    // Both numbers of each Box-Muller pair.
    double spare = 0.0;
    bool have = false;
    auto gauss = [&] {
        if (have) {
            have = false;
            return spare;
        }
        const double r = std::sqrt(-2.0 * std::log(uniform())), a = 6.283185307179586 * uniform();
        spare = r * std::sin(a);
        have = true;
        return r * std::cos(a);
    };
    const double a1 = A1(), a2 = A2(), kick = std::sqrt(Kick2());
    std::array<std::vector<double>, 3> out;
    for (auto& v : out) {
        v.reserve(n);
        double x1 = 0.0, x2 = 0.0;
        for (std::size_t i = 0; i < 1000 + n; ++i) { // the first 1000 forget the start at rest
            // With a damping of 0.97 the start fades by 0.97^1000, about 6e-14.
            const double x = a1 * x1 + a2 * x2 + kick * gauss();
            x2 = std::exchange(x1, x);
            if (i >= 1000)
                v.push_back(x);
        }
        for (auto [spread, time] : relaxations) {
            const double memory = std::exp(-1.0 / time), kickSlow = spread * std::sqrt(1.0 - memory * memory);
            // Starting at the full spread makes this part stationary at once, with no steps to
            // discard.
            double y = spread * gauss();
            for (double& s : v) {
                s += y;
                y = memory * y + kickSlow * gauss();
            }
        }
    }
    return out;
}

KnownStress WaterLikeStress()
{
    return {0.045, 0.87, 30.0, {{0.018, 25.0}, {0.011, 100.0}, {0.011, 300.0}}};
}

KnownStress SlowTailStress()
{
    return {0.045, 0.87, 30.0, {{0.018, 25.0}, {0.011, 100.0}, {0.011, 600.0}}};
}

KnownStress SingleFastRelaxation()
{
    // A zero fast spread makes the kick zero, which silences the oscillator.
    return {0.0, 0.0, 30.0, {{0.05, 60.0}}};
}

double KnownStressUnit()
{
    // The 0.1 gathers the powers of ten; the result is about 15.07.
    return kKnownStressVolume / kKnownStressTemperature / 1.3806503 * 0.1 * kKnownStressSpacing;
}

} // namespace base_test
