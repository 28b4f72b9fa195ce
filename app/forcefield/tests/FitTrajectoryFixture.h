#pragma once
// Small trajectories of the engine's layout for the property evaluation
// and the physical properties dialog: the header's kinds and step range,
// and per frame the monitored values, the cell and the coordinates.
#include "VeltDB/TrajectoryWriter.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ff_test {

inline velt::db::TrajectoryKind FitKind(std::string name, int molecules, std::vector<float> masses,
                                        std::vector<float> charges = {})
{
    velt::db::TrajectoryKind k;
    k.name = std::move(name);
    k.molecules = molecules;
    k.distinctNames = static_cast<int>(masses.size());
    k.atomValue.assign(masses.size(), 1);
    k.atomNames.assign(masses.size(), "X");
    k.charges = charges.empty() ? std::vector<float>(masses.size(), 0.0f) : std::move(charges);
    k.masses = std::move(masses);
    return k;
}

struct FitFrame {
    float temperature = 300.0f; // K
    float pressure = 0.1f; // GPa
    float volume = 1000.0f; // Å³
    std::array<float, 6> cellValues {10, 10, 10, 90, 90, 90};
    std::array<float, 3> shear {}; // off-diagonal pressure-tensor components
    std::vector<float> x, y, z; // fractional; empty: the starting ones
};

struct FitTrajectory {
    std::vector<velt::db::TrajectoryKind> kinds;
    int totalSteps = 300, firstStep = 0, interval = 100;
    int lastStep = 0; // 0: totalSteps
    int rangeWord = 0; // 1: joined to the runs its run continues
    int ensemble = 0; // 1 NVE, 2 NVT, 3 NPH, 4 NPT; 0: not said
    float timeStep = 1.0f;
    std::array<float, 9> cell {10, 0, 0, 0, 10, 0, 0, 0, 10}; // vectors a, b, c
    std::vector<float> x0, y0, z0; // empty: all 0
    std::vector<FitFrame> frames;

    void Write(const std::string& path) const
    {
        velt::db::TrajectoryHeader h;
        h.kinds = kinds;
        h.totalSteps = totalSteps;
        h.firstStep = firstStep == 0 ? interval : firstStep;
        h.lastStep = lastStep ? lastStep : totalSteps;
        h.interval = interval;
        h.rangeWord = rangeWord;
        h.runInt1 = ensemble;
        h.timeStep = timeStep;
        const auto n = static_cast<std::size_t>(h.AtomCount());
        h.initX = x0.empty() ? std::vector<float>(n, 0.0f) : x0;
        h.initY = y0.empty() ? std::vector<float>(n, 0.0f) : y0;
        h.initZ = z0.empty() ? std::vector<float>(n, 0.0f) : z0;
        h.initCell = cell;
        velt::db::TrajectoryWriter w(path);
        w.WriteHeader(h);
        const std::vector<float> zeros(n, 0.0f);
        for (const FitFrame& f : frames) {
            velt::db::TrajectoryStep s;
            s.monitor[0] = f.temperature;
            s.monitor[1] = f.pressure;
            s.monitor[2] = f.volume;
            for (int i = 0; i < 6; ++i)
                s.monitor[static_cast<std::size_t>(6 + i)] = f.cellValues[static_cast<std::size_t>(i)];
            for (int i = 0; i < 3; ++i)
                s.monitor[static_cast<std::size_t>(18 + i)] = f.shear[static_cast<std::size_t>(i)];
            s.cell = cell;
            s.x = f.x.empty() ? h.initX.data() : f.x.data();
            s.y = f.y.empty() ? h.initY.data() : f.y.data();
            s.z = f.z.empty() ? h.initZ.data() : f.z.data();
            s.vx = s.vy = s.vz = s.energy = zeros.data();
            w.WriteStep(s);
        }
        w.Close();
    }
};

// The hand-built run: 100 molecules of masses 16, 1 and 1, three frames at
// (P, V) = (0.1, 1000), (0.2, 990), (0.3, 980); 300 steps stored every 100.
inline FitTrajectory ThreeFrameWater()
{
    FitTrajectory t;
    t.kinds = {FitKind("WAT", 100, {16.0f, 1.0f, 1.0f})};
    for (auto [p, v] : {std::pair {0.1f, 1000.0f}, {0.2f, 990.0f}, {0.3f, 980.0f}}) {
        FitFrame f;
        f.pressure = p;
        f.volume = v;
        t.frames.push_back(f);
    }
    return t;
}

// Shear stresses whose autocorrelation is known: each component the sum of
// two independent parts, a fast one of large spread and a slow one of small
// spread (a molecular liquid's fast drop and slow tail). The fast part is
// white noise smoothed by Gaussian weights w (Σw² = 1) fastWidth stored
// steps wide, C(k) = σ²·Σ w_j w_(j+k); the slow part a first-order
// autoregressive series, C(k) = σ²·φ^k. The trapezoid integral of C over
// all lags, in GPa²·fs with Δ the spacing in fs, is
// Δ·(σ_f²·(Σw)²/2 + σ_s²·(1/(1 − φ) − 1/2)).
struct TwoTimeStress {
    double fastSpread = 0.1, fastWidth = 3.0; // σ (GPa), width in stored steps
    double slowSpread = 0.04, slowMemory = 0.97; // σ (GPa), φ per stored step
    std::uint32_t seed = 2024;

    std::vector<double> Weights() const
    {
        std::vector<double> w;
        const int reach = static_cast<int>(4.0 * fastWidth);
        double square = 0.0;
        for (int j = -reach; j <= reach; ++j) {
            w.push_back(std::exp(-0.5 * j * j / (fastWidth * fastWidth)));
            square += w.back() * w.back();
        }
        for (double& v : w)
            v /= std::sqrt(square);
        return w;
    }
    double Integral(double spacing) const
    {
        double sum = 0.0;
        for (double v : Weights())
            sum += v;
        return spacing * (fastSpread * fastSpread * sum * sum / 2.0 +
                          slowSpread * slowSpread * (1.0 / (1.0 - slowMemory) - 0.5));
    }
    // Gaussian innovations by Box-Muller from a 32-bit LCG.
    std::array<std::vector<float>, 3> Series(std::size_t n)
    {
        auto uniform = [this] {
            seed = seed * 1664525u + 1013904223u;
            return (static_cast<double>(seed >> 8) + 0.5) / 16777216.0;
        };
        auto gauss = [&] { return std::sqrt(-2.0 * std::log(uniform())) * std::cos(6.283185307179586 * uniform()); };
        const std::vector<double> w = Weights();
        std::array<std::vector<float>, 3> out;
        for (auto& s : out) {
            std::vector<double> noise(n + w.size());
            for (double& e : noise)
                e = gauss();
            double slow = slowSpread * gauss();
            const double slowKick = slowSpread * std::sqrt(1.0 - slowMemory * slowMemory);
            for (std::size_t i = 0; i < n; ++i) {
                double fast = 0.0;
                for (std::size_t j = 0; j < w.size(); ++j)
                    fast += w[j] * noise[i + j];
                s.push_back(static_cast<float>(fastSpread * fast + slow));
                slow = slowMemory * slow + slowKick * gauss();
            }
        }
        return out;
    }
};

} // namespace ff_test
