/*
 * Checks the Monte Carlo run without the main program around it: the condition file it writes, its
 * messages on failure and the system it hands back. The fixture points the run at temporary work
 * and engine folders, where a small shell script takes the engine's place, and one test uses the
 * real engine instead. A run writes its input files to the work folder, starts the engine there
 * and reads the result back into the crystal. The tests compare the crystal before and after as
 * BDL text, and read the messages from the scripted boxes.
 */
#include "CMcConditionDlg.h"
#include "MonteCarlo.h"

#include "VeltBS/FileStream.h"
#include "VeltDB/DbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <sstream>

using namespace velt::mainwin;
using velt::db::KesDbMolCrystal;
namespace fs = std::filesystem;

namespace {

// 32 argon atoms on an fcc lattice in a cube of 11.56 Å.
void McArgon(KesDbMolCrystal& c)
{
    c.a = c.b = c.c = 11.56;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                for (const auto& b : basis) {
                    // Each atom is a molecule of its own. The molecule is made by the crystal but
                    // joins it only through AppendMol, once its atom is in place.
                    auto* mol = c.CreateKesDbMolecule("Argon");
                    mol->AppendAtom(new velt::db::DbAtomV(
                        "Ar", velt::base::Vertex3D((i + b[0] + 0.25) / 2, (j + b[1] + 0.25) / 2, (k + b[2] + 0.25) / 2),
                        39.948, 0.0, 1.0));
                    c.AppendMol(mol);
                }
}

// Turns the whole system into text, so that two states can be compared with one string comparison
// instead of atom by atom.
std::string McBdl(KesDbMolCrystal& c)
{
    std::stringstream text;
    {
        // The inner block ends the stream's life before the text is taken, so nothing it may still
        // hold back is missing from the result.
        velt::base::FileStream fs(&text, 512);
        c.WriteBdl(fs, 2);
    }
    return text.str();
}

class MonteCarloRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The messages of the run come from this language file. The failure test looks the same
        // texts up again to know what to expect.
        auto zep = std::make_shared<platform::ResourceFile>();
        ASSERT_TRUE(zep->Load(std::string(VELT_SOURCE_LANG_DIR) + "/zep.lang"));
        platform::SetCurrentResources(zep);
        McArgon(system);
        // Only the engine side is created below. The condition file test reads from work/Mc
        // without making it, so the run has to create its own work folder.
        mc.m_workFolder = env.Path("work/Mc").c_str();
        mc.m_engineFolder = env.Path("engine").c_str();
        fs::create_directories(env.Path("engine/PotLib"));
    }
    // A stand-in engine: a shell script run in the work folder.
    void Engine(const std::string& script)
    {
        // Writing under the same name replaces the script of an earlier call. The file needs the
        // execute permission as well, or the run could not start it.
        const std::string path = env.WriteFile("engine/Grellan", "#!/bin/sh\n" + script + "\n");
        fs::permissions(path, fs::perms::owner_all);
    }
    std::string WorkFile(const std::string& name) const
    {
        return testing_support::TempEnvironment::ReadFile(env.Path("work/Mc/" + name));
    }

    // The engine is awaited in an event loop; the application comes before
    // the scripted boxes, whose handler it would otherwise replace.
    platform::ui::Application* qt = platform::ui::EnsureApplication();
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    KesDbMolCrystal system;
    MonteCarlo mc;
};

} // namespace

