// The assignment sheet, its pages, the wizard and the library and rule
// dialogs, driven offscreen with scripted message boxes and temporary
// library roots.
#include "VeltForcefieldDialogs/CAssignPotDlg.h"
#include "VeltForcefieldDialogs/CPotInterModDlg.h"
#include "VeltForcefieldDialogs/CPotParaDlg.h"
#include "VeltForcefieldDialogs/CPotRulesDlg.h"

#include "ConditionTestSupport.h"
#include "DocFixtures.h"
#include "EthaneFixture.h"
#include "VeltConditions/CMdOptionPotentialPg.h"
#include "VeltConditions/CMdOptionShakePg.h"
#include "VeltDB/KesEnv.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "VeltDocument/CnvExp.h"
#include "VeltDocument/ZepSettings.h"

#include "platform/ui/Application.h"
#include "platform/ui/HelpBook.h"

#include <QPixmap>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace velt::ffdlg;
using namespace velt::ff;
using velt::doc::CZepDoc;
using velt::doc::g_bPot3;
using velt::doc::PotTableEntry;

namespace {

class AssignDlgTest : public velt::cond::ConditionDialogTest {
protected:
    void SetUp() override
    {
        ConditionDialogTest::SetUp();
        g_bPot3 = FALSE;
        common = env.Path("roots/common");
        personal = env.Path("roots/personal");
        env.WriteFile("roots/common/Water/lj", "x");
        env.WriteFile("roots/common/Water.txt", "SPC/E water\n");
        env.WriteFile("roots/common/Generic/Alkane/torsion", ff_test::kEthaneTorsionFile);
        std::filesystem::create_directories(personal + "/Group/Sub/Lib");
        velt::db::KesEnv::SetDir(5, common.c_str());
        velt::db::KesEnv::SetDir(17, personal.c_str());
        LibraryViewSetting().write(0);
        context.doc = &doc;
        context.redraw = [this] { ++redraws; };
    }
    void TearDown() override
    {
        velt::db::KesEnv::ResetToDefaults();
        ConditionDialogTest::TearDown();
    }
    void MakeSystem(int ethanes, int argons, int waters)
    {
        velt::db::KesDbMolCrystal& sys = doc.GetSystem();
        sys.a = sys.b = sys.c = 30.0;
        sys.alpha = sys.beta = sys.gamma = 90.0;
        for (int i = 0; i < ethanes; ++i)
            sys.AppendMol(ff_test::EthaneMolecule(0.1 * i));
        for (int i = 0; i < argons; ++i)
            sys.AppendMol(doc_test::Single("argon", "Ar  ", 0.05 + 0.1 * i, 0.7, 0.7));
        for (int i = 0; i < waters; ++i)
            sys.AppendMol(doc_test::Water(0.1 + 0.1 * i, 0.5, 0.5, 0.05));
        sys.UpdateMolTypeList();
        doc.RebuildMolTypes(TRUE);
        AssignAllPotentials(doc);
    }
    CString TreeText(CPotInterModDlg& d)
    {
        auto* tree = d.GetDlgItemAs<CTreeCtrl>(CPotInterModDlg::IDC_TREE);
        return tree->GetItemText(tree->GetSelectedItem());
    }

    std::string common, personal;
    CZepDoc doc;
    PotPageContext context;
    int redraws = 0;
};

} // namespace

TEST_F(AssignDlgTest, SheetOpensOnTheIntramolecularPageOnlyWhenThereAreBondedTypes)
{
    const struct {
        int ethanes, argons, waters, page;
    } cases[] = {{0, 3, 0, 1}, {1, 0, 2, 0}};
    for (const auto& c : cases) {
        MakeSystem(c.ethanes, c.argons, c.waters);
        CAssignPotDlg sheet(context);
        int shown = -1;
        OnModal<CAssignPotDlg>([&](CAssignPotDlg& s) {
            shown = s.GetActiveIndex();
            EXPECT_EQ(6, s.GetPageCount());
            EXPECT_EQ(s.m_pShakePg, s.GetPage(3));
            EXPECT_EQ(s.m_pCommonPg, s.GetPage(4));
            EXPECT_EQ(s.m_pPotentialPg, s.GetPage(5));
            s.PressButton(IDOK);
        });
        doc.SetModifiedFlag(FALSE);
        sheet.DoModal();
        EXPECT_EQ(c.page, shown) << c.ethanes << " ethanes";
        EXPECT_FALSE(doc.IsModified()) << "looking changes nothing";
        EXPECT_EQ(0, redraws);
    }
}

