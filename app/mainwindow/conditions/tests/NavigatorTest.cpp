// The navigator: step answers, the chain's stops and questions, the
// pressed buttons, and its file dialogs.
#include "ConditionTestSupport.h"
#include "VeltConditions/CNaviCondDlg.h"
#include "VeltConditions/CNaviFileDlg.h"
#include "VeltConditions/CNaviFileOpenDlg.h"
#include "VeltConditions/CNaviRestartDlg.h"
#include "VeltConditions/ZepNavigator.h"

#include "platform/ui/CommonDialogs.h"

#include <filesystem>

using namespace velt::doc;
using namespace velt::cond;

namespace {

class NavigatorTest : public ConditionDialogTest {
protected:
    // The frame's side over the navigator: records every press and release
    // and what was pressed while each step ran.
    void RunChain()
    {
        RunNaviChain([this](UINT step) { return Send(step); }, [this](UINT id, bool down) { Press(id, down); });
    }
    LRESULT Send(UINT step)
    {
        steps.push_back(step);
        pressedDuringStep.push_back(pressed);
        return nav.OnNaviStep(step);
    }
    void Press(UINT id, bool down)
    {
        presses.push_back(down ? int(id) : -int(id));
        pressed = down ? id : 0;
    }
    CZepDoc doc;
    CZepNavigator nav {&doc};
    std::vector<UINT> steps;
    std::vector<UINT> pressedDuringStep;
    std::vector<int> presses;
    UINT pressed = 0;
};

} // namespace

TEST_F(NavigatorTest, AContinuationInputStopsTheChainWithMessage401)
{
    doc.m_freshStart = 0;
    RunChain();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {401});
    EXPECT_EQ(steps, std::vector<UINT> {navi::kBuildSystem});
    EXPECT_EQ(presses, (std::vector<int> {32906, -32906}));
    EXPECT_EQ(pressedDuringStep, std::vector<UINT> {32906u});
}

TEST_F(NavigatorTest, TheBlankCellEndsTheChainAfterThePropertyView)
{
    doc.AddMolType("OLD", 1, 1, 0, 1, 1);
    doc.m_molTypeCount = 1;
    int propertyViews = 0, recreated = 0;
    nav.Hooks().chooseCellKind = [](int& kind) {
        kind = navi::kBlankCell;
        return true;
    };
    nav.Hooks().viewProperty = [&] { ++propertyViews; };
    nav.Hooks().recreateModel = [&] { ++recreated; };
    RunChain();
    EXPECT_EQ(propertyViews, 1);
    EXPECT_EQ(recreated, 1);
    EXPECT_TRUE(boxes.ShownIds().empty()); // no question follows
    EXPECT_EQ(steps.size(), 1u);
    EXPECT_DOUBLE_EQ(doc.m_cellA * doc.m_na, 20.0);
    EXPECT_TRUE(doc.m_molTypes.IsEmpty());
}

TEST_F(NavigatorTest, ACancelledWizardStopsTheChainWithoutTheNextQuestion)
{
    doc.AddMolType("MOL", 1, 1, 0, 1, 1);
    doc.m_molTypeCount = 1;
    nav.Hooks().chooseCellKind = [](int& kind) {
        kind = navi::kRandomCell;
        return true;
    };
    nav.Hooks().runCellWizard = [](int) { return true; };
    nav.Hooks().assignPotentials = [] { return true; };
    bool finish = false;
    int runs = 0;
    nav.Hooks().canRun = [] { return true; };
    nav.Hooks().runMd = [&] { ++runs; };
    OnModal<CNaviCondDlg>([&](CNaviCondDlg& w) { Click(w, finish ? IDOK : IDCANCEL); });
    RunChain();
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {1502, 1503}));
    EXPECT_EQ(steps, (std::vector<UINT> {32906, 32904, 32905}));
    EXPECT_EQ(runs, 0);

    // Finished, the chain asks once more and runs; the run answers 0 and
    // ends it.
    finish = true;
    boxes.Clear();
    steps.clear();
    RunChain();
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {1502, 1503, 1504}));
    EXPECT_EQ(steps, (std::vector<UINT> {32906, 32904, 32905, 32902}));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(pressedDuringStep.back(), 32902u);
    EXPECT_EQ(presses.back(), -32902);

    // No stops at the questions.
    boxes.Answer(IDNO);
    boxes.Clear();
    steps.clear();
    RunChain();
    EXPECT_EQ(steps, std::vector<UINT> {32906});
}

