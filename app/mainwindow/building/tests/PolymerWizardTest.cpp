// The amorphous polymer wizard: adding and counting chain kinds, the cell
// conditions, the builder's input, and a failed build that changes nothing.
#include "BuildingDialogTestSupport.h"
#include "VeltBuildingDialogs/CNaviCellListCtrl.h"
#include "VeltBuildingDialogs/CNaviCellPolyDlg.h"

#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltWD/VeltWD.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogTemplate.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include <fstream>
#include <regex>
#include <string>

using namespace velt::builddlg;
using velt::db::KesEnv;

namespace building_test {

class PolymerWizardTest : public BuildingDialogTest {
protected:
    void SetUp() override
    {
        BuildingDialogTest::SetUp();
        KesEnv::SetDir(KesEnv::DIR_POLYMER, env.Path("sys").c_str());
        KesEnv::SetDir(KesEnv::DIR_PRV_POLYMER, env.Path("own").c_str());
        env.WriteFile("sys/polymer/pe.mol", SeedText("FuzzMoldb/water.mol"));
        env.WriteFile("sys/polymer/ps.mol", SeedText("FuzzMoldb/water.mol"));
    }
    void Add(CNaviCellPolyCompPg& page, const char* name, const char* count)
    {
        auto* list = page.GetDlgItemAs<CListBox>(CNaviCellPolyCompPg::IDC_LIST);
        list->SetCurSel(list->FindStringExact(-1, name));
        page.OnCommand(CNaviCellPolyCompPg::IDC_LIST, LBN_SELCHANGE);
        page.SetDlgItemText(CNaviCellPolyCompPg::IDC_COUNT, count);
        page.OnCommand(CNaviCellPolyCompPg::IDC_ADD, BN_CLICKED);
    }

    // A chain of four carbons of the given mass (g/mol) named name, with its
    // one rotatable bond, in the system's polymer folder.
    void WriteFourCarbonChain(const std::string& name, const char* mass)
    {
        std::string chain = name + "\n\n\n\n\n" + name + " 4 3 1  1  200\n";
        const char* atoms[] = {"0.0000     0.0000", "1.5400     0.0000", "2.0533     1.4519", "3.5933     1.4519"};
        for (const char* xy : atoms)
            chain += std::string("   1   C       ") + mass + "     " + xy + "     0.0000     0.0000\n";
        chain += "   1      2   1 \n   2      3   1 \n   3      4   1 \n"
                 "C        0.0000    0    0.0000     0     0.0000    0\n"
                 "C        1.5400    1    0.0000     0     0.0000    0\n"
                 "C        1.5400    2  109.4700     1     0.0000    0\n"
                 "C        1.5400    3  109.4700     2   180.0000    1\n";
        env.WriteFile("sys/polymer/" + name + ".mol", chain);
        env.WriteFile("sys/rblist/rblist_" + name + ".dat", "   1\n    2    3 B    4    3\n");
    }