// Help on every page of the sheet opens that page's help, never an
// unknown context.
TEST_F(AssignDlgTest, HelpButtonOpensTheHelpOfThePageShown)
{
    MakeSystem(1, 1, 0);
    std::vector<std::string> opened;
    const auto oldOpener = platform::ui::SetBrowserOpener([&](const std::string& page) {
        opened.push_back(std::filesystem::path(page).filename().string());
        return true;
    });
    auto* app = platform::ui::Application::Instance();
    ASSERT_NE(app, nullptr);
    app->SetHelpFilePath(VELT_HELP_SOURCE);
    CAssignPotDlg sheet(context);
    OnModal<CAssignPotDlg>([&](CAssignPotDlg& s) {
        for (int i = 0; i < s.GetPageCount(); ++i) {
            s.SetActivePage(i);
            auto* help = s.GetDlgItemAs<CButton>(CAssignPotDlg::ID_HELP);
            ASSERT_NE(help, nullptr);
            help->Click();
        }
        s.PressButton(IDCANCEL);
    });
    sheet.DoModal();
    app->SetHelpFilePath("");
    platform::ui::SetBrowserOpener(oldOpener);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text.str();
    // Each page has its place on the page of the potentials.
    EXPECT_EQ(opened,
              (std::vector<std::string> {"potentials.html", "potentials.html", "potentials.html",
                                         "potentials.html#constraints", "potentials.html#cutoff",
                                         "potentials.html#options"}));
}

// A supply input's cut-off is computed from the cell: the page shows it as
// Check Run prints it and leaves it whole unless another is typed.
TEST_F(AssignDlgTest, AComputedCutoffReadsAsTwoDecimalsAndIsKeptWhole)
{
    MakeSystem(1, 2, 0);
    const double computed = 6.07372483187486;
    doc.m_interCutoff = computed;
    // Shown, passed through and OK: nothing typed, nothing changed.
    // Then a typed value, and how it reads when the sheet opens again.
    const struct {
        const char* shown;
        const char* typed;
        double stored;
    } steps[] = {{"6.07", nullptr, computed}, {"6.07", "6.075", 6.075}, {"6.075", nullptr, 6.075}};
    for (const auto& step : steps) {
        CAssignPotDlg sheet(context);
        OnModal<CAssignPotDlg>([&](CAssignPotDlg& s) {
            ASSERT_TRUE(s.SetActivePage(4));
            CAssignPotCommonPg& page = *s.m_pCommonPg;
            EXPECT_EQ(CString(step.shown), page.GetDlgItemText(CAssignPotCommonPg::IDC_CUTOFF));
            if (step.typed)
                Type(page, CAssignPotCommonPg::IDC_CUTOFF, step.typed);
            ASSERT_TRUE(s.SetActivePage(1));
            s.PressButton(IDOK);
        });
        sheet.DoModal();
        EXPECT_EQ(step.stored, doc.m_interCutoff) << step.shown;
    }
}

