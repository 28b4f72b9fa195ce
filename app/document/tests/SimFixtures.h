#pragma once
// Trajectories written with the suite's own writer for the import tests and
// the import benchmark.
#include "VeltDB/TrajectoryWriter.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace doc_test {

// The per-atom arrays of one step: cell fractions centred on 0.
struct SimStepData {
    std::array<float, 9> cell {};
    std::vector<float> x, y, z;
    // A trajectory whose composition changes (a supply run's): the step's
    // molecules of each kind; empty for the header's.
    std::vector<std::int32_t> moleculeCounts;
};

// Writes header and steps; steps may be fewer than the header announces.
inline void WriteSim(const std::string& path, const velt::db::TrajectoryHeader& h,
                     const std::vector<SimStepData>& steps)
{
    velt::db::TrajectoryWriter w(path);
    w.WriteHeader(h);
    for (const SimStepData& s : steps) {
        const std::size_t n = s.x.size();
        std::vector<float> zeros(n, 0.0f);
        velt::db::TrajectoryStep st;
        st.cell = s.cell;
        st.x = s.x.data(), st.y = s.y.data(), st.z = s.z.data();
        st.vx = st.vy = st.vz = st.energy = zeros.data();
        if (!s.moleculeCounts.empty()) {
            st.atoms = static_cast<std::int32_t>(n);
            st.moleculeCounts = s.moleculeCounts.data();
        }
        w.WriteStep(st);
    }
    w.Close();
}

inline velt::db::TrajectoryKind SimKind(const char* name, int molecules, std::vector<std::int32_t> values,
                                        std::vector<std::string> names, std::vector<float> masses, int distinct)
{
    velt::db::TrajectoryKind k;
    k.name = name;
    k.molecules = molecules;
    k.distinctNames = distinct;
    k.atomValue = std::move(values);
    k.atomNames = std::move(names);
    k.masses = std::move(masses);
    k.charges.assign(k.masses.size(), 0.0f);
    return k;
}

// A header with the given step range, time step and kinds; the initial
// configuration is all zero in a 10 x 20 x 30 cell.
inline velt::db::TrajectoryHeader SimHeader(int n, int f, int l, int interval, float dt,
                                            std::vector<velt::db::TrajectoryKind> kinds)
{
    velt::db::TrajectoryHeader h;
    h.title = "import";
    h.totalSteps = n, h.firstStep = f, h.lastStep = l, h.interval = interval;
    h.timeStep = dt;
    h.kinds = std::move(kinds);
    const auto atoms = static_cast<std::size_t>(h.AtomCount());
    h.initX.assign(atoms, 0.0f), h.initY.assign(atoms, 0.0f), h.initZ.assign(atoms, 0.0f);
    h.initCell = {10, 0, 0, 0, 20, 0, 0, 0, 30};
    return h;
}

} // namespace doc_test
