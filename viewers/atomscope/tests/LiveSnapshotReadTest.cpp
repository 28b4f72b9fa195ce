#include "atomscope/LiveSnapshotRead.h"

#include "VeltDB/KesDbSim.h"
#include "VeltDB/LiveBlock.h"

#include <gtest/gtest.h>

using velt::db::KesDbSim;
using velt::db::LiveSnapshot;

namespace {

// Two molecules of a two-atom kind "AB" (bond 0-1 in the block) and one argon.
LiveSnapshot TwoAtomMoleculeBlock(int currentStep, float cellA)
{
    LiveSnapshot s;
    s.stepCount = 10;
    s.currentStep = currentStep;
    s.timeStep = 1.0f;
    velt::db::LiveKind ab;
    ab.name = "A B";
    ab.molecules = 2;
    ab.atomNames = {"C", "O"};
    ab.masses = {12.0f, 16.0f};
    ab.bond1 = {0};
    ab.bond2 = {1};
    ab.bondTypes = {"2"};
    velt::db::LiveKind ar;
    ar.name = "Ar";
    ar.molecules = 1;
    ar.atomNames = {"Ar"};
    ar.masses = {39.9f};
    s.kinds = {ab, ar};
    s.cell = {cellA, 0, 0, 1, 12, 0, 0, 0, 13};
    s.x = {0.1f, 0.15f, -0.2f, -0.15f, 0.3f};
    s.y = {0, 0, 0.1f, 0.1f, -0.3f};
    s.z = {0, 0, 0, 0, 0.2f};
    s.series[0].assign(std::size_t(velt::db::TailSamples(currentStep)), 1.0f);
    for (int i = 1; i < velt::db::kSeriesCount; ++i)
        s.series[std::size_t(i)] = s.series[0];
    s.cells.assign(s.series[0].size() * 9, 1.0f);
    return s;
}

} // namespace

TEST(LiveSnapshotRead, BondsBecomeOneBasedAndTheFirstCellIsTheReference)
{
    KesDbSim sim;
    bool seen = false;
    const auto first = velt::db::WriteLiveBlock(TwoAtomMoleculeBlock(3, 11.0f));
    velt::atomscope::ReadLiveSnapshot(sim, first, seen);
    EXPECT_TRUE(seen);
    EXPECT_EQ(sim.currentStep, 3);
    EXPECT_EQ(sim.kindName[0], "AB"); // blanks removed
    ASSERT_EQ(sim.GetMolCount(), 3);
    ASSERT_EQ(sim.GetMolAt(0)->GetBondCount(), 1);
    EXPECT_EQ(sim.GetMolAt(0)->GetBondAt(0)->atom1, 1);
    EXPECT_EQ(sim.GetMolAt(0)->GetBondAt(0)->atom2, 2);
    EXPECT_EQ(sim.GetMolAt(2)->GetBondCount(), 0);
    EXPECT_EQ(sim.GetAtomCount(), 5);
    // Vector b = (1, 12, 0) is column b.
    EXPECT_EQ(sim.curH[0][1], 1.0f);
    EXPECT_EQ(sim.curH[1][1], 12.0f);

    const auto second = velt::db::WriteLiveBlock(TwoAtomMoleculeBlock(4, 20.0f));
    velt::atomscope::ReadLiveSnapshot(sim, second, seen);
    EXPECT_EQ(sim.curH[0][0], 20.0f);
    double h[3][3];
    sim.GetOrgHmatrix(h);
    EXPECT_EQ(h[0][0], 11.0);
}

TEST(LiveSnapshotRead, EmptyOrOutOfRangeBlocksBuildNoMolecules)
{
    KesDbSim sim;
    bool seen = false;
    velt::atomscope::ReadLiveSnapshot(sim, velt::db::WriteLiveBlock(TwoAtomMoleculeBlock(2, 11.0f)), seen);
    ASSERT_EQ(sim.GetMolCount(), 3);

    LiveSnapshot none = TwoAtomMoleculeBlock(2, 11.0f);
    none.kinds.clear();
    none.x.clear(), none.y.clear(), none.z.clear();
    velt::atomscope::ReadLiveSnapshot(sim, velt::db::WriteLiveBlock(none), seen);
    EXPECT_EQ(sim.GetMolCount(), 0);
    EXPECT_EQ(sim.kindCount, 0);

    // A current step past the step count: the tables are read, nothing built.
    LiveSnapshot past = TwoAtomMoleculeBlock(11, 11.0f);
    velt::atomscope::ReadLiveSnapshot(sim, velt::db::WriteLiveBlock(past), seen);
    EXPECT_EQ(sim.kindCount, 2);
    EXPECT_EQ(sim.GetMolCount(), 0);
}