TEST_F(AssignDlgTest, CutoffIsCheckedAndReachesTheEntriesOnlyOnApply)
{
    MakeSystem(1, 2, 0);
    CAssignPotDlg sheet(context);
    OnModal<CAssignPotDlg>([&](CAssignPotDlg& s) {
        ASSERT_TRUE(s.SetActivePage(4));
        CAssignPotCommonPg& page = *s.m_pCommonPg;
        EXPECT_EQ(CString("10"), page.GetDlgItemText(CAssignPotCommonPg::IDC_CUTOFF).Left(2));
        Type(page, CAssignPotCommonPg::IDC_CUTOFF, "0");
        EXPECT_FALSE(s.SetActivePage(1));
        EXPECT_EQ(4, s.GetActiveIndex());
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {40019});
        Type(page, CAssignPotCommonPg::IDC_CUTOFF, "12.5");
        EXPECT_DOUBLE_EQ(10.0, doc.m_interCutoff) << "nothing before Apply";
        EXPECT_FALSE(doc.InterCutoffTyped()) << "the default follows the cell";
        s.PressButton(ID_APPLY_NOW);
        s.PressButton(IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_DOUBLE_EQ(12.5, doc.m_interCutoff);
    for (PotTableEntry* e = GetInterEntry(doc, 0); e; e = e->next)
        EXPECT_DOUBLE_EQ(12.5, e->cutoff);
    EXPECT_TRUE(doc.InterCutoffTyped()) << "the user's cut-off stays whatever the cell becomes";
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(1, redraws);
}

TEST_F(AssignDlgTest, LibraryDialogListsPreselectsAndRefusesGroupingFolders)
{
    const struct {
        std::string path;
        const char* name;
        const char* current;
    } cases[] = {
        {common, "Water", "Water"},
        {common + "/", "Water", "Water"},
        {common + "/Generic", "Alkane", "Alkane"},
        {env.Path("elsewhere"), "Water", "(no potential)"},
    };
    for (const auto& c : cases) {
        CPotInterModDlg dlg;
        dlg.m_strPath = c.path.c_str();
        dlg.m_strName = c.name;
        ASSERT_TRUE(dlg.Create());
        EXPECT_EQ(CString(c.current), TreeText(dlg)) << c.path;
        dlg.DestroyWindow();
    }

    CPotInterModDlg dlg;
    ASSERT_TRUE(dlg.Create());
    auto* list = dlg.GetDlgItemAs<CListCtrl>(CPotInterModDlg::IDC_LIST);
    std::vector<std::string> rows;
    for (int i = 0; i < list->GetItemCount(); ++i)
        rows.push_back(std::string(list->GetItemText(i, 0).GetString()) + "|" + list->GetItemText(i, 1).GetString());
    EXPECT_EQ(rows, (std::vector<std::string> {"(no potential)|", "Alkane|Common/Generic", "Lib|Personal/Group/Sub",
                                               "Water|Common"}));
    // The description of the chosen library; a grouping folder cannot be chosen.
    auto* tree = dlg.GetDlgItemAs<CTreeCtrl>(CPotInterModDlg::IDC_TREE);
    // The none item and both roots show their icons.
    auto* shown = qobject_cast<QTreeWidget*>(tree->GetWidget());
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(shown->topLevelItem(i)->icon(0).isNull()) << "top-level item " << i;
    HTREEITEM commonRoot = tree->GetNextSiblingItem(tree->GetRootItem());
    HTREEITEM generic = tree->GetChildItem(commonRoot);
    tree->SelectItem(generic);
    dlg.OnCommand(CPotInterModDlg::IDC_TREE, TVN_SELCHANGED);
    EXPECT_EQ(CString(""), dlg.GetDlgItemText(CPotInterModDlg::IDC_DESCRIPTION));
    dlg.OnOK();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {kMsgNotALibrary});
    HTREEITEM water = tree->GetNextSiblingItem(generic);
    tree->SelectItem(water);
    dlg.OnCommand(CPotInterModDlg::IDC_TREE, TVN_SELCHANGED);
    EXPECT_EQ(0, dlg.GetDlgItemText(CPotInterModDlg::IDC_DESCRIPTION).Find("SPC/E water"));
    dlg.OnOK();
    EXPECT_EQ(CString("Water"), dlg.m_strName);
    EXPECT_EQ(CString(common.c_str()), dlg.m_strPath);
    EXPECT_EQ(kRootCommon, dlg.m_nRoot);
    EXPECT_EQ(CString(""), dlg.m_strFolder);
    // The none item.
    tree->SelectItem(dlg.GetNoneItem());
    dlg.OnOK();
    EXPECT_EQ(dlg.m_strNone, dlg.m_strName);
    EXPECT_EQ(CString(""), dlg.m_strPath);
    EXPECT_EQ(kRootNone, dlg.m_nRoot);
    // A switch to the list is remembered at once.
    dlg.OnListView();
    // Keys that move the list's selection take the tree along.
    for (int i = 0; i < list->GetItemCount(); ++i)
        list->SetItemState(i, list->GetItemText(i, 0) == CString("Lib") ? UINT(LVIS_SELECTED) : 0u, LVIS_SELECTED);
    EXPECT_EQ(CString("Lib"), TreeText(dlg));
    EXPECT_EQ(1, LibraryViewSetting().read());
    dlg.DestroyWindow();

    CPotInterModDlg listed;
    ASSERT_TRUE(listed.Create());
    EXPECT_FALSE(listed.IsTreeShown());
    listed.DestroyWindow();
}

TEST_F(AssignDlgTest, IntramolecularDialogDisablesTheLibraryInModeTwo)
{
    CPotIntraModDlg dlg;
    dlg.m_strNone = "(none)";
    dlg.m_strPath = common.c_str();
    dlg.m_strName = "Water";
    dlg.m_nMode = 2;
    ASSERT_TRUE(dlg.Create());
    EXPECT_FALSE(dlg.GetDlgItem(CPotInterModDlg::IDC_TREE)->IsWindowEnabled());
    EXPECT_EQ(CString("(none)"), TreeText(dlg));
    Click(dlg, CPotIntraModDlg::IDC_MODE_ALL);
    EXPECT_TRUE(dlg.GetDlgItem(CPotInterModDlg::IDC_TREE)->IsWindowEnabled());
    EXPECT_EQ(CString("(none)"), TreeText(dlg));
    Type(dlg, CPotIntraModDlg::IDC_PERCENT1, "101");
    dlg.OnOK();
    EXPECT_FALSE(boxes.ShownIds().empty()) << "a percentage above 100 is refused";
    dlg.DestroyWindow();

    // A rigid entry (kind 3) shows no button and keeps its kind.
    CPotIntraModDlg rigid;
    rigid.m_strNone = "(none)";
    rigid.m_nMode = 3;
    ASSERT_TRUE(rigid.Create());
    EXPECT_FALSE(rigid.GetDlgItem(CPotInterModDlg::IDC_TREE)->IsWindowEnabled());
    EXPECT_TRUE(rigid.UpdateData(TRUE));
    EXPECT_EQ(3, rigid.m_nMode);
    rigid.DestroyWindow();
}

TEST_F(AssignDlgTest, RuleListMovesLiveInMemoryUntilOk)
{
    const std::string rulesFile = common + "/priority.ini";
    env.WriteFile("roots/common/priority.ini", "[PRIORITY]\nORDER=001 002\n"
                                               "PRIORITY001=*:Ar:Common:-:Water\n"
                                               "PRIORITY002=INTRA:C,H:Common:Generic:Alkane\n");
    const std::string saved = personal + "/priority.ini";
    for (int answer : {IDCANCEL, IDOK}) {
        std::filesystem::remove(saved);
        CPotRulesDlg dlg;
        OnModal<CPotRulesDlg>([&](CPotRulesDlg& d) {
            auto& list = d.List();
            ASSERT_EQ(2, list.GetItemCount());
            EXPECT_EQ(CString("Generic"), list.GetItemText(1, 3).Mid(list.GetItemText(1, 3).Find("/") + 1));
            EXPECT_FALSE(d.GetDlgItem(CPotRulesDlg::IDC_EDIT)->IsWindowEnabled());
            list.SetCurSel(0);
            d.OnUp(); // the first row stays
            EXPECT_EQ(CString("Ar"), d.Rules().GetAt(0)->GetAtomList());
            d.OnDown();
            EXPECT_EQ(CString("C,H"), d.Rules().GetAt(0)->GetAtomList());
            EXPECT_EQ(1, list.GetCurSel());
            EXPECT_TRUE(d.GetDlgItem(CPotRulesDlg::IDC_UP)->IsWindowEnabled());
            EXPECT_FALSE(d.GetDlgItem(CPotRulesDlg::IDC_DOWN)->IsWindowEnabled());
            if (answer == IDOK)
                d.OnOK();
            else
                d.OnCancel();
        });
        EXPECT_EQ(answer, dlg.DoModal());
        if (answer == IDCANCEL) {
            EXPECT_FALSE(std::filesystem::exists(saved));
        } else {
            const std::string text = testing_support::TempEnvironment::ReadFile(saved);
            EXPECT_NE(std::string::npos, text.find("PRIORITY001=INTRA:C,H:Common:Generic:Alkane")) << text;
            EXPECT_NE(std::string::npos, text.find("PRIORITY002=*:Ar:Common:-:Water")) << text;
        }
    }
}

TEST_F(AssignDlgTest, RuleDialogRefusesAtomListsThatWouldNotReadBack)
{
    for (const char* atoms : {"C:H", ""}) {
        boxes.Clear();
        CPotRuleNewDlg dlg;
        ASSERT_TRUE(dlg.Create());
        Type(dlg, CPotRuleNewDlg::IDC_ATOMS, atoms);
        dlg.OnOK();
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CPotRuleNewDlg::kMsgBadAtomList}) << atoms;
        EXPECT_EQ(CString("*"), dlg.m_rule.GetAtomList());
        dlg.DestroyWindow();
    }
}

