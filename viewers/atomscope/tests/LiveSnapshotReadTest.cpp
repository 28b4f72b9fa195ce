#include "SimFixture.h"
#include "atomscope/LiveSnapshotRead.h"

#include "VeltDB/KesDbSim.h"
#include "VeltDB/LiveBlock.h"

#include <gtest/gtest.h>

using velt::db::KesDbSim;
using velt::db::LiveSnapshot;

TEST(LiveSnapshotRead, BondsBecomeOneBasedAndTheFirstCellIsTheReference)
{
    KesDbSim sim;
    bool seen = false;
    const auto first = velt::db::WriteLiveBlock(atomscope_test::TwoKindSnapshot(3, 11.0f));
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

    const auto second = velt::db::WriteLiveBlock(atomscope_test::TwoKindSnapshot(4, 20.0f));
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
    velt::atomscope::ReadLiveSnapshot(sim, velt::db::WriteLiveBlock(atomscope_test::TwoKindSnapshot(2, 11.0f)), seen);
    ASSERT_EQ(sim.GetMolCount(), 3);

    LiveSnapshot none = atomscope_test::TwoKindSnapshot(2, 11.0f);
    none.kinds.clear();
    none.x.clear(), none.y.clear(), none.z.clear();
    velt::atomscope::ReadLiveSnapshot(sim, velt::db::WriteLiveBlock(none), seen);
    EXPECT_EQ(sim.GetMolCount(), 0);
    EXPECT_EQ(sim.kindCount, 0);

    // A current step past the step count: the tables are read, nothing built.
    LiveSnapshot past = atomscope_test::TwoKindSnapshot(11, 11.0f);
    velt::atomscope::ReadLiveSnapshot(sim, velt::db::WriteLiveBlock(past), seen);
    EXPECT_EQ(sim.kindCount, 2);
    EXPECT_EQ(sim.GetMolCount(), 0);
}
