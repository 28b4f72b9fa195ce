#pragma once
// Shear stresses whose correlation is known: each component the sum of a
// damped oscillator (a second-order autoregressive series, the fast drop
// that swings below zero) and first-order relaxations (Ornstein-Uhlenbeck
// processes sampled at the stored steps, the slow tail). Gaussian numbers
// by Box-Muller from a 64-bit Mersenne twister, the same on every platform.
// The series are made optimised in every build (many seeds of long runs
// test the viscosity's coverage) and by the on-demand property checks.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace base_test {

struct KnownStress {
    double fastSpread, damping, period; // GPa; per stored step; stored steps
    std::vector<std::pair<double, double>> relaxations; // spread (GPa), time (stored steps)

    double A1() const;
    double A2() const;
    // The oscillator's kick variance that gives it the spread.
    double Kick2() const;
    // The trapezoid integral of C over all lags, GPa² per stored step: half
    // the spectrum at zero frequency of each part.
    double Integral() const;
    std::array<std::vector<double>, 3> Series(std::size_t n, std::uint64_t seed) const;
};

// Water's shear-stress correlation drops within 50 fs, swinging below zero,
// and a tail of a few percent of C(0) relaxing over 0.1 to 2 ps carries most
// of the integral (C(0) 0.0026 GPa², as 500 SPC/E waters' at 298 K in
// 15500 Å³, stored every 4 fs; the relaxation of 1.2 ps alone carries 55 %).
KnownStress WaterLikeStress();
// The same with its slowest relaxation twice as slow (2.4 ps).
KnownStress SlowTailStress();
// A single relaxation of 0.24 ps and nothing else, as a simple liquid's.
KnownStress SingleFastRelaxation();

// cP per GPa² per stored step of these models: V/(k_B T) times the 4 fs
// between stored steps, at 298 K and 15500 Å³.
inline constexpr double kKnownStressSpacing = 4.0, kKnownStressTemperature = 298.0, kKnownStressVolume = 15500.0;
double KnownStressUnit();

} // namespace base_test