TEST_F(AssignDlgTest, WizardRulesButtonAssignsEveryEntryAndFinishAnswersOk)
{
    MakeSystem(1, 1, 0);
    env.WriteFile("roots/common/priority.ini",
                  "[PRIORITY]\nORDER=001\nPRIORITY001=*:*:Common:Generic:Alkane\n");
    {
        CNaviPotDlg wizard(context);
        OnModal<CNaviPotDlg>([&](CNaviPotDlg& w) {
            Click(*w.m_pInterPg, PotEntryPageCore::IDC_APPLY_RULES);
            w.OnOK();
        });
        EXPECT_EQ(IDOK, wizard.DoModal());
    }
    for (int j = 0; j < doc.m_interCount; ++j)
        EXPECT_EQ(CString("Alkane"), GetInterLibName(doc, j)) << j;

    doc.SetModifiedFlag(FALSE);
    CNaviPotDlg unchanged(context);
    OnModal<CNaviPotDlg>([&](CNaviPotDlg& w) { w.OnOK(); });
    EXPECT_EQ(IDOK, unchanged.DoModal());
    EXPECT_FALSE(doc.IsModified());
}

namespace {

// The tree item reached from the top level by item texts.
HTREEITEM FindTreeItem(CTreeCtrl& tree, std::initializer_list<const char*> texts)
{
    HTREEITEM item = tree.GetRootItem();
    HTREEITEM found = nullptr;
    for (const char* text : texts) {
        found = nullptr;
        for (; item; item = tree.GetNextSiblingItem(item))
            if (tree.GetItemText(item) == CString(text)) {
                found = item;
                break;
            }
        if (!found)
            return nullptr;
        item = tree.GetChildItem(found);
    }
    return found;
}

std::string ConvertedInput(CZepDoc& doc, const std::string& folder)
{
    std::filesystem::create_directories(folder);
    if (!doc.OnSaveDocument((folder + "/water.zep").c_str()))
        return "not saved";
    velt::doc::CnvExp cnv;
    if (cnv.Convert("water", folder.c_str(), folder.c_str(), VELT_SHIPPED_POTLIB, ".zep", ".exp", ".rst",
                    "functype.dat") != 0)
        return std::string("not converted: ") + cnv.GetErrorText().GetString();
    return testing_support::TempEnvironment::ReadFile(folder + "/water.exp");
}

} // namespace

