// The road end to end: the run-progress program runs the engine on an argon
// box and its continuation, and the continuation's trajectory is merged; the
// check run shows what the engine found at the start.
#include "MdRunFixture.h"
#include "VeltMdRun/MdRunRoad.h"

#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"
#include "VeltMdRun/CMdStatusDlg.h"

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

// Five SPC/E waters in a 5.3 A cube (1.0 g/cm3) placed as a grid that is too
// full squeezes them: a hydrogen of the first 0.637 A from one of the second.
void FillFiveSqueezedWaters(KesDbMolCrystal& sys)
{
    const double edge = 5.3;
    sys.a = sys.b = sys.c = edge;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    const double oxygens[5][3] = {
        {1.00, 1.00, 1.00}, {3.27, 1.00, 1.00}, {1.00, 3.60, 1.00}, {3.27, 3.60, 3.60}, {2.10, 2.20, 3.30}};
    for (const auto& o : oxygens) {
        auto* m = new KesDbMolecule("WAT");
        m->AppendAtom(new KesDbAtomV("O   ", Vertex3D(o[0] / edge, o[1] / edge, o[2] / edge), 15.9994, -0.8476, 0.5));
        for (double side : {1.0, -1.0})
            m->AppendAtom(new KesDbAtomV(
                "H   ", Vertex3D((o[0] + side * 0.8165) / edge, (o[1] + 0.5774) / edge, o[2] / edge), 1.008, 0.4238,
                0.5));
        m->AppendBond(new DbBondV("1 ", 1, 2));
        m->AppendBond(new DbBondV("1 ", 1, 3));
        m->UpdateAtomTypeList();
        m->UpdateBondTypeList();
        sys.AppendMol(m);
    }
    sys.UpdateMolTypeList();
}

// The check command on the road, with the engine: the squeezed waters are
// warned of with their closest pair, a sound box of 64 waters is not.
TEST(MdRunEngine, CheckRunNamesTheClosestPairOfASqueezedCellAndPassesASoundOne)
{
    mdrun_test::RunFolder f;
    f.UseServer(VELT_RUNWATCH);
    const struct {
        const char* name;
        bool squeezed;
        double cutoff;
        int warnings;
        const char* line;
    } cases[] = {
        {"squeezed", true, 2.6, 2,
         "the closest are atom 2 (H of molecule 1) and atom 6 (H of molecule 2), 0.637 A apart"},
        {"sound", false, 6.0, 0, nullptr},
    };
    for (const auto& c : cases) {
        KesDbMolCrystal sys;
        if (c.squeezed)
            FillFiveSqueezedWaters(sys);
        else
            doc_test::FillSpceWaterBox(sys, 4, 12.42);
        const std::string path = f.File(std::string(c.name) + ".zep");
        {
            CZepDoc made;
            ASSERT_NE(0, made.SetSystemFromCrystal(sys));
            velt::ff::AssignAllPotentials(made);
            velt::ff::ApplyPriorityRules(made, {0}, TRUE);
            velt::ff::ApplyPriorityRules(made, {0}, FALSE);
            made.SetInterCutoff(c.cutoff);
            ASSERT_TRUE(made.OnSaveDocument(path.c_str()));
        }
        CZepDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));

        std::vector<CString> lines;
        mdrun_test::ModalScript modal([&](CWnd& w) {
            if (auto* check = dynamic_cast<CMdCheckDlg*>(&w))
                lines = check->Entries();
        });
        testing_support::ScriptedMessageBoxes boxes;
        MdRunContext ctx;
        ctx.doc = &doc;
        MdRunRoad road(ctx);
        road.OnCheckMd();
        std::string all;
        for (const auto& l : lines)
            all += std::string(l.GetString()) + "\n";
        for (const auto& b : boxes.Shown())
            all += "box: " + std::string(b.text.GetString()) + "\n";
        EXPECT_NE(all.find("Check finished with " + std::to_string(c.warnings) + " warnings."), std::string::npos)
            << c.name << "\n"
            << all;
        if (c.line) {
            EXPECT_NE(all.find(c.line), std::string::npos) << c.name << "\n" << all;
        }
    }
}

} // namespace