TEST_F(NavigatorTest, StepAnswersAndCommandsOutsideTheSteps)
{
    EXPECT_EQ(nav.OnNaviStep(navi::kNoStep), 0);
    EXPECT_EQ(nav.OnNaviStep(32899), 0);
    EXPECT_EQ(nav.OnNaviStep(32907), 0);
    EXPECT_FALSE(RunNaviCommand(
        navi::kNoStep, [this](UINT s) { return Send(s); }, [this](UINT id, bool d) { Press(id, d); }));
    EXPECT_TRUE(presses.empty());
    // Without molecule types the potential step refuses with 400; without
    // an active view the button is still released.
    EXPECT_TRUE(RunNaviCommand(
        navi::kAssignPotentials, [this](UINT s) { return Send(s); }, [this](UINT id, bool d) { Press(id, d); }));
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {400});
    EXPECT_TRUE(RunNaviCommand(navi::kRunMd, nullptr, [this](UINT id, bool d) { Press(id, d); }));
    EXPECT_EQ(presses, (std::vector<int> {32904, -32904, -32902}));
    // The run step answers 0 even when it ran; without the run road 402.
    EXPECT_EQ(nav.OnNaviStep(navi::kRunMd), 0);
    EXPECT_EQ(boxes.ShownIds().back(), 402u);
}

TEST_F(NavigatorTest, RestartNeedsASavedRunUnlessInHiddenMode)
{
    int prepared = 0;
    bool hidden = false, normal = false;
    nav.Hooks().prepareRestart = [&] { ++prepared; };
    nav.Hooks().hiddenMode = [&] { return hidden; };
    nav.Hooks().lastRunEndedNormally = [&] { return normal; };
    EXPECT_EQ(nav.OnNaviStep(navi::kRestart), 0);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {403});

    // A saved input with run output: ".ZEP" counts in any case.
    std::filesystem::create_directories(env.Path("runs"));
    ASSERT_EQ(doc.SaveAsInput(env.Path("runs/melt.zep").c_str(), "melt"), 1);
    doc.SetPathName(env.Path("runs/melt.ZEP").c_str());
    env.WriteFile("runs/melt.sts", "x");
    doc.SetModifiedFlag(FALSE);
    EXPECT_TRUE(nav.HasSavedRun());
    EXPECT_EQ(nav.OnNaviStep(navi::kRestart), 0);
    EXPECT_EQ(boxes.ShownIds().back(), 404u);
    normal = true;
    nav.OnNaviStep(navi::kRestart);
    EXPECT_EQ(prepared, 1);
    doc.SetModifiedFlag(TRUE);
    EXPECT_FALSE(nav.HasSavedRun());

    // Hidden mode goes on whatever the state.
    hidden = true;
    normal = false;
    boxes.Clear();
    nav.OnNaviStep(navi::kRestart);
    EXPECT_EQ(prepared, 2);
    EXPECT_TRUE(boxes.ShownIds().empty());
}

// A new user, with no recent inputs, finds the shipped example in the list,
// chosen already, and Browse starts in the examples folder; with a recent
// input the example follows it and Browse starts in the recent input's folder.
TEST_F(NavigatorTest, ANewUserFindsTheShippedExampleInTheListAndFromBrowse)
{
    const std::string examples = CNaviFileOpenDlg::ExamplesFolder().str();
    const std::string example = examples + "/Deposition/Deposition.zep";
    ASSERT_TRUE(std::filesystem::is_regular_file(example)) << example;
    std::string browsedFrom;
    OnModal<CFileDialog>([&](CFileDialog& d) { browsedFrom = d.GetFolderPath().str(); });

    CNaviFileOpenDlg fresh;
    OnModal<CNaviFileOpenDlg>([&](CNaviFileOpenDlg& d) {
        auto* list = d.GetDlgItemAs<CListCtrl>(CNaviFileOpenDlg::IDC_LIST);
        ASSERT_EQ(list->GetItemCount(), 1);
        EXPECT_EQ(list->GetItemText(0, 0), "Deposition");
        EXPECT_EQ(d.GetDlgItemText(CNaviFileOpenDlg::IDC_PATH).str(), example);
        Click(d, CNaviFileOpenDlg::IDC_BROWSE);
        Click(d, IDOK);
    });
    ASSERT_EQ(fresh.DoModal(), IDOK);
    EXPECT_EQ(fresh.m_strPath.str(), example);
    EXPECT_EQ(std::filesystem::canonical(browsedFrom), std::filesystem::canonical(examples));

    const std::filesystem::path own = env.Path("inputs/own.zep");
    std::filesystem::create_directories(own.parent_path());
    CNaviFileOpenDlg returning;
    returning.m_recentFiles = {own.string().c_str(), example.c_str()};
    OnModal<CNaviFileOpenDlg>([&](CNaviFileOpenDlg& d) {
        auto* list = d.GetDlgItemAs<CListCtrl>(CNaviFileOpenDlg::IDC_LIST);
        ASSERT_EQ(list->GetItemCount(), 2) << "the example listed once";
        EXPECT_EQ(list->GetItemText(0, 0), "own");
        EXPECT_EQ(list->GetItemText(1, 1).str(), example);
        Click(d, CNaviFileOpenDlg::IDC_BROWSE);
        Click(d, IDCANCEL);
    });
    returning.DoModal();
    EXPECT_EQ(std::filesystem::canonical(browsedFrom), std::filesystem::canonical(own.parent_path()));
}

