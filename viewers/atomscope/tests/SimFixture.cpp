#include "SimFixture.h"

#include "VeltDB/TrajectoryWriter.h"

#include <chrono>
#include <thread>
#include <vector>

using namespace velt::db;

namespace atomscope_test {

std::string WriteSmallSim(const std::string& path, int steps)
{
    TrajectoryHeader h;
    h.title = "fixture";
    h.totalSteps = 10 * steps;
    h.firstStep = 10;
    h.lastStep = 10 * steps;
    h.interval = 10;
    h.timeStep = 2.0f;
    TrajectoryKind ab;
    ab.name = "AB";
    ab.molecules = 2;
    ab.distinctNames = 2;
    ab.atomValue = {1, 2};
    ab.atomNames = {"C", "O"};
    ab.masses = {12.011f, 15.999f};
    ab.charges = {0.1f, -0.1f};
    ab.bond1 = {1};
    ab.bond2 = {2};
    ab.bondTypes = {"2"};
    TrajectoryKind ar;
    ar.name = "Ar";
    ar.molecules = 3;
    ar.distinctNames = 1;
    ar.atomValue = {3};
    ar.atomNames = {"Ar"};
    ar.masses = {39.948f};
    ar.charges = {0.0f};
    h.kinds = {ab, ar};
    const int n = h.AtomCount();
    for (int i = 0; i < n; ++i) {
        h.initX.push_back(-0.4f + 0.1f * float(i));
        h.initY.push_back(0.02f * float(i));
        h.initZ.push_back(0.1f);
    }
    h.initCell = {10, 0, 0, 0, 10, 0, 0, 0, 10};
    TrajectoryWriter writer(path);
    writer.WriteHeader(h);
    std::vector<float> d(std::size_t(7 * n));
    for (int s = 0; s < steps; ++s) {
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = 0.001f * float(i % std::size_t(n)) + 0.01f * float(s + 1);
        // Positions spread over the cell so that a picture shows every atom.
        for (int i = 0; i < n; ++i) {
            d[std::size_t(i)] = -0.35f + 0.1f * float(i) + 0.01f * float(s);
            d[std::size_t(n + i)] = 0.3f - 0.09f * float(i);
            d[std::size_t(2 * n + i)] = 0.05f * float((i * 3) % 7) - 0.15f;
        }
        TrajectoryStep st;
        st.monitor[0] = 300.0f;
        st.monitor[2] = 1000.0f;
        st.cell = {10, 0, 0, 0, 10, 0, 0, 0, 10};
        const float* p = d.data();
        st.x = p, st.y = p + n, st.z = p + 2 * n, st.vx = p + 3 * n, st.vy = p + 4 * n, st.vz = p + 5 * n;
        st.energy = p + 6 * n;
        writer.WriteStep(st);
    }
    writer.Close();
    return path;
}

velt::db::LiveSnapshot TwoKindSnapshot(int currentStep, float cellA)
{
    LiveSnapshot s;
    s.stepCount = 10;
    s.currentStep = currentStep;
    s.timeStep = 1.0f;
    LiveKind ab;
    ab.name = "A B";
    ab.molecules = 2;
    ab.atomNames = {"C", "O"};
    ab.masses = {12.0f, 16.0f};
    ab.bond1 = {0};
    ab.bond2 = {1};
    ab.bondTypes = {"2"};
    LiveKind ar;
    ar.name = "Ar";
    ar.molecules = 1;
    ar.atomNames = {"Ar"};
    ar.masses = {39.9f};
    s.kinds = {ab, ar};
    s.cell = {cellA, 0, 0, 1, 12, 0, 0, 0, 13};
    s.x = {0.1f, 0.15f, -0.2f, -0.15f, 0.3f};
    s.y = {0, 0, 0.1f, 0.1f, -0.3f};
    s.z = {0, 0, 0, 0, 0.2f};
    s.series[0].assign(std::size_t(TailSamples(currentStep)), 1.0f);
    for (int i = 1; i < kSeriesCount; ++i)
        s.series[std::size_t(i)] = s.series[0];
    s.cells.assign(s.series[0].size() * 9, 1.0f);
    return s;
}

bool WaitFor(const std::function<bool()>& condition, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace atomscope_test
