// The layered cell and infinite-chain wizards over their file and
// multiplicity pages: damaged and tilted layers are refused, a No changes
// nothing, a Yes stacks.
#include "BuildingDialogTestSupport.h"
#include "VeltBuildingDialogs/CNaviCellLayerDlg.h"

#include "VeltBS/FileStream.h"
#include "VeltDB/DbBondV.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltWD/UpDownCtrl.h"
#include "VeltWD/VeltWD.h"
#include "platform/NumericLocale.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "testing/KeyTyping.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

using namespace velt::builddlg;
using velt::base::Vertex3D;
using velt::db::KesDbMolCrystal;

namespace building_test {

namespace {

std::string Bdl(double a, double b, double c, double beta, const char* kind, bool bonded)
{
    KesDbMolCrystal crystal;
    crystal.a = a, crystal.b = b, crystal.c = c, crystal.beta = beta;
    auto* m = crystal.CreateKesDbMolecule(kind);
    m->AppendAtom(new velt::db::KesDbAtomV("C   ", Vertex3D(0.4, 0.5, 0.5), 12.0, 0.0, 1.0));
    if (bonded) {
        m->AppendAtom(new velt::db::KesDbAtomV("C   ", Vertex3D(0.5, 0.5, 0.5), 12.0, 0.0, 1.0));
        m->AppendBond(new velt::db::DbBondV("1 ", 1, 2));
    }
    m->UpdateAtomTypeList();
    crystal.AppendMol(m);
    crystal.UpdateMolTypeList();
    std::stringstream s;
    velt::base::FileStream fs(&s, 512);
    crystal.WriteBdl(fs, 2);
    return s.str();
}

} // namespace

class LayerWizardTest : public BuildingDialogTest {
protected:
    void SetUp() override
    {
        BuildingDialogTest::SetUp();
        // The document: a 10 Å cube of one argon atom.
        KesDbMolCrystal system;
        system.a = system.b = system.c = 10.0;
        auto* ar = system.CreateKesDbMolecule("Ar");
        ar->AppendAtom(new velt::db::KesDbAtomV("Ar  ", Vertex3D(0.5, 0.5, 0.5), 39.9, 0.0, 1.0));
        ar->UpdateAtomTypeList();
        system.AppendMol(ar);
        system.UpdateMolTypeList();
        ASSERT_EQ(doc.SetSystemFromCrystal(system), 1);
        doc.RebuildSystemFromMolTypes();
        doc.SetModifiedFlag(FALSE);
    }
    static void Choose(CNaviCellLayerFilePg& page, const char* row)
    {
        auto* list = page.GetDlgItemAs<CListBox>(CNaviCellLayerFilePg::IDC_LIST);
        const int i = list->FindStringExact(-1, row);
        ASSERT_GE(i, 0) << row;
        list->SetCurSel(i);
        page.OnCommand(CNaviCellLayerFilePg::IDC_LIST, LBN_SELCHANGE);
    }

