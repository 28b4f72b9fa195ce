#include "McFixtures.h"
#include "McRun.h"
#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"
#include "VeltMc/McConditions.h"
#include "platform/Process.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace velt::mc;
using namespace velt::db;
namespace fs = std::filesystem;

namespace {

class GrellanRun : public ::testing::Test {
public:
    // A work folder with a 32-atom argon system, the argon set and conditions.
    void SetUp() override
    {
        folder = env.Path("Mc");
        KesDbMolCrystal argon;
        mc_test::ArgonLiquid(argon, 2);
        env.WriteFile("Mc/McI.bdl", mc_test::BdlText(argon));
        env.WriteFile("Mc/PotLib/argon", WritePotentialSet(mc_test::ArgonSet()));
        conditions.totalSteps = 20;
        conditions.averageInterval = 5;
        conditions.deltaX = conditions.deltaY = conditions.deltaZ = 0.02;
        conditions.temperature = 90;
        conditions.potential = "PotLib\\argon";
        conditions.cutoff = 5.5;
    }
    void WriteConditions() { env.WriteFile("Mc/mc_cond.txt", WriteMcConditions(conditions)); }
    int RunProgram() { return platform::StartProcess(GRELLAN_PROGRAM, {}, folder, true).exitCode; }
    std::string Out() const { return folder + "/McO.bdl"; }

    testing_support::TempEnvironment env;
    std::string folder;
    McConditions conditions;
};

} // namespace

TEST_F(GrellanRun, WritesTheMovedSystemTrajectoryAndLog)
{
    WriteConditions();
    // A file of the user's whose name looks like a temporary one stays.
    env.WriteFile("Mc/McO.bdl.part", "the user's notes");
    ASSERT_EQ(RunProgram(), 0);
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(Out() + ".part"), "the user's notes");
    KesDbMolCrystal in, out;
    {
        std::stringstream text(testing_support::TempEnvironment::ReadFile(folder + "/McI.bdl"));
        velt::base::FileStream fs(&text, 512);
        in.ReadBdl(fs);
    }
    {
        std::stringstream text(testing_support::TempEnvironment::ReadFile(Out()));
        velt::base::FileStream fs(&text, 512);
        out.ReadBdl(fs);
    }
    ASSERT_EQ(out.GetMolCount(), in.GetMolCount());
    EXPECT_DOUBLE_EQ(out.a, in.a);
    int moved = 0;
    for (int m = 0; m < out.GetMolCount(); ++m) {
        ASSERT_EQ(out.GetMolAt(m)->GetAtomCount(), in.GetMolAt(m)->GetAtomCount());
        for (int a = 0; a < out.GetMolAt(m)->GetAtomCount(); ++a) {
            const auto& p = out.GetMolAt(m)->GetAtomAt(a)->position;
            const auto& q = in.GetMolAt(m)->GetAtomAt(a)->position;
            moved += std::fabs(p.x - q.x) > 1e-6;
            EXPECT_TRUE(p.x >= 0 && p.x < 1 && p.y >= 0 && p.y < 1 && p.z >= 0 && p.z < 1) << "inside the cell";
        }
    }
    EXPECT_GT(moved, 16) << testing_support::TempEnvironment::ReadFile(folder + "/" + kLogFileName);
    for (const auto& e : fs::directory_iterator(folder))
        EXPECT_EQ(e.path().filename().string().find(".McO.bdl."), std::string::npos) << "a temporary file left";

    velt::base::CFile64 file;
    ASSERT_TRUE(file.Open((folder + "/Mc.sim").c_str(), CFile::modeRead));
    KesDbSim sim;
    sim.ReadHead(&file);
    EXPECT_EQ(sim.atomCount, 32);
    EXPECT_EQ(sim.firstStep, 5);
    EXPECT_EQ(sim.lastStep, 20);
    EXPECT_EQ(sim.storedSteps, 4);

    const std::string log = testing_support::TempEnvironment::ReadFile(folder + "/" + kLogFileName);
    EXPECT_NE(log.find("Translations: "), std::string::npos) << log;
    EXPECT_NE(log.find("Average energy over 4 samples"), std::string::npos) << log;
}

TEST_F(GrellanRun, FailuresLeaveNoOutputAndSayWhy)
{
    const struct {
        const char* what;
        void (*spoil)(GrellanRun&);
        const char* why;
    } cases[] = {
        {"no conditions", [](GrellanRun& t) { fs::remove(t.folder + "/mc_cond.txt"); }, "mc_cond.txt"},
        {"output outside the folder",
         [](GrellanRun& t) {
             t.conditions.outputFile = "../McO.bdl";
             t.WriteConditions();
         },
         "plain name"},
        {"set outside the folder",
         [](GrellanRun& t) {
             t.conditions.potential = "PotLib\\..\\..\\argon";
             t.WriteConditions();
         },
         "plain"},
        {"missing set",
         [](GrellanRun& t) {
             t.conditions.potential = "PotLib\\neon";
             t.WriteConditions();
         },
         "potential set"},
        {"broken input", [](GrellanRun& t) { t.env.WriteFile("Mc/McI.bdl", "000001   12.5  x\n"); }, "McI.bdl"},
        {"cut-off too long",
         [](GrellanRun& t) {
             t.conditions.cutoff = 6.0;
             t.WriteConditions();
         },
         "half the narrowest cell width"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        conditions.outputFile = "McO.bdl";
        conditions.potential = "PotLib\\argon";
        conditions.cutoff = 5.5;
        WriteConditions();
        KesDbMolCrystal argon;
        mc_test::ArgonLiquid(argon, 2);
        env.WriteFile("Mc/McI.bdl", mc_test::BdlText(argon));
        c.spoil(*this);
        // Without its conditions, or with a name it refuses, the engine
        // cannot know which output is its own.
        const bool knowsOutput = c.spoil != cases[0].spoil && c.spoil != cases[1].spoil;
        if (knowsOutput)
            env.WriteFile("Mc/McO.bdl", "stale");
        EXPECT_NE(RunProgram(), 0);
        EXPECT_FALSE(fs::exists(Out())) << "a failed run leaves no output, not even an old one";
        if (knowsOutput)
            env.WriteFile("Mc/McO.bdl", "stale");
        std::string why;
        EXPECT_EQ(RunInFolder(folder, why), 1);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_FALSE(fs::exists(Out()));
        EXPECT_FALSE(fs::exists(env.Path("McO.bdl")));
    }
}
