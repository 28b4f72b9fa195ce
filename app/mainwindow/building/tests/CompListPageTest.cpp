// The component list page: its lines, the selection that mirrors the
// view's picked components, the buttons of a continuation input and the
// choice by name.
#include "BuildingDialogTestSupport.h"
#include "GcViewTestSupport.h"

#include "VeltBuildingDialogs/CCompListPg.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcMolecule.h"
#include "platform/ui/LineListBox.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace velt::builddlg;

namespace building_test {

namespace {

// Stands in for the program around the component list page and records what the page asks of it.
// The page reads the picked components from the view, shows them as selected lines and writes a
// changed selection back as picks. Edit commands go to the view, and a change they report leads to
// a commit here, while the two select buttons are posted as view commands. The tests set the
// editable flag or the view's answer first, then send a command and compare lines, picks and
// counters.
class ListHost : public CompListHost {
public:
    explicit ListHost(GcTestView* v) : view(v) { }
    velt::wd::GcSystemView* GetCompListView() override { return view; }
    BOOL IsCompListEditable() override { return editable; }
    void CommitCompListChange() override { ++commits; }
    void PostViewCommand(UINT id) override { posted.push_back(id); }

    GcTestView* view;
    BOOL editable = TRUE;
    int commits = 0;
    std::vector<UINT> posted;
};

class CompListPageTest : public BuildingDialogTest {
protected:
    bool Enabled(CCompListPg& page, UINT id) { return page.GetDlgItem(id)->IsWindowEnabled(); }
    // The order is property, delete, insert, and the expected vectors in the cases follow it.
    std::vector<bool> Buttons(CCompListPg& page)
    {
        return {Enabled(page, CCompListPg::IDC_PROPERTY), Enabled(page, CCompListPg::IDC_DELETE),
                Enabled(page, CCompListPg::IDC_INSERT)};
    }