// The water library chosen by hand on both entry pages gives the engine the
// same input as the automatic assignment by the shipped rules.
TEST_F(AssignDlgTest, WaterLibraryChosenInTheSheetGivesTheSameEngineInputAsTheRules)
{
    // The shipped libraries and rules, in a root the trace may be written to.
    std::filesystem::copy(VELT_SHIPPED_POTLIB, common, std::filesystem::copy_options::recursive);
    // Flexible water on both sides: the rules would take the rigid kind the
    // shipped description states, which the hand's choice here does not.
    env.WriteFile("roots/common/Samples/Water.txt", "SPC/E water, flexible here.\n");
    auto prepare = [](CZepDoc& d) {
        doc_test::FillSpceWaterBox(d.GetSystem(), 3, 9.32);
        d.RebuildMolTypes(TRUE);
        AssignAllPotentials(d);
        d.SetTimeStep(0.5);
        d.SetTotalSteps(100);
        d.SetFirstOutputStep(10);
        d.SetLastOutputStep(100);
        d.SetOutputInterval(10);
    };
    CZepDoc automatic;
    prepare(automatic);
    ASSERT_EQ(std::vector<int> {0}, ApplyPriorityRules(automatic, {0}, TRUE));
    ASSERT_EQ(std::vector<int> {0}, ApplyPriorityRules(automatic, {0}, FALSE));
    const std::string expected = ConvertedInput(automatic, env.Path("auto"));

    prepare(doc);
    // The same box without potentials, for a walk through the program.
    if (const char* dir = std::getenv("VELT_WALKTHROUGH_DIR"); dir && *dir) {
        CZepDoc box;
        prepare(box);
        std::filesystem::create_directories(dir);
        box.OnSaveDocument((std::string(dir) + "/waterbox.zep").c_str());
    }
    auto chooseWater = [](CPotInterModDlg& d) {
        auto* tree = d.GetDlgItemAs<CTreeCtrl>(CPotInterModDlg::IDC_TREE);
        HTREEITEM water = FindTreeItem(*tree, {"Common", "Samples", "Water"});
        ASSERT_NE(nullptr, water);
        tree->SelectItem(water);
        d.OnOK();
    };
    OnModal<CPotIntraModDlg>([&](CPotIntraModDlg& d) { chooseWater(d); });
    OnModal<CPotInterModDlg>([&](CPotInterModDlg& d) { chooseWater(d); });
    OnModal<CAssignPotDlg>([&](CAssignPotDlg& s) {
        EXPECT_EQ(0, s.GetActiveIndex());
        Click(*s.m_pIntraPg, PotEntryPageCore::IDC_MODIFY);
        ASSERT_TRUE(s.SetActivePage(1));
        Click(*s.m_pInterPg, PotEntryPageCore::IDC_MODIFY);
        auto* list = s.m_pInterPg->GetDlgItemAs<CListCtrl>(PotEntryPageCore::IDC_ENTRIES);
        EXPECT_EQ(3, list->GetColumnCount());
        EXPECT_EQ(CString("Water"), list->GetItemText(0, 1));
        EXPECT_EQ(CString("100% (6/6)"), list->GetItemText(0, 2));
        s.PressButton(IDOK);
    });
    CAssignPotDlg sheet(context);
    sheet.DoModal();
    EXPECT_TRUE(boxes.ShownIds().empty());
    EXPECT_EQ(CString("Water"), GetIntraLibName(doc, 0));
    const std::string chosen = ConvertedInput(doc, env.Path("gui"));
    ASSERT_GT(expected.size(), 1000u) << expected;
    EXPECT_TRUE(chosen == expected) << "the engine inputs differ";
}