    velt::doc::CZepDoc doc;
};

TEST_F(LayerWizardTest, RefusesDamagedAndTiltedLayersAndStacksAfterYes)
{
    env.WriteFile("layers/a-broken.bdl", Bdl(10, 10, 5, 90, "Ne", false).substr(0, 60));
    env.WriteFile("layers/good.bdl", Bdl(10, 10, 5, 90, "Ne", false));
    env.WriteFile("layers/tilted.bdl", Bdl(10, 10, 5, 90.5, "Ne", false));
    settings.values[kMcrRefDir] = env.Path("layers");

    CNaviCellLayerDlg wizard(&doc);
    ASSERT_TRUE(wizard.Create());
    CNaviCellLayerFilePg& file = wizard.FilePage();
    // Row 0 is damaged: its message, no crystal, and the page stays.
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CNaviCellLayerFilePg::IDS_MSG_CRYSTAL_UNREADABLE});
    EXPECT_FALSE(file.HasCrystal());
    EXPECT_EQ(wizard.Select(1), 0);
    EXPECT_EQ(wizard.GetCurrentStep(), 0);

    // A beta off by half a degree: the check names beta with the system's value.
    Choose(file, "tilted");
    const std::string beta = platform::FormatC(platform::LoadResourceString(321).GetString(), 90.0);
    EXPECT_EQ(file.GetDlgItemText(CNaviCellLayerFilePg::IDC_ANGLES).str(), beta);
    boxes.Clear();
    EXPECT_EQ(wizard.Select(1), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text.str(), beta);

    Choose(file, "good");
    EXPECT_EQ(file.GetDlgItemText(CNaviCellLayerFilePg::IDC_ANGLES), "OK");
    EXPECT_EQ(file.GetDlgItemText(CNaviCellLayerFilePg::IDC_C), "5.000000");
    ASSERT_EQ(wizard.Select(1), 1);
    EXPECT_EQ(wizard.MultPage().GetDlgItemText(CNaviCellLayerMultPg::IDC_SYSTEM_C), "(10.000000)");
    EXPECT_EQ(wizard.MultPage().GetDlgItemText(CNaviCellLayerMultPg::IDC_REPLICA_C), "5.000000");
    ASSERT_EQ(wizard.Select(2), 1);
    ASSERT_EQ(wizard.Select(3), 1);

    // No: nothing changes. Yes: the stacked cell, 5 + 10 + 3 Å high.
    boxes.Clear();
    boxes.Answer(IDNO);
    EXPECT_EQ(wizard.Execute(), FALSE);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_DOUBLE_EQ(doc.GetSystem().c, 10.0);
    boxes.Answer(IDYES);
    EXPECT_EQ(wizard.Execute(), TRUE);
    EXPECT_DOUBLE_EQ(doc.GetSystem().c, 18.0);
    EXPECT_EQ(doc.GetSystem().GetMolCount(), 2);
    EXPECT_TRUE(doc.IsModified());
    wizard.DestroyWindow();
}

// The wizard's page area asks for room for its widest page whole: the folder
// box, the list and the cell fields of the file page are never cut off (on
// a screen too small for it, the page scrolls).
TEST_F(LayerWizardTest, TheFilePageShowsWhole)
{
    CNaviCellLayerDlg wizard(&doc);
    ASSERT_TRUE(wizard.Create());
    QWidget* area = wizard.GetDlgItem(1225)->GetWidget();
    const QSize page = wizard.FilePage().GetWidget()->minimumSizeHint();
    EXPECT_GE(area->sizeHint().width(), page.width());
    EXPECT_GE(area->sizeHint().height(), page.height());
    EXPECT_GT(page.width(), 420) << "wider than the area's own minimum";
    wizard.DestroyWindow();
}

// A folder without chain files: Next and Finish stay refused, and the user
// is told why (once per try).
TEST_F(LayerWizardTest, ChainPageWithoutAChainFileSaysWhy)
{
    std::filesystem::create_directories(env.Path("no chains"));
    settings.values[kPolyRefDir] = env.Path("no chains");
    CNaviCellInfDlg wizard(&doc);
    ASSERT_TRUE(wizard.Create());
    EXPECT_FALSE(wizard.FilePage().HasCrystal());
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(wizard.Select(1), 0);
    EXPECT_EQ(wizard.GetCurrentStep(), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, CString(CNaviCellLayerFilePg::kChooseChainFile));
    wizard.DestroyWindow();
}