TEST_F(MonteCarloRun, ConditionFileHasItsSixteenLinesUnderACommaLocale)
{
    // This engine succeeds but writes no result, so both runs fail at reading it. That does not
    // matter here, as the condition file is written before the engine starts, and the return
    // values are left alone.
    Engine("exit 0");
    // Copied into a string because a later setlocale call may overwrite the text its returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // German writes a decimal comma, so a number formatted through the C locale would come out as
    // 0,10000000. The file needs the point.
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    CMcConditionDlg dlg(nullptr);
    // Fill carries the dialog's values into the run. It has to be called again after the options
    // change, or the second file would repeat the first.
    dlg.Fill(mc);
    mc.Run(system);
    const std::string defaults = WorkFile("mc_cond.txt");
    // The option dialog's 1-4 check off: no twists and no 1-4 pairs.
    dlg.Options().m_twist14 = 0;
    // The dialog holds a percentage while the file holds a fraction: 25.0 becomes 0.25000000.
    dlg.Options().m_scalingPercent = 25.0;
    dlg.Fill(mc);
    mc.Run(system);
    const std::string unchecked = WorkFile("mc_cond.txt");
    // The locale belongs to the whole process, so it is put back before the checks, where nothing
    // can leave the test early.
    std::setlocale(LC_ALL, before.c_str());
    if (!comma)
        ADD_FAILURE() << "no de_DE.UTF-8 locale: the comma locale was not tried";

    // The comparison is exact down to the tabs. The doubled backslash in the potential name stands
    // for a single one in the file.
    EXPECT_EQ(defaults,
              "InputFileName(*.bdl)\t\t\t\tMcI.bdl\n"
              "OutputFileName(*.bdl)\t\t\t\tMcO.bdl\n"
              "OutputSimFileName(*.sim)\t\t\tMc.sim\n"
              "TotalMCStep(STEPs)\t\t\t\t1001\n"
              "EnsembleAverageStep(STEPs)\t\t\t1\n"
              "DeltaX[0-1]\t\t\t\t\t0.10000000\n"
              "DeltaY[0-1]\t\t\t\t\t0.10000000\n"
              "DeltaZ[0-1]\t\t\t\t\t0.10000000\n"
              "Temperature(K)\t\t\t\t\t300.00000000\n"
              "PotentialName\t\t\t\t\tPotLib\\vescaMM3\n"
              "1-4ScalingFactor[0-1]\t\t\t\t0.50000000\n"
              "TranslationFlag[0|1]\t\t\t\t1\n"
              "RotationFlag[0|1]\t\t\t\t1\n"
              "TwistFlag[0|1]\t\t\t\t\t1\n"
              "Inter14Flag[0|1]\t\t\t\t1\n"
              "Cutoff\t\t\t\t\t\t10.00000000\n");
    // One switch in the dialog clears two flags, the twist and the 1-4 pairs. The rotation flag is
    // looked at too, to show that it keeps its 1.
    for (const char* line : {"1-4ScalingFactor[0-1]\t\t\t\t0.25000000\n", "TwistFlag[0|1]\t\t\t\t\t0\n",
                             "Inter14Flag[0|1]\t\t\t\t0\n", "RotationFlag[0|1]\t\t\t\t1\n"})
        EXPECT_NE(unchecked.find(line), std::string::npos) << line;
    // The sets are reached through a link in the per-user folder.
    EXPECT_TRUE(fs::is_symlink(env.Path("work/Mc/PotLib")));
    EXPECT_EQ(fs::read_symlink(env.Path("work/Mc/PotLib")), fs::path(env.Path("engine/PotLib")));
}

TEST_F(MonteCarloRun, EachFailureShowsAMessageAndLeavesTheSystem)
{
    // The scripts run in the work folder, which is why they name Mc.log, McI.bdl and McO.bdl
    // without a path. The detail is text the message must contain: for the failing engine it is
    // what the script wrote to the log, otherwise the name of the file concerned.
    const struct {
        const char* what;
        const char* script; // nullptr: no engine program at all
        UINT message;
        const char* detail;
    } cases[] = {
        {"engine fails", "echo 'the potential set has no entry for the atom Ar' >> Mc.log; exit 3",
         IDS_MC_ENGINE_FAILED, "no entry for the atom Ar"},
        {"engine writes nothing", "exit 0", IDS_MC_RESULT_UNREADABLE, "McO.bdl"},
        {"engine writes half a file", "head -n 6 McI.bdl > McO.bdl", IDS_MC_RESULT_UNREADABLE, "McO.bdl"},
        {"no engine", nullptr, IDS_MC_ENGINE_NOT_STARTED, "Grellan"},
    };
    // Serves twice: as the state to compare with, and as the old result laid in the work folder.
    // Being a complete system, the old result would be accepted if the run failed to discard it,
    // and the row whose engine writes nothing would then succeed.
    const std::string original = McBdl(system);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.script)
            Engine(c.script);
        else
            fs::remove(env.Path("engine/Grellan"));
        // A result of an earlier run lies in the folder: it must not be taken.
        env.WriteFile("work/Mc/McO.bdl", original);
        boxes.Clear();
        EXPECT_FALSE(mc.Run(system));
        ASSERT_EQ(boxes.Shown().size(), 1u);
        const std::string text = boxes.Shown()[0].text.str();
        const std::string expected = platform::LoadResourceString(c.message).str();
        // Only the first 30 characters are compared, because the text shown also has the detail
        // filled in, which the bare resource text lacks.
        EXPECT_EQ(text.substr(0, 30), expected.substr(0, 30)) << text;
        EXPECT_NE(text.find(c.detail), std::string::npos) << text;
        // For the half file this means that reading must finish before anything is replaced.
        EXPECT_EQ(McBdl(system), original) << "the system is unchanged";
    }
}

TEST_F(MonteCarloRun, TheEngineMovesTheSystem)
{
    mc.m_engineFolder = GRELLAN_FOLDER;
    mc.m_totalSteps = 5;
    // Five small steps are enough to change the coordinates, and the cut-off of 5.5 stays under
    // half the edge of 11.56.
    mc.m_deltaX = mc.m_deltaY = mc.m_deltaZ = 0.02;
    mc.m_temperature = 90.0;
    mc.m_cutoff = 5.5;
    const std::string original = McBdl(system);
    // The message of the box, if there is one, becomes the failure text. The test for an empty
    // list guards the index.
    ASSERT_TRUE(mc.Run(system)) << (boxes.Shown().empty() ? "" : boxes.Shown()[0].text.str());
    EXPECT_TRUE(boxes.Shown().empty());
    ASSERT_EQ(system.GetAtomCount(), 32);
    EXPECT_NE(McBdl(system), original);
}