// The sheet's pages, the library dialog and the wizard's steps with a
// picture of each, for a look by eye: run with VELT_WALKTHROUGH_DIR.
TEST_F(AssignDlgTest, WalkThroughWithPictures)
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR is not set";
    const std::string out(dir);
    std::filesystem::create_directories(out);
    int step = 0;
    auto shot = [&](CWnd& w, const char* what) {
        platform::ui::PumpMessages();
        char name[16];
        std::snprintf(name, sizeof name, "ff-%02d-", ++step);
        if (QWidget* widget = w.GetWidget())
            widget->grab().save(QString::fromStdString(out + "/" + name + what + ".png"));
    };
    // The shipped libraries and rules, in a root the trace may be written to.
    std::filesystem::copy(VELT_SHIPPED_POTLIB, common, std::filesystem::copy_options::recursive);
    doc_test::FillSpceWaterBox(doc.GetSystem(), 3, 9.32);
    doc.RebuildMolTypes(TRUE);
    AssignAllPotentials(doc);

    OnModal<CPotIntraModDlg>([&](CPotIntraModDlg& d) {
        auto* tree = d.GetDlgItemAs<CTreeCtrl>(CPotInterModDlg::IDC_TREE);
        HTREEITEM water = FindTreeItem(*tree, {"Common", "Samples", "Water"});
        ASSERT_NE(nullptr, water);
        tree->SelectItem(water);
        shot(d, "library-dialog");
        d.OnListView();
        shot(d, "library-list");
        d.OnTreeView();
        d.OnOK();
    });
    OnModal<CPotParaDlg>([&](CPotParaDlg& d) {
        shot(d, "trace");
        d.EndDialog(IDOK);
    });
    OnModal<CAssignPotDlg>([&](CAssignPotDlg& s) {
        Click(*s.m_pIntraPg, PotEntryPageCore::IDC_MODIFY);
        shot(s, "sheet-intramolecular");
        Click(*s.m_pIntraPg, PotEntryPageCore::IDC_SHOW_TRACE);
        const char* names[] = {"", "sheet-intermolecular", "sheet-charges", "sheet-constraints", "sheet-cutoff",
                               "sheet-potential-options"};
        for (int i = 1; i < 6; ++i) {
            ASSERT_TRUE(s.SetActivePage(i));
            shot(s, names[i]);
        }
        s.PressButton(IDCANCEL);
    });
    CAssignPotDlg sheet(context);
    sheet.DoModal();

    OnModal<CNaviPotDlg>([&](CNaviPotDlg& w) {
        shot(w, "wizard-step1");
        w.Select(1);
        shot(w, "wizard-step2");
        w.Select(2);
        shot(w, "wizard-step3");
        w.OnOK();
    });
    CNaviPotDlg wizard(context);
    EXPECT_EQ(IDOK, wizard.DoModal());
}