TEST_F(LayerWizardTest, ChainWizardUsesThePolymerFoldersAndRepeatsTheChain)
{
    env.WriteFile("chains/pe.bdl", Bdl(10, 10, 2.5, 90, "PE", true));
    settings.values[kPolyRefDir] = env.Path("chains");
    CNaviCellInfDlg wizard(&doc);
    ASSERT_TRUE(wizard.Create());
    CNaviCellLayerFilePg& file = wizard.FilePage();
    EXPECT_TRUE(file.HasCrystal());
    EXPECT_FALSE(file.GetDlgItem(CNaviCellLayerFilePg::IDC_ANGLES)->IsWindowVisible());
    ASSERT_EQ(wizard.Select(1), 1);
    wizard.MultPage().SetDlgItemText(CNaviCellLayerMultPg::IDC_NC, "4");
    EXPECT_TRUE(wizard.MultPage().Recompute());
    EXPECT_EQ(wizard.MultPage().GetDlgItemText(CNaviCellLayerMultPg::IDC_REPLICA_C), "10.000000");
    // "0" is refused by the edit check.
    wizard.MultPage().SetDlgItemText(CNaviCellLayerMultPg::IDC_NA, "0");
    boxes.Clear();
    EXPECT_FALSE(wizard.MultPage().Recompute());
    EXPECT_EQ(boxes.Shown().size(), 1u);
    wizard.MultPage().SetDlgItemText(CNaviCellLayerMultPg::IDC_NA, "1");
    // Finish on the last page: the chain cell repeated four times along c.
    wizard.OnOK();
    EXPECT_DOUBLE_EQ(doc.GetSystem().c, 10.0);
    EXPECT_EQ(doc.GetSystem().GetAtomCount(), 8) << "two atoms in each of four images";
    EXPECT_EQ(settings.values.count(kMcrRefDir), 0u) << "the chain wizard keeps its own folder";
}

// The repeats typed into their boxes change the repeated cell, the system
// cell the chain wizard builds and the preview, as the arrows do; a count
// below 1 waits for the end of the typing and is then brought to 1, without
// a message while the user types.
TEST_F(LayerWizardTest, TypedRepeatsChangeTheCellsAsTheArrowsDo)
{
    env.WriteFile("chains/pe.bdl", Bdl(10, 10, 2.5, 90, "PE", true));
    settings.values[kPolyRefDir] = env.Path("chains");
    CNaviCellInfDlg wizard(&doc);
    ASSERT_TRUE(wizard.Create());
    ASSERT_EQ(wizard.Select(1), 1);
    CNaviCellLayerMultPg& mult = wizard.MultPage();
    using P = CNaviCellLayerMultPg;
    EXPECT_EQ(mult.GetDlgItemText(P::IDC_SYSTEM_C), "(2.500000)") << "the system the wizard builds";
    const struct {
        UINT edit;
        const char* typed;
        UINT replica;
        const char* length;
    } cases[] = {{P::IDC_NC, "4", P::IDC_REPLICA_C, "10.000000"},
                 {P::IDC_NA, "3", P::IDC_REPLICA_A, "30.000000"},
                 {P::IDC_NC, "12", P::IDC_REPLICA_C, "30.000000"}};
    for (const auto& c : cases) {
        testing_support::TypeInto(mult.GetDlgItem(c.edit)->GetWidget(), c.typed);
        EXPECT_EQ(mult.GetDlgItemText(c.replica), c.length) << c.typed;
        EXPECT_EQ(mult.GetDlgItemText(c.replica + 3), CString("(") + c.length + ")") << c.typed;
    }
    EXPECT_DOUBLE_EQ(mult.m_replica.c, 30.0) << "the preview's replica follows the typing";
    mult.GetDlgItemAs<velt::wd::CUpDownCtrl>(P::IDC_SPIN_C)->Step(1);
    EXPECT_EQ(mult.GetDlgItemText(P::IDC_REPLICA_C), "32.500000");

    boxes.Clear();
    QWidget* na = mult.GetDlgItem(P::IDC_NA)->GetWidget();
    testing_support::TypeInto(na, "0");
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(mult.GetDlgItemText(P::IDC_REPLICA_A), "30.000000");
    testing_support::LeaveEdit(na);
    EXPECT_EQ(mult.GetDlgItemText(P::IDC_NA), "1");
    EXPECT_EQ(mult.GetDlgItemText(P::IDC_REPLICA_A), "10.000000");
    EXPECT_TRUE(boxes.Shown().empty());
    wizard.DestroyWindow();
}

} // namespace building_test
