#include "EngineHarness.h"
#include "VeltDB/TrajectoryWriter.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TrajectoryHeader TwoKindHeader()
{
    TrajectoryHeader h;
    h.title = "run";
    h.totalSteps = 100;
    h.firstStep = 10;
    h.lastStep = 100;
    h.interval = 10;
    h.timeStep = 2.0f;
    TrajectoryKind water;
    water.name = "Water";
    water.molecules = 2;
    water.distinctNames = 2;
    water.atomValue = {1, 2, 2};
    water.atomNames = {"O   ", "H   ", "H   "};
    water.masses = {16.0f, 1.0f, 1.0f};
    water.charges = {-0.8f, 0.4f, 0.4f};
    water.bond1 = {1, 1};
    water.bond2 = {2, 3};
    water.bondTypes = {"1   ", "1   "};
    TrajectoryKind argon;
    argon.name = "Argon";
    argon.molecules = 1;
    argon.distinctNames = 1;
    argon.atomValue = {3};
    argon.atomNames = {"Ar  "};
    argon.masses = {39.9f};
    argon.charges = {0.0f};
    h.kinds = {water, argon};
    h.initX = {0.1f, 0.2f, 0.3f, 0.4f, 0.45f, -0.5f, 0.0f};
    h.initY = h.initX;
    h.initZ = h.initX;
    h.initCell = {10, 0, 0, 0, 11, 0, 0, 0, 12};
    return h;
}

} // namespace

TEST(TrajectoryWriter, HeaderAndStepsReadBackWithTheSizesReadersCountOn)
{
    testing_support::TempEnvironment env;
    const std::string path = env.Path("t.sim");
    TrajectoryHeader h = TwoKindHeader();
    {
        TrajectoryWriter w(path);
        w.WriteHeader(h);
        std::vector<float> v(7);
        for (int s = 0; s < 3; ++s) {
            TrajectoryStep st;
            for (int i = 0; i < 21; ++i)
                st.monitor[static_cast<std::size_t>(i)] = float(s * 100 + i);
            st.cell = h.initCell;
            for (std::size_t i = 0; i < v.size(); ++i)
                v[i] = float(s) + 0.01f * float(i);
            st.x = st.y = st.z = st.vx = st.vy = st.vz = st.energy = v.data();
            w.WriteStep(st);
        }
        EXPECT_EQ(w.StepBytes(), 192 + 28 * 7);
        w.Close();
    }
    const SimFile s = ReadSim(path);
    EXPECT_EQ(s.magic, static_cast<std::int32_t>(0xcdb0b3bcu));
    EXPECT_EQ(s.title.size(), 256u);
    EXPECT_EQ(s.rangeWord, 0);
    EXPECT_EQ(s.firstStep, 10);
    EXPECT_EQ(s.lastStep, 100);
    EXPECT_EQ(s.atoms, 7);
    EXPECT_EQ(s.ne, 21);
    EXPECT_EQ(s.nx, 6);
    EXPECT_EQ(s.nz, 3);
    EXPECT_EQ(s.kindNames[1].substr(0, 5), "Argon");
    EXPECT_EQ(s.bond2, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(s.stepSize, 192 + 28 * 7);
    ASSERT_EQ(s.frames.size(), 3u);
    EXPECT_EQ(s.frames[2].monitor[20], 220.0f);
    EXPECT_FLOAT_EQ(s.frames[1].energy[6], 1.06f);
    EXPECT_EQ((s.fileSize - s.headerSize) % s.stepSize, 0);
}

TEST(TrajectoryWriter, RefusesInconsistentHeadersAndStepsBeforeTheHeader)
{
    testing_support::TempEnvironment env;
    TrajectoryWriter w(env.Path("bad.sim"));
    TrajectoryStep st;
    EXPECT_THROW(w.WriteStep(st), TrajectoryWriteError);
    TrajectoryHeader h = TwoKindHeader();
    h.initX.pop_back();
    EXPECT_THROW(w.WriteHeader(h), TrajectoryWriteError);
    h = TwoKindHeader();
    h.kinds[0].charges.pop_back();
    EXPECT_THROW(w.WriteHeader(h), TrajectoryWriteError);
    EXPECT_THROW(TrajectoryWriter(env.Path("missing/folder/x.sim")), TrajectoryWriteError);
}
