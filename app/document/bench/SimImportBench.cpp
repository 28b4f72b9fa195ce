// Imports the last of 200 steps of a 100,000-atom trajectory into a new MD
// input document and compares the time with reading that one step through
// the trajectory reader (header and step).
//
//   SimImportBench [folder]   (the trajectory is written there and removed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/TrajectoryWriter.h"
#include "VeltDocument/CZepDoc.h"

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;

namespace {

// Measures what importing a frame costs beyond reading it. One trajectory of mixed bonded and
// loose atoms is written, then each round times a full document import and a bare header-and-step
// read of the same file. The best time of each is kept, which drops rounds slowed by other load.
// The exit status depends on the number of imported placements, not on the ratio.
constexpr int kWaters = 25000; // three atoms each, bonded
constexpr int kArgon = 25000; // loose atoms
constexpr int kSteps = 200;
constexpr int kRounds = 7;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void WriteTrajectory(const std::string& path)
{
    TrajectoryHeader h;
    h.title = "benchmark";
    h.totalSteps = kSteps, h.firstStep = 1, h.lastStep = kSteps, h.interval = 1;
    h.timeStep = 1.0f;
    TrajectoryKind water;
    water.name = "WAT";
    // The arrays below describe a single molecule, and this count repeats it: 25,000 × 3 atoms.
    water.molecules = kWaters;
    water.distinctNames = 2;
    water.atomValue = {1, 2, 2};
    water.atomNames = {"O", "H", "H"};
    water.masses = {15.999f, 1.008f, 1.008f};
    water.charges = {-0.82f, 0.41f, 0.41f};
    // Bond ends are one-based atom numbers within the molecule, paired by index: 1-2 and 1-3 join
    // each H to the O.
    water.bond1 = {1, 1};
    water.bond2 = {2, 3};
    water.bondTypes = {"1", "1"};
    TrajectoryKind argon;
    argon.name = "Ar";
    // The loose atoms form one molecule, so its arrays need kArgon entries each. Their atomValue 3
    // follows the 1 and 2 used for water.
    argon.molecules = 1;
    argon.distinctNames = 1;
    argon.atomValue.assign(kArgon, 3);
    argon.atomNames.assign(kArgon, "Ar");
    argon.masses.assign(kArgon, 39.948f);
    argon.charges.assign(kArgon, 0.0f);
    h.kinds = {water, argon};
    const auto n = static_cast<std::size_t>(h.AtomCount());
    h.initX.assign(n, 0.1f), h.initY.assign(n, 0.2f), h.initZ.assign(n, 0.3f);
    h.initCell = {100, 0, 0, 0, 100, 0, 0, 0, 100};
    std::vector<float> data(7 * n);
    TrajectoryWriter writer(path);
    writer.WriteHeader(h);
    for (int s = 0; s < kSteps; ++s) {
        // Gives repeatable values from -0.5 to just under 0.5 without a random generator. For
        // example, i = 1 in step 0 gives 0.07919 - 0.5 = -0.42081; the step term makes successive
        // frames differ.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<float>((i * 7919 + std::size_t(s) * 104729) % 100000) * 1e-5f - 0.5f;
        TrajectoryStep st;
        st.cell = {100, 0, 0, 0, 100, 0, 0, 0, 100};
        // The buffer is seven consecutive blocks of n floats, each pointer starting n after the
        // one before, so energy begins at 6n and ends with the buffer.
        st.x = data.data(), st.y = st.x + n, st.z = st.y + n;
        st.vx = st.z + n, st.vy = st.vx + n, st.vz = st.vy + n, st.energy = st.vz + n;
        writer.WriteStep(st);
    }
    writer.Close();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    // The process id keeps simultaneous runs in one folder from overwriting each other's
    // trajectory.
    const std::string path = folder + "/velt-import-bench-" + std::to_string(::getpid()) + ".sim";
    WriteTrajectory(path);

    // Answers the step choice with the step count, which selects the last step. It has to be set
    // before the first import.
    CZepDoc::Ui().chooseSimStep = [](int count, float, float) { return count; };
    double importBest = 1e30, readBest = 1e30;
    int placements = 0;
    for (int r = 0; r < kRounds; ++r) {
        auto t0 = Clock::now();
        {
            CZepDoc doc;
            doc.ImportSimFrame(path.c_str());
            placements = doc.m_placementCount;
            // Read inside the block, so constructing the document is timed but destroying it is
            // not.
            importBest = std::min(importBest, Seconds(t0));
        }
        t0 = Clock::now();
        {
            CFile64 file;
            if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone))
                return 1;
            KesDbSim sim;
            sim.ReadHead(&file);
            // storedSteps is filled by ReadHead, so the header has to be read first.
            sim.ReadStep(&file, sim.storedSteps);
            readBest = std::min(readBest, Seconds(t0));
        }
    }
    std::remove(path.c_str());
    std::printf("import of step %d of %d, %d atoms: %.1f ms\n", kSteps, kSteps, placements, importBest * 1e3);
    std::printf("reader, header and that step:     %.1f ms\n", readBest * 1e3);
    std::printf("ratio: %.2f (goal: within 2)\n", importBest / readBest);
    // Succeeds only if the last round placed 25,000 × 3 + 25,000 = 100,000 atoms.
    return placements == kWaters * 3 + kArgon ? 0 : 1;
}