TEST_F(NavigatorTest, OpenDialogListsRecentInputsByName)
{
    CNaviFileOpenDlg dlg;
    dlg.m_recentFiles = {"/F/b.zep", "nopath.zep", "/G/run2.zep", "", "/H/late.zep"};
    dlg.m_examples.clear(); // the recent inputs alone
    OnModal<CNaviFileOpenDlg>([&](CNaviFileOpenDlg& d) {
        auto* list = d.GetDlgItemAs<CListCtrl>(CNaviFileOpenDlg::IDC_LIST);
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(0, 0), "b");
        EXPECT_EQ(list->GetItemText(0, 1), "/F/b.zep");
        EXPECT_EQ(list->GetItemText(1, 0), "run2");
        EXPECT_EQ(d.GetDlgItemText(CNaviFileOpenDlg::IDC_PATH), "/F/b.zep");
        list->SetItemState(0, 0, LVIS_SELECTED);
        list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        d.OnCommand(CNaviFileOpenDlg::IDC_LIST, NM_CLICK);
        EXPECT_EQ(d.GetDlgItemText(CNaviFileOpenDlg::IDC_PATH), "/G/run2.zep");
        Type(d, CNaviFileOpenDlg::IDC_PATH, "/typed/own.zep");
        Click(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strPath, "/typed/own.zep");

    CNaviFileOpenDlg empty;
    empty.m_examples.clear();
    OnModal<CNaviFileOpenDlg>([&](CNaviFileOpenDlg& d) {
        EXPECT_EQ(d.GetDlgItemAs<CListCtrl>(CNaviFileOpenDlg::IDC_LIST)->GetItemCount(), 0);
        EXPECT_EQ(d.GetDlgItemText(CNaviFileOpenDlg::IDC_PATH), "");
        // OK without a path opens nothing: the dialog stays for a path.
        Type(d, CNaviFileOpenDlg::IDC_PATH, "  ");
        Click(d, IDOK);
        EXPECT_NE(d.GetResult(), IDOK) << "the dialog ended without a path";
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(empty.DoModal(), IDCANCEL);
}

TEST_F(NavigatorTest, ChoiceDialogsAnswerTheirButton)
{
    for (UINT button : {CNaviFileDlg::IDC_CREATE_NEW, CNaviFileDlg::IDC_OPEN_EXISTING}) {
        CNaviFileDlg dlg;
        OnModal<CNaviFileDlg>([&](CNaviFileDlg& d) {
            EXPECT_NE(d.GetPreviewPath().Find("CreateNewFile"), -1);
            d.ShowPreview(CNaviFileDlg::IDC_OPEN_EXISTING);
            EXPECT_NE(d.GetPreviewPath().Find("OpenExistingFile"), -1);
            Click(d, button);
        });
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(dlg.m_nChoice, button == CNaviFileDlg::IDC_CREATE_NEW ? 0 : 1);
    }
    CNaviFileVescaDlg vesca;
    OnModal<CNaviFileVescaDlg>([&](CNaviFileVescaDlg& d) {
        EXPECT_NE(d.GetPreviewPath().Find("CreateNewCSF"), -1);
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(vesca.DoModal(), IDCANCEL);
    EXPECT_EQ(vesca.m_nChoice, -1);
}

TEST_F(NavigatorTest, RestartDialogGivesTheNameAndTheTakeOverBox)
{
    CNaviRestartDlg dlg;
    dlg.m_strName = "melt_rst001";
    OnModal<CNaviRestartDlg>([&](CNaviRestartDlg& d) {
        EXPECT_EQ(d.GetDlgItemText(CNaviRestartDlg::IDC_NAME), "melt_rst001");
        EXPECT_EQ(d.IsDlgButtonChecked(CNaviRestartDlg::IDC_TAKE_OVER), BST_UNCHECKED);
        Type(d, CNaviRestartDlg::IDC_NAME, "melt2");
        d.CheckDlgButton(CNaviRestartDlg::IDC_TAKE_OVER, BST_CHECKED);
        Click(d, IDOK);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_strName, "melt2");
    EXPECT_TRUE(dlg.m_bCheck);
}