    // Declared before the host, which keeps a plain pointer to it and so must not outlive it.
    GcTestView view;
    ListHost host {&view};
};

} // namespace

TEST_F(CompListPageTest, ABondedMoleculeAndFiveHundredFreeAtomsGiveFiveHundredAndOneLines)
{
    view.AddPair("CO", 0.2);
    view.AddFreeAtoms("Ar", 500, 0.25);
    view.crystal->GetMolList()[1]->GetAtomList()[2]->EnableSpot(1);
    CCompListPg page(nullptr, &host);
    ASSERT_TRUE(page.Create());
    CLineListBox* list = page.GetList();
    ASSERT_EQ(501, list->GetCount());
    EXPECT_EQ(CString("1. CO (0.557143, 0.200000, 0.500000)"), list->GetText(0));
    EXPECT_EQ(CString("4. Ar (0.002000, 0.250000, 0.500000)"), list->GetText(3));
    EXPECT_EQ(CString("501. Ar (0.499000, 0.250000, 0.500000)"), list->GetText(500));
    EXPECT_EQ(1, list->GetSelCount());
    EXPECT_EQ(1, list->GetSel(3)) << "the picked atom's line";

    // The view's picks into the list without a refill, and the list's
    // selection into the picks.
    view.crystal->GetMolList()[0]->EnableSpot(1);
    page.UpdateList(FALSE);
    EXPECT_EQ(1, list->GetSel(0));
    std::vector<char> chosen(501, 0);
    chosen[500] = 1;
    list->SetSelection(chosen);
    page.OnCommand(CCompListPg::IDC_LIST, LBN_SELCHANGE);
    EXPECT_FALSE(view.crystal->GetMolList()[0]->IsSpotEnabled());
    EXPECT_FALSE(view.crystal->GetMolList()[1]->GetAtomList()[2]->IsSpotEnabled());
    EXPECT_TRUE(view.crystal->GetMolList()[1]->GetAtomList()[499]->IsSpotEnabled());
    // One redraw in the whole test: neither creating the page nor UpdateList asked for one, and
    // the changed selection did.
    EXPECT_EQ(1, view.redraws);
}

TEST_F(CompListPageTest, EditButtonsNeedAFreshInputAndASelection)
{
    view.AddPair("CO", 0.2);
    struct Case {
        BOOL editable;
        bool picked;
        std::vector<bool> buttons;
    };
    // Of the four combinations, only an editable input with a pick enables the buttons, and it
    // enables the three together.
    const Case cases[] = {
        {TRUE, true, {true, true, true}},
        {TRUE, false, {false, false, false}},
        {FALSE, true, {false, false, false}},
        {FALSE, false, {false, false, false}},
    };
    CCompListPg page(nullptr, &host);
    ASSERT_TRUE(page.Create());
    for (const Case& c : cases) {
        host.editable = c.editable;
        view.crystal->GetMolList()[0]->EnableSpot(c.picked ? 1 : 0);
        // One page serves the four cases, so this call must ask the host and the picks afresh and
        // set the buttons even though the lines stay.
        page.UpdateList(FALSE);
        EXPECT_EQ(c.buttons, Buttons(page)) << "editable " << c.editable << ", picked " << c.picked;
    }
}

TEST_F(CompListPageTest, ChoiceByNameWithNarrowKeepsTheSelectedLinesOfThatName)
{
    view.AddPair("CO", 0.2);
    view.AddFreeAtoms("Ar", 2, 0.3);
    view.AddPair("CO", 0.7);
    CCompListPg page(nullptr, &host);
    ASSERT_TRUE(page.Create());
    CLineListBox* list = page.GetList();
    ASSERT_EQ(4, list->GetCount());
    list->SetSelection({0, 1, 1, 1});
    page.SelectByName(TRUE, "CO");
    EXPECT_EQ((std::vector<char> {0, 0, 0, 1}), list->GetSelection());
    const auto& mols = view.crystal->GetMolList();
    EXPECT_FALSE(mols[0]->IsSpotEnabled());
    EXPECT_FALSE(mols[1]->GetAtomList()[0]->IsSpotEnabled());
    EXPECT_TRUE(mols[2]->IsSpotEnabled());

    // Without narrowing the old selection does not count: both Ar lines come in and the selected
    // CO goes.
    page.SelectByName(FALSE, "Ar");
    EXPECT_EQ((std::vector<char> {0, 1, 1, 0}), list->GetSelection());
    EXPECT_TRUE(mols[1]->GetAtomList()[1]->IsSpotEnabled());
    EXPECT_FALSE(mols[2]->IsSpotEnabled());
}

TEST_F(CompListPageTest, CommandsThatChangeTheSystemRefillAndCommitAndSelectionButtonsPost)
{
    view.AddFreeAtoms("Ar", 3, 0.3);
    CCompListPg page(nullptr, &host);
    ASSERT_TRUE(page.Create());
    // The view's answer tells the page whether a command changed the system; with 0 there must be
    // no commit.
    view.answer = 0;
    page.OnCommand(CCompListPg::IDC_DELETE, BN_CLICKED);
    EXPECT_EQ(0, host.commits) << "nothing changed";
    // The command removed an atom: the page lists the system again.
    view.answer = 1;
    // The atom is removed behind the page's back, so its list still has three lines until a
    // command with answer 1 refills it.
    view.system->GetMolAt(0)->DeleteAtom(0);
    view.Rebuild();
    for (UINT id : {CCompListPg::IDC_DELETE, CCompListPg::IDC_PROPERTY, CCompListPg::IDC_INSERT})
        page.OnCommand(id, BN_CLICKED);
    EXPECT_EQ(2, page.GetList()->GetCount());
    EXPECT_EQ(3, host.commits);
    // The delete that changed nothing is counted here too: it reached the view but led to no
    // commit.
    EXPECT_EQ(2, view.deleteCalls);
    EXPECT_EQ(1, view.propertyCalls);
    EXPECT_EQ(1, view.insertCalls);
    page.OnCommand(CCompListPg::IDC_SELECT_ALL, BN_CLICKED);
    page.OnCommand(CCompListPg::IDC_DESELECT_ALL, BN_CLICKED);
    EXPECT_EQ((std::vector<UINT> {57642, 32963}), host.posted);
}


// A picture of the page for a look at its layout; skipped unless
// VELT_WALKTHROUGH_DIR names a folder.
TEST_F(CompListPageTest, PageWithPictures)
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR not set";
    std::filesystem::create_directories(dir);
    view.AddPair("CO", 0.2);
    view.AddFreeAtoms("Ar", 40, 0.3);
    for (int a : {2, 3, 7})
        view.crystal->GetMolList()[1]->GetAtomList()[static_cast<size_t>(a)]->EnableSpot(1);
    CCompListPg page(nullptr, &host);
    ASSERT_TRUE(page.Create());
    page.ShowWindow(SW_SHOW);
    // Lets Qt handle the pending show and layout events before the page is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(page.GetWidget()->grab().save(QString::fromStdString(std::string(dir) + "/component-list.png")));
}

} // namespace building_test
