#pragma once
// Small trajectories of the engine's layout for the property evaluation
// and the physical properties dialog: the header's kinds and step range,
// and per frame the monitored values, the cell and the coordinates.
#include "VeltDB/TrajectoryWriter.h"

#include <array>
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
        h.lastStep = totalSteps;
        h.interval = interval;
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

} // namespace ff_test