// A pair of two molecule types whose models combine (ethane's OPLS-AA and
// SPC/E water by geometric means): Choose Library offers the two combined
// beside the none item and opens on that item when the row holds it, with
// its description; chosen, it gives the row its combination back. A row
// given its library by the rules opens on that library.
TEST_F(AssignDlgTest, LibraryDialogOffersAPairsTwoModelsCombined)
{
    std::filesystem::copy(VELT_SHIPPED_POTLIB, common, std::filesystem::copy_options::recursive);
    MakeSystem(1, 0, 1);
    PotEntryPageModel rules(doc, false);
    rules.Fill();
    ASSERT_TRUE(rules.ApplyRules({0, 1, 2}));
    ASSERT_EQ(CString("(geometric means)"), GetInterLibName(doc, 2));

    int opened = 0;
    OnModal<CPotInterModDlg>([&](CPotInterModDlg& d) {
        auto* tree = d.GetDlgItemAs<CTreeCtrl>(CPotInterModDlg::IDC_TREE);
        switch (opened++) {
        case 0: // on the combined row
            ASSERT_NE(nullptr, d.GetCombinedItem());
            EXPECT_EQ(CString("Alkane and Water combined (geometric)"), TreeText(d));
            EXPECT_NE(-1, d.GetDlgItemText(CPotInterModDlg::IDC_DESCRIPTION)
                              .Find("in Alkane and Water by the geometric means of epsilon and sigma"));
            tree->SelectItem(d.GetNoneItem());
            break;
        case 1: // on the row left without a potential
            EXPECT_EQ(d.m_strNone, TreeText(d));
            tree->SelectItem(d.GetCombinedItem());
            break;
        default: // on ethane's own row
            EXPECT_EQ(nullptr, d.GetCombinedItem()) << "a molecule type with itself combines nothing";
            EXPECT_EQ(CString("Alkane"), TreeText(d));
            d.OnCancel();
            return;
        }
        d.OnOK();
    });
    OnModal<CAssignPotDlg>([&](CAssignPotDlg& s) {
        ASSERT_TRUE(s.SetActivePage(1));
        auto* list = s.m_pInterPg->GetDlgItemAs<CListCtrl>(PotEntryPageCore::IDC_ENTRIES);
        auto select = [&](int row) {
            for (int i = 0; i < list->GetItemCount(); ++i)
                list->SetItemState(i, i == row ? UINT(LVIS_SELECTED) : 0u, LVIS_SELECTED);
        };
        select(2);
        Click(*s.m_pInterPg, PotEntryPageCore::IDC_MODIFY);
        EXPECT_EQ(CString(""), list->GetItemText(2, 1));
        Click(*s.m_pInterPg, PotEntryPageCore::IDC_MODIFY);
        EXPECT_EQ(CString("(geometric means)"), list->GetItemText(2, 1));
        EXPECT_EQ(0, list->GetItemText(2, 2).Find("combined from Alkane and Water (")) << list->GetItemText(2, 2).str();
        select(0);
        Click(*s.m_pInterPg, PotEntryPageCore::IDC_MODIFY);
        s.PressButton(IDOK);
    });
    CAssignPotDlg sheet(context);
    sheet.DoModal();
    EXPECT_EQ(3, opened);
    EXPECT_EQ(CString("(geometric means)"), GetInterLibName(doc, 2));
}