    velt::doc::CZepDoc doc;
};

TEST_F(PolymerWizardTest, KindsCountsAndConditionsThenAFailedBuildChangesNothing)
{
    CNaviCellPolyDlg wizard(&doc);
    ASSERT_TRUE(wizard.Create());
    CNaviCellPolyCompPg& comp = wizard.CompPage();
    EXPECT_EQ(wizard.Select(1), 0) << "no kind yet";

    // Counts outside 1..26 are refused with the edit check's message; a
    // count typed "5abc" is kept as typed and counts 5.
    Add(comp, "pe", "27");
    Add(comp, "pe", "0");
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(comp.Kinds().empty());
    Add(comp, "pe", "10");
    Add(comp, "ps", "20");
    EXPECT_EQ(comp.GetDlgItemText(CNaviCellPolyCompPg::IDC_TOTAL), "Total: 30 chains");
    EXPECT_FALSE(comp.EditCount(1, "0"));
    EXPECT_TRUE(comp.EditCount(1, "5abc"));
    EXPECT_EQ(comp.GetDlgItemAs<CListCtrl>(CNaviCellPolyCompPg::IDC_KINDS)->GetItemText(1, 0), "5");
    EXPECT_EQ(comp.GetDlgItemText(CNaviCellPolyCompPg::IDC_TOTAL), "Total: 15 chains");
    EXPECT_EQ(comp.Kinds()[0].folder, env.Path("sys") + "/polymer");

    // The same rule when the count is edited in place in the list.
    auto* kinds = comp.GetDlgItemAs<CListCtrl>(CNaviCellPolyCompPg::IDC_KINDS);
    auto* tree = qobject_cast<QTreeWidget*>(kinds->GetWidget());
    struct InPlace {
        const char* typed;
        int key;
        const char* kept;
        const char* total;
    };
    for (const InPlace& c : {InPlace {"7 chains", Qt::Key_Return, "7", "Total: 17 chains"},
                             InPlace {"-2", Qt::Key_Return, "7", "Total: 17 chains"},
                             InPlace {"abc", Qt::Key_Return, "7", "Total: 17 chains"},
                             InPlace {"9", Qt::Key_Escape, "7", "Total: 17 chains"}}) {
        ASSERT_TRUE(kinds->EditLabel(1)) << c.typed;
        auto* editor = qobject_cast<QLineEdit*>(tree->itemWidget(tree->topLevelItem(1), 0));
        ASSERT_NE(editor, nullptr) << c.typed;
        editor->setText(c.typed);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QApplication::sendEvent(editor, &press);
        QApplication::processEvents();
        EXPECT_EQ(kinds->GetItemText(1, 0), c.kept) << c.typed;
        EXPECT_EQ(comp.GetDlgItemText(CNaviCellPolyCompPg::IDC_TOTAL), c.total) << c.typed;
    }
    EXPECT_EQ(comp.Kinds()[1].count, "7");
    EXPECT_EQ(kinds->GetItemText(1, 1), "ps");
    EXPECT_TRUE(comp.EditCount(1, "5"));

    ASSERT_EQ(wizard.Select(1), 1);
    EXPECT_EQ(comp.m_nKinds, 2);
    EXPECT_EQ(comp.m_nTotal, 15);
    CNaviCellCondPg& cond = wizard.CondPage();
    for (const char* refused : {"3.0001", "0"}) {
        cond.SetDlgItemText(CNaviCellCondPg::IDC_DENSITY, refused);
        EXPECT_EQ(cond.UpdateDataEx(1), 0) << refused;
    }
    // Polymers denser than water: amorphous polystyrene's 1.04 g/cm³ and
    // polytetrafluoroethylene's 2.2.
    for (const char* taken : {"1.04", "2.2"}) {
        cond.SetDlgItemText(CNaviCellCondPg::IDC_DENSITY, taken);
        EXPECT_EQ(cond.UpdateDataEx(1), 1) << taken;
    }
    cond.SetDlgItemText(CNaviCellCondPg::IDC_DENSITY, "1.0");
    cond.GetDlgItemAs<CComboBox>(CNaviCellCondPg::IDC_STEP)->SetCurSel(1);
    ASSERT_EQ(cond.UpdateDataEx(1), 1);
    EXPECT_DOUBLE_EQ(cond.m_dRotationStep, 120.0);

    // The chains have no rotatable-bond lists: the builder fails, its
    // message shows and the document stays as it was.
    boxes.Clear();
    wizard.OnOK();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CNaviCellPolyDlg::IDS_BUILD_FAILED});
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetSystem().GetMolCount(), 0);
    const std::string input = env.ReadFile(env.Path("own/ql.aci"));
    EXPECT_EQ(input.substr(0, 10), "300\n1\n1\n3\n") << input;
    EXPECT_NE(input.find("pe 10 " + env.Path("sys") + "/polymer\\\n"), std::string::npos) << input;
    EXPECT_NE(input.find("ps 5 "), std::string::npos) << input;
}

TEST_F(PolymerWizardTest, ShippedChainsAreListedAndBuildACell)
{
    // A fresh install lists the shipped chains, and they build a cell.
    KesEnv::SetDir(KesEnv::DIR_POLYMER, (std::string(VELT_SOURCE_DIR) + "/data/Polymer").c_str());
    CNaviCellPolyDlg wizard(&doc);
    ASSERT_TRUE(wizard.Create());
    CNaviCellPolyCompPg& comp = wizard.CompPage();
    EXPECT_EQ(comp.GetDlgItemAs<CListBox>(CNaviCellPolyCompPg::IDC_LIST)->GetCount(), 3);
    Add(comp, "PE50", "2");
    ASSERT_EQ(comp.Kinds().size(), 1u);
    EXPECT_NEAR(comp.Kinds()[0].molecule.GetMass(), 1404.7, 0.1);
    ASSERT_EQ(wizard.Select(1), 1);
    CNaviCellCondPg& cond = wizard.CondPage();
    cond.SetDlgItemText(CNaviCellCondPg::IDC_DENSITY, "0.85");
    ASSERT_EQ(cond.UpdateDataEx(1), 1);
    boxes.Clear();
    wizard.OnOK();
    EXPECT_TRUE(boxes.ShownIds().empty());
    ASSERT_EQ(doc.GetSystem().GetMolCount(), 2);
    EXPECT_EQ(doc.GetSystem().GetMolAt(1)->GetAtomCount(), 302);
}

