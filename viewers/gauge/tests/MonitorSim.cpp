#include "MonitorSim.h"

#include "VeltDB/TrajectoryWriter.h"

#include <vector>

using namespace velt::db;

namespace gauge_test {

std::string WriteMonitorSim(const std::string& path, int steps, int atoms)
{
    TrajectoryHeader h;
    h.title = "monitor";
    h.totalSteps = 10 * steps;
    h.firstStep = 10;
    h.lastStep = 10 * steps;
    h.interval = 10;
    h.timeStep = 1.0f;
    TrajectoryKind ar;
    ar.name = "Ar";
    ar.molecules = atoms;
    ar.distinctNames = 1;
    ar.atomValue = {1};
    ar.atomNames = {"Ar"};
    ar.masses = {39.948f};
    ar.charges = {0.0f};
    h.kinds = {ar};
    for (int i = 0; i < atoms; ++i) {
        h.initX.push_back(-0.4f + 0.8f * float(i) / float(atoms));
        h.initY.push_back(0.0f);
        h.initZ.push_back(0.0f);
    }
    h.initCell = {10, 0, 0, 0, 10, 0, 0, 0, 10};
    TrajectoryWriter writer(path);
    writer.WriteHeader(h);
    std::vector<float> d(std::size_t(7 * atoms), 0.0f);
    for (int i = 0; i < atoms; ++i)
        d[std::size_t(i)] = h.initX[std::size_t(i)];
    for (int s = 0; s < steps; ++s) {
        TrajectoryStep st;
        st.monitor[0] = steps > 1 ? 100.0f * float(s) / float(steps - 1) : 50.0f;
        st.monitor[2] = 1000.0f;
        st.monitor[5] = 3e-17f; // conserved energy, 1e7 J
        st.monitor[13] = -2e-17f; // potential energy, 1e7 J
        for (int k = 6; k < 9; ++k) {
            st.monitor[std::size_t(k)] = 10.0f; // a, b, c
            st.monitor[std::size_t(k + 3)] = 90.0f; // alpha, beta, gamma
        }
        st.cell = {10, 0, 0, 0, 10, 0, 0, 0, 10};
        const float* p = d.data();
        st.x = p, st.y = p + atoms, st.z = p + 2 * atoms, st.vx = p + 3 * atoms, st.vy = p + 4 * atoms;
        st.vz = p + 5 * atoms, st.energy = p + 6 * atoms;
        writer.WriteStep(st);
    }
    writer.Close();
    return path;
}

} // namespace gauge_test