// An input read from its file keeps no library folders: the details below
// the rows and Choose Library find each row's library again (the rock-salt
// model and what this suite adjusted of it), not "(no potential)".
TEST_F(AssignDlgTest, AnInputReadFromItsFileShowsAndOpensOnItsRowsLibraries)
{
    std::filesystem::copy(VELT_SHIPPED_POTLIB, common, std::filesystem::copy_options::recursive);
    {
        CZepDoc made;
        velt::db::KesDbMolCrystal& sys = made.GetSystem();
        sys.a = sys.b = sys.c = 20.0;
        sys.alpha = sys.beta = sys.gamma = 90.0;
        sys.AppendMol(doc_test::Single("Na", "Na  ", 0.25, 0.5, 0.5));
        sys.AppendMol(doc_test::Single("Cl", "Cl  ", 0.75, 0.5, 0.5));
        sys.UpdateMolTypeList();
        made.RebuildMolTypes(TRUE);
        AssignAllPotentials(made);
        ASSERT_EQ(3u, ApplyPriorityRules(made, {0, 1, 2}, FALSE).size());
        ASSERT_TRUE(made.OnSaveDocument(env.Path("salt.zep").c_str()));
    }
    ASSERT_TRUE(doc.OnOpenDocument(env.Path("salt.zep").c_str()));
    ASSERT_EQ(CString(""), GetInterLibFolder(doc, 0)) << "the file keeps no folders";
    CString details;
    OnModal<CPotInterModDlg>([&](CPotInterModDlg& d) {
        EXPECT_EQ(CString("NaCl-RockSalt"), TreeText(d));
        EXPECT_EQ(0, d.GetDlgItemText(CPotInterModDlg::IDC_DESCRIPTION).Find("Sodium chloride"));
        d.OnCancel();
    });
    OnModal<CAssignPotDlg>([&](CAssignPotDlg& s) {
        ASSERT_TRUE(s.SetActivePage(1));
        details = s.m_pInterPg->GetDlgItemText(PotEntryPageCore::IDC_INFO);
        Click(*s.m_pInterPg, PotEntryPageCore::IDC_MODIFY);
        s.PressButton(IDOK);
    });
    CAssignPotDlg sheet(context);
    sheet.DoModal();
    EXPECT_NE(-1, details.Find("Made for: the rock-salt crystal of sodium chloride and its melt, without water."))
        << details.str();
    EXPECT_NE(-1, details.Find("\nAdjusted: Fumi and Tosi's model with each ion's radius 0.010 A smaller"))
        << details.str();
    EXPECT_NE(-1, details.Find(CString("Folder: ") + common.c_str() + "/Samples")) << details.str();
}