TEST_F(PolymerWizardTest, ChainsThatCannotBeGrownApartLeaveTheSystemAndSaySo)
{
    // Chains of four atoms of 1 g/mol: 26 of them at 1 g/cm³ fill a cube of
    // 5.6 Å, where their 104 carbons cannot keep apart.
    WriteFourCarbonChain("tiny", " 1.0000");
    CNaviCellPolyDlg wizard(&doc);
    ASSERT_TRUE(wizard.Create());
    Add(wizard.CompPage(), "tiny", "26");
    ASSERT_EQ(wizard.CompPage().Kinds().size(), 1u);
    ASSERT_EQ(wizard.Select(1), 1);
    wizard.CondPage().SetDlgItemText(CNaviCellCondPg::IDC_DENSITY, "1.0");
    ASSERT_EQ(wizard.CondPage().UpdateDataEx(1), 1);
    boxes.Clear();
    wizard.OnOK();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CNaviCellPolyDlg::IDS_CHAINS_OVERLAP});
    // The message says how close the cell came: the closest carbons'
    // distance against the least they may keep, 0.625 of their radii.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const std::string text = boxes.Shown()[0].text.GetString();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(came to ([0-9.]+) A of each other, where ([0-9.]+) A)")))
        << text;
    EXPECT_LT(std::stod(m[1]), 2.125) << text;
    EXPECT_NEAR(std::stod(m[2]), 2.125, 0.006) << text;
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetSystem().GetMolCount(), 0);
}

TEST_F(PolymerWizardTest, ADensityBeyondTheChainsLeavesTheSystemAndNamesTheDensityNearRest)
{
    // Chains of four carbons, whose Lennard-Jones liquid is near 0.7 g/cm³:
    // grown apart and relaxed at 1.4 and 1.8 g/cm³, the cell stays at
    // gigapascals. At 1.8 the density near rest lies beyond half of it, and
    // the message names it all the same.
    WriteFourCarbonChain("four", "12.0110");
    const struct {
        const char* density;
        UINT message;
    } cases[] = {{"1.4", CNaviCellPolyDlg::IDS_CELL_UNDER_PRESSURE_NEAR_REST},
                 {"1.8", CNaviCellPolyDlg::IDS_CELL_UNDER_PRESSURE_NEAR_REST}};
    for (const auto& c : cases) {
        CNaviCellPolyDlg wizard(&doc);
        ASSERT_TRUE(wizard.Create());
        Add(wizard.CompPage(), "four", "26");
        ASSERT_EQ(wizard.Select(1), 1);
        wizard.CondPage().SetDlgItemText(CNaviCellCondPg::IDC_DENSITY, c.density);
        ASSERT_EQ(wizard.CondPage().UpdateDataEx(1), 1);
        boxes.Clear();
        wizard.OnOK();
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {c.message}) << c.density;
        ASSERT_EQ(boxes.Shown().size(), 1u) << c.density;
        const std::string text = boxes.Shown()[0].text.GetString();
        EXPECT_NE(text.find(std::string("a density of ") + c.density + " g/cm3 is beyond these chains, and the system "
                                                                       "was not changed."),
                  std::string::npos)
            << text;
        std::smatch m;
        if (c.message == CNaviCellPolyDlg::IDS_CELL_UNDER_PRESSURE_NEAR_REST) {
            ASSERT_TRUE(std::regex_search(
                text, m, std::regex(R"(the cell stays at ([0-9.]+) GPa without its velocities' share, above 5 GPa[\s\S]*near rest at about ([0-9.]+) g/cm3)")))
                << text;
            EXPECT_GT(std::stod(m[1]), 5.0) << text;
            EXPECT_LT(std::stod(m[2]), 1.0) << text;
        }
        EXPECT_FALSE(doc.IsModified()) << c.density;
        EXPECT_EQ(doc.GetSystem().GetMolCount(), 0) << c.density;
    }
}

// A key released in the list reaches its owner after the list moved.
class KeyListOwner : public CDialog {
public:
    static constexpr UINT kTpl = 92760, kRows = 100;
    KeyListOwner() : CDialog(kTpl) { }
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, kRows, rows); }
    BOOL OnCommand(UINT id, UINT code) override
    {
        if (code == CNaviCellListCtrl::kKeyReleased)
            return heard.push_back({id, rows.GetCurSel()}), TRUE;
        return CDialog::OnCommand(id, code);
    }
    CNaviCellListCtrl rows;
    std::vector<std::pair<UINT, int>> heard; // list id, row selected then
};

const bool registeredKeyList = platform::ui::RegisterDialogTemplate(
    "BuildingDialogTests", {KeyListOwner::kTpl, "Keys", false, {{{KeyListOwner::kRows, platform::ui::Ctl::ListCtrl}}}});

TEST_F(PolymerWizardTest, CellListTellsItsOwnerOfEveryKeyRelease)
{
    KeyListOwner owner;
    ASSERT_TRUE(owner.Create(KeyListOwner::kTpl, nullptr));
    owner.rows.InsertColumn(0, "Kind");
    owner.rows.InsertItem(0, "a");
    owner.rows.InsertItem(1, "b");
    owner.ShowWindow(SW_SHOW);
    auto* list = qobject_cast<QTreeWidget*>(owner.rows.GetWidget());
    list->setCurrentItem(list->topLevelItem(0));
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(list, &key);
    }
    ASSERT_EQ(owner.heard.size(), 1u) << "one release, no press";
    EXPECT_EQ(owner.heard[0].first, KeyListOwner::kRows);
    EXPECT_EQ(owner.heard[0].second, 1) << "the list handled the key first";
    owner.DestroyWindow();
}

} // namespace building_test
