// The road end to end: the run-progress program runs the engine on an argon
// box and its continuation, and the continuation's trajectory is merged.
#include "MdRunFixture.h"
#include "VeltMdRun/MdRunRoad.h"

#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"

#include <gtest/gtest.h>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;

namespace {

using namespace velt::mainwin;

TEST(MdRunEngine, AnArgonBoxAndItsContinuationRunAsAChain)
{
    mdrun_test::RunFolder f;
    f.UseServer(VELT_RUNWATCH);
    f.Input("argon");
    f.Input("argon_rst001", "argon");
    CZepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(f.File("argon_rst001.zep").c_str()));
    ASSERT_EQ(doc.m_fileSwitch3, 1) << "item 7201: append to the previous trajectory";
    MdRunContext ctx;
    ctx.doc = &doc;
    MdRunRoad road(ctx);
    mdrun_test::ModalScript modal;
    testing_support::ScriptedMessageBoxes boxes;
    ASSERT_TRUE(road.ExecuteMd(TRUE)) << testing_support::TempEnvironment::ReadFile(f.File("argon.err"));
    EXPECT_TRUE(boxes.ShownIds().empty());
    EXPECT_TRUE(CZepDoc::RunEndedNormally(f.dir.c_str(), "argon"));
    EXPECT_TRUE(CZepDoc::RunEndedNormally(f.dir.c_str(), "argon_rst001"));

    const auto frames = [](const std::string& path, KesDbSim& sim) {
        CFile64 file;
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeRead)) << path;
        sim.ReadHead(&file);
        return sim.storedSteps;
    };
    KesDbSim first, merged;
    EXPECT_EQ(frames(f.File("argon.sim"), first), 5);
    EXPECT_EQ(frames(f.File("argon_rst001.sim"), merged), 10) << "every frame of both runs";
    EXPECT_EQ(merged.totalSteps, 200);
    EXPECT_EQ(merged.lastStep, 200);
    EXPECT_EQ(merged.atomCount, 108);
    // The previous run's frames come first, as that run wrote them.
    EXPECT_FLOAT_EQ(merged.monitor[0][4], first.monitor[0][4]);
    EXPECT_FALSE(f.Exists("argon_rst001.tmp"));
}

TEST(MdRunEngine, ARunWhoseFilesCannotBeWrittenShowsItsCause)
{
    mdrun_test::RunFolder f;
    f.UseServer(VELT_RUNWATCH);
    f.Input("argon");
    CZepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(f.File("argon.zep").c_str()));
    // A folder where the trajectory goes: nobody, root or not, can write it.
    f.env.WriteFile("runs/argon.sim/keep", "");
    MdRunContext ctx;
    ctx.doc = &doc;
    MdRunRoad road(ctx);
    mdrun_test::ModalScript modal;
    testing_support::ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO); // keep what lies there
    EXPECT_FALSE(road.RunOneInput(f.dir.c_str(), "argon"));
    ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {281});
    const std::string text = boxes.Shown()[0].text.GetString();
    EXPECT_NE(text.find("argon"), std::string::npos) << text;
    EXPECT_NE(text.find("Cannot create argon.sim"), std::string::npos) << text;
    EXPECT_FALSE(f.Exists("argon.lck")) << "the run's lock went with it";
}

} // namespace
