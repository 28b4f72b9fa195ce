/*
 * Tests the wizard, the dialogs and their controls by opening them for real and working them from
 * code. Small page templates are registered once, before a test runs, and a fixture prepares a
 * temporary program folder, starts the library and replaces the message boxes with recorded ones.
 * Modal dialogs are driven by a function set before DoModal, which runs while the dialog is open,
 * types and clicks in it, and checks the result. Pages answer through UpdateDataEx whether they
 * may be left or shown, and the frames act on that answer; refusals are read from the recorded
 * boxes.
 */
#include "VeltDB/KesEnv.h"
#include "VeltWD/ChkEdit.h"
#include "VeltWD/EspMsgDlg.h"
#include "VeltWD/FileExDialog.h"
#include "VeltWD/ListCtrlEx.h"
#include "VeltWD/Separator.h"
#include "VeltWD/SortListCtrl.h"
#include "VeltWD/SuperDlgDlg.h"
#include "VeltWD/SuperWizDlg.h"
#include "VeltWD/TextToolBar.h"
#include "VeltWD/UnitedMsgDlg.h"
#include "VeltWD/TreeCtrlEx.h"
#include "VeltWD/VeltWD.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolBar>

#include <filesystem>
#include <list>

using namespace platform::ui;
using namespace velt::db;
using namespace velt::wd;

namespace {

enum : UINT {
    kPage1 = 91001,
    kPage2 = 91002,
    kPage3 = 91003,
    kBigPage = 91004,
    kWidePage = 91005,
    kEdit = 1000,
    kList = 1001,
    kTree = 1002
};

// The flag exists for its initializer: the lambda runs while the program's globals are set up, so
// the templates are in place before a test creates a page from them.
const bool templates = [] {
    RegisterDialogTemplate("VeltWDTests",
                           {kPage1, "", true, {{{kEdit, Ctl::Edit}}, {{kList, Ctl::ListCtrl}}, {{kTree, Ctl::Tree}}}});
    RegisterDialogTemplate("VeltWDTests", {kPage2, "", true, {{{kEdit, Ctl::Edit}}}});
    RegisterDialogTemplate("VeltWDTests", {kPage3, "", true, {{{kEdit, Ctl::Edit}}}});
    // Larger than any screen the tests have.
    RegisterDialogTemplate("VeltWDTests", {kBigPage, "", true, {{{kEdit, Ctl::Edit, "", 0, {}, 1500, 1200}}}});
    RegisterDialogTemplate("VeltWDTests", {kWidePage, "", true, {{{kEdit, Ctl::Edit, "", 0, {}, 480, 200}}}});
    return true;
}();

// Each test gets a started library, a folder of its own and recorded message boxes. SetUp must
// install the files before VwdStartup, which fails without its resource file.
class VwdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        ASSERT_TRUE(VwdStartup());
    }
    void TearDown() override
    {
        // The drivers capture locals of the test by reference; one left in place would be called
        // on dead objects by the next modal dialog.
        SetModalDriver(nullptr);
        VwdShutdown();
    }
    // The application first: it installs the real message boxes, which the
    // scripted ones then replace.
    bool app = EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
};

// A page that refuses to be left while its edit holds a negative number.
class CountPage : public CSuperPropDlg {
public:
    explicit CountPage(UINT tpl) : CSuperPropDlg(tpl) { }
    // A nonzero save means the page is about to be left, and 0 that it is about to be shown, which
    // it accepts at once. With "-1" in the edit the check returns 0, with "5" it returns 1; the
    // comparison itself shows the message box.
    int UpdateDataEx(int save) override
    {
        if (!save)
            return 1;
        return CChkEdit(GetDlgItemAs<CEdit>(kEdit)) >= 0;
    }
};

// A page that can refuse to show its values.
class LoadPage : public CSuperPropDlg {
public:
    explicit LoadPage(UINT tpl) : CSuperPropDlg(tpl) { }
    // With refuse set, showing (save 0) gives 0 while leaving (save 1) still gives 1, so only the
    // way in is blocked.
    int UpdateDataEx(int save) override { return save || !refuse ? 1 : 0; }
    int refuse = 0;
};

} // namespace

TEST_F(VwdTest, StartupWithoutResourceFileStopsWithItsMessage)
{
    VwdShutdown();
    testing_support::TempEnvironment bare; // no Lang/ beside the program
    EXPECT_FALSE(VwdStartup());
    ASSERT_EQ(1u, boxes.Shown().size());
    // The box names the file it looked for and why it cannot serve.
    const std::string text = boxes.Shown().front().text.GetString();
    EXPECT_EQ(0u, text.find("No resource file!")) << text;
    EXPECT_NE(std::string::npos, text.find(".lang: file not found")) << text;
}

TEST_F(VwdTest, WizardWalksBackAndNextWithStepLabels)
{
    // The wizard is handed the addresses of the pages, so they are declared before it and outlive
    // it.
    CountPage p1(kPage1), p2(kPage2), p3(kPage3);
    p1.SetPage(1, "Cell", "Cell", "The cell of the system.");
    p2.SetPage(2, "Molecules", "Molecules", "What fills it.");
    // Number 0 gives a label without a number: "Check", not "3. Check".
    p3.SetPage(0, "Check", "Check", "Look before building.");
    CSuperWizDlg wiz;
    wiz.SetDialogTitle("Builder");
    EXPECT_EQ(1, wiz.InsertPage(0, &p1, kPage1));
    EXPECT_EQ(1, wiz.InsertPage(1, &p2, kPage2));
    EXPECT_EQ(1, wiz.InsertPage(2, &p3, kPage3));
    EXPECT_EQ(0, wiz.InsertPage(10, &p3, kPage3));

    // These checks run inside DoModal, while the dialog is open; the click on OK at the end is
    // what makes it return IDOK.
    SetModalDriver([&](CWnd&) {
        EXPECT_EQ(0, wiz.GetCurrentStep());
        EXPECT_EQ(CString("1. Cell"), wiz.GetDlgItemText(CSuperWizDlg::kLinkIds[0]));
        EXPECT_EQ(CString("2. Molecules"), wiz.GetDlgItemText(CSuperWizDlg::kLinkIds[1]));
        EXPECT_EQ(CString("Check"), wiz.GetDlgItemText(CSuperWizDlg::kLinkIds[2]));
        EXPECT_EQ(CString("Builder > 1. Cell"), wiz.GetWindowText());
        EXPECT_EQ(CString("The cell of the system."), wiz.GetDlgItemText(1201));
        EXPECT_FALSE(wiz.GetDlgItem(7)->IsWindowEnabled()) << "no Back on the first step";
        EXPECT_TRUE(wiz.GetDlgItem(6)->IsWindowEnabled());
        EXPECT_TRUE(p1.IsWindowVisible());
        EXPECT_FALSE(p2.IsWindowVisible());

        // A page that refuses keeps its step.
        p1.SetDlgItemText(kEdit, "-1");
        // Next (6) asks the page through UpdateDataEx first. The check of -1 >= 0 fails and shows
        // box 40020, so the step stays 0.
        wiz.GetDlgItemAs<CButton>(6)->Click();
        EXPECT_EQ(0, wiz.GetCurrentStep());
        EXPECT_EQ(std::vector<UINT> {40020}, boxes.ShownIds());

        p1.SetDlgItemText(kEdit, "5");
        wiz.GetDlgItemAs<CButton>(6)->Click();
        EXPECT_EQ(1, wiz.GetCurrentStep());
        EXPECT_EQ(CString("Molecules"), wiz.GetDlgItemText(1200));
        EXPECT_TRUE(wiz.GetDlgItem(7)->IsWindowEnabled());
        // The edit of the second page was never filled; an empty text counts as 0 and passes the
        // check.
        wiz.GetDlgItemAs<CButton>(6)->Click();
        EXPECT_EQ(2, wiz.GetCurrentStep());
        EXPECT_FALSE(wiz.GetDlgItem(6)->IsWindowEnabled()) << "no Next on the last step";
        EXPECT_EQ(CString("Builder > Check"), wiz.GetWindowText());
        auto* current = wiz.GetDlgItemAs<CLabel>(CSuperWizDlg::kLinkIds[2]);
        EXPECT_TRUE(current->IsFontBold());
        EXPECT_FALSE(current->IsLinkCursor());
        EXPECT_TRUE(wiz.GetDlgItemAs<CLabel>(CSuperWizDlg::kLinkIds[0])->IsLinkCursor());

        wiz.GetDlgItemAs<CButton>(7)->Click();
        EXPECT_EQ(1, wiz.GetCurrentStep());
        EXPECT_EQ(0, wiz.Select(1)) << "the current step is not selected again";
        wiz.GetDlgItemAs<CButton>(IDOK)->Click();
    });
    EXPECT_EQ(IDOK, wiz.DoModal());
}

// A page larger than the screen (a small screen at a large scale factor):
// the wizard opens wholly on the screen, Back, Next and Finish in sight, and
// the page scrolls rather than being cut off or squeezed.
TEST_F(VwdTest, WizardFitsTheScreenAndScrollsAPageLargerThanIt)
{
    CountPage small(kPage1), big(kBigPage);
    CSuperWizDlg wiz;
    wiz.InsertPage(0, &small, kPage1);
    wiz.InsertPage(1, &big, kBigPage);
    SetModalDriver([&](CWnd& w) {
        // Lets pending layout and resize events run, before the page changes and again before
        // anything is measured.
        PumpMessages();
        ASSERT_EQ(1, wiz.Select(1));
        PumpMessages();
        QWidget* window = w.GetWidget();
        const QRect free = window->screen()->availableGeometry();
        EXPECT_TRUE(free.contains(window->geometry())) << window->width() << "x" << window->height();
        for (UINT id : {7u, 6u, UINT(IDOK)}) {
            QWidget* b = wiz.GetDlgItem(id)->GetWidget();
            // A button's geometry is relative to its parent, so its origin is mapped to the window
            // before the two rectangles are compared.
            const QRect at(b->mapTo(window, QPoint(0, 0)), b->size());
            EXPECT_TRUE(window->rect().contains(at)) << id;
        }
        EXPECT_GE(big.GetWidget()->width(), 1500);
        EXPECT_GE(big.GetWidget()->height(), 1200);
    });
    wiz.DoModal();
}

// A page wider than the frame's own page area, on a screen with room for
// it: the page is shown whole, and the column of steps keeps the width of
// its links (sharing the width evenly, the steps took half the window and
// the amorphous cell's chain list was cut off behind a scroll bar).
TEST_F(VwdTest, WizardShowsAWidePageWholeBesideItsSteps)
{
    CountPage wide(kWidePage);
    CSuperWizDlg wiz;
    wiz.InsertPage(0, &wide, kWidePage);
    SetModalDriver([&](CWnd& w) {
        PumpMessages();
        QWidget* page = wide.GetWidget();
        // The page sits in a holder inside the scrolling viewport, hence the parent's parent; the
        // condition avoids a call on a null parent.
        QWidget* viewport = page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr;
        ASSERT_NE(viewport, nullptr);
        EXPECT_GE(viewport->width(), page->sizeHint().width()) << "the page's width is in sight";
        QWidget* step = wiz.GetDlgItem(CSuperWizDlg::kLinkIds[0])->GetWidget();
        EXPECT_LT(step->width(), w.GetWidget()->width() / 3) << "the steps keep to their links";
    });
    wiz.DoModal();
}

TEST_F(VwdTest, WizardCountsPagesOnlyUpToTheFirstEmptySlot)
{
    CountPage p1(kPage1), p2(kPage2), p4(kPage3);
    CSuperWizDlg wiz;
    wiz.InsertPage(0, &p1, kPage1);
    wiz.InsertPage(1, &p2, kPage2);
    // Slot 2 stays empty, so the page in slot 3 is not counted: the wizard has two steps and step
    // 1 is the last.
    wiz.InsertPage(3, &p4, kPage3);
    SetModalDriver([&](CWnd&) {
        wiz.GetDlgItemAs<CButton>(6)->Click();
        EXPECT_EQ(1, wiz.GetCurrentStep());
        EXPECT_FALSE(wiz.GetDlgItem(6)->IsWindowEnabled());
        // The disabled button cannot be clicked, so the handler is called directly to show that it
        // holds the step as well.
        wiz.OnYes();
        EXPECT_EQ(1, wiz.GetCurrentStep()) << "Next on step 1 does nothing";
    });
    wiz.DoModal();
}

TEST_F(VwdTest, WizardKeepsItsStepWhenTheNextPageRefusesToShow)
{
    CountPage p1(kPage1);
    LoadPage p2(kPage2);
    CSuperWizDlg wiz;
    wiz.InsertPage(0, &p1, kPage1);
    wiz.InsertPage(1, &p2, kPage2);
    SetModalDriver([&](CWnd&) {
        // A refused load must leave no half-made change: Select returns 0, Next moves nothing, and
        // p1 is still visible at step 0.
        p2.refuse = 1;
        EXPECT_EQ(0, wiz.Select(1));
        wiz.GetDlgItemAs<CButton>(6)->Click();
        EXPECT_EQ(0, wiz.GetCurrentStep());
        EXPECT_TRUE(p1.IsWindowVisible());
        p2.refuse = 0;
        wiz.GetDlgItemAs<CButton>(6)->Click();
        EXPECT_EQ(1, wiz.GetCurrentStep());
    });
    wiz.DoModal();
}

TEST_F(VwdTest, ChkEditRefusesOutOfBoundInputWithTheBoundsMessage)
{
    // One comparison and its outcome: op 0 is >, 1 is >=, 2 is < and 3 is <=. The bound is stored
    // as double and cut to int for the int cases, so those need whole numbers. For an accepted
    // input, id and message are not read.
    struct Case {
        const char* text;
        int op;
        bool isDouble;
        double bound;
        BOOL ok;
        UINT id;
        const char* message;
    };
    // The number is read from the start of the text: "12abc" gives 12, and 12 >= 12 holds. An
    // empty text gives 0, and 0 >= 0.5 fails. Several inputs sit right on their bound: 7 < 7 fails
    // while 1.5 <= 1.5 holds.
    const Case cases[] = {
        {"0", 0, false, 0, FALSE, 40018, "Enter a number greater than 0."},
        {"1.5", 3, true, 1.5, TRUE, 0, nullptr},
        {"12abc", 1, false, 12, TRUE, 0, nullptr},
        {"", 1, true, 0.5, FALSE, 40021, "Enter a number greater than or equal to 0.5."},
        {"7", 2, false, 7, FALSE, 40022, "Enter a number less than 7."},
        {"2.5", 3, true, 2.25, FALSE, 40025, "Enter a number less than or equal to 2.25."},
    };
    CountPage page(kPage2);
    page.Create(kPage2, nullptr);
    auto* edit = page.GetDlgItemAs<CEdit>(kEdit);
    page.ShowWindow(SW_SHOW);
    for (const Case& c : cases) {
        boxes.Clear();
        edit->SetWindowText(c.text);
        CChkEdit chk(edit);
        BOOL r = FALSE;
        int bi = static_cast<int>(c.bound);
        switch (c.op) {
        case 0: r = c.isDouble ? (chk > c.bound) : (chk > bi); break;
        case 1: r = c.isDouble ? (chk >= c.bound) : (chk >= bi); break;
        case 2: r = c.isDouble ? (chk < c.bound) : (chk < bi); break;
        default: r = c.isDouble ? (chk <= c.bound) : (chk <= bi); break;
        }
        EXPECT_EQ(c.ok, r) << c.text;
        if (c.ok) {
            EXPECT_TRUE(boxes.Shown().empty()) << c.text;
            continue;
        }
        ASSERT_EQ(1u, boxes.Shown().size()) << c.text;
        EXPECT_EQ(c.id, boxes.Shown().front().stringId);
        EXPECT_EQ(CString(c.message), boxes.Shown().front().text);
        auto* line = qobject_cast<QLineEdit*>(edit->GetWidget());
        // Refused text is left selected, ready to be typed over. For the empty input both strings
        // are empty, so that case says nothing about the selection.
        EXPECT_EQ(line->text(), line->selectedText()) << "the whole text is selected";
    }
    edit->SetWindowText("12abc");
    EXPECT_EQ(12, CChkEdit(edit).Int());
    EXPECT_DOUBLE_EQ(12.0, CChkEdit(edit).Double());
    page.DestroyWindow();
}

TEST_F(VwdTest, FileDialogOpensTheFolderOfTheChosenKind)
{
    // The folders come from the settings, as in a running program.
    std::string data = env.Path("data"), mols = env.Path("mol"), priv = env.Path("private");
    for (const auto& d : {data, mols, priv})
        std::filesystem::create_directories(d);
    // The folders must be set before the dialog is asked: 13 is the one it opens for *.zep and 14
    // the one for *.mol, with the private folder for the other two filters.
    KesEnv::RegPrivateEnv(priv.c_str());
    KesEnv::SetDir(13, data.c_str());
    KesEnv::SetDir(14, mols.c_str());
    CFileExDialog dlg(
        TRUE, "zep", nullptr, OFN_HIDEREADONLY,
        "MD input (*.zep)|*.zep|Molecules (*.mol)|*.mol|Both (*.zep; *.bdl)|*.zep; *.bdl|All files (*.*)|*.*||");
    ASSERT_EQ(4u, dlg.GetPatterns().size());
    EXPECT_EQ(CString("*.mol"), dlg.GetPatterns()[1]);
    dlg.SelectFilter(1);
    EXPECT_EQ(CString(mols), dlg.GetFolderPath());
    dlg.SelectFilter(0);
    EXPECT_EQ(CString(data), dlg.GetFolderPath());
    dlg.SelectFilter(2);
    EXPECT_EQ(CString(priv), dlg.GetFolderPath()) << "a blank after the semicolon is not in the table";
    dlg.SelectFilter(3);
    EXPECT_EQ(CString(priv), dlg.GetFolderPath());
    // KesEnv is static and outlives the test, so the paths into the temporary folder are taken out
    // again.
    KesEnv::ResetToDefaults();
}

TEST_F(VwdTest, SortListAndFolderTree)
{
    CountPage page(kPage1);
    page.Create(kPage1, nullptr);
    auto* list = page.GetDlgItemAs<CListCtrl>(kList);
    list->InsertColumn(0, "Name");
    list->InsertColumn(1, "Count");
    // Chosen so that the two orders differ: as numbers 9, 10, 100, as text "10", "100", "9".
    const char* values[] = {"100", "9", "10"};
    for (int i = 0; i < 3; ++i) {
        list->InsertItem(i, "x");
        list->SetItemText(i, 1, values[i]);
        // SortItems hands the item data of two rows to the comparison, as in MFC, so every row
        // needs a value of its own.
        list->SetItemData(i, i);
    }
    CSortListCtrl numbers(list, 1, CSortListCtrl::NUMBER, 1);
    list->SortItems(CSortListCtrl::CompareFunc, reinterpret_cast<LPARAM>(&numbers));
    EXPECT_EQ(CString("9"), list->GetItemText(0, 1));
    EXPECT_EQ(CString("10"), list->GetItemText(1, 1));
    EXPECT_EQ(CString("100"), list->GetItemText(2, 1));
    CSortListCtrl text(list, 1, CSortListCtrl::TEXT, 1);
    list->SortItems(CSortListCtrl::CompareFunc, reinterpret_cast<LPARAM>(&text));
    EXPECT_EQ(CString("10"), list->GetItemText(0, 1));
    EXPECT_EQ(CString("9"), list->GetItemText(2, 1));

    // b is written before a, so the order by name checked below is not simply the order of
    // creation.
    env.WriteFile("tree/b/c/file.txt", "x");
    env.WriteFile("tree/a/keep", "x");
    CTreeCtrlEx tree;
    page.BindControl(kTree, tree);
    HTREEITEM root = tree.InsertItem("root");
    tree.CreateDirectories(root, env.Path("tree").c_str());
    HTREEITEM c = tree.FindDirectory(root, "b\\c");
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(CString("c"), tree.GetItemText(c));
    // A folder c exists, but under b; the path has to be followed part by part from the root.
    EXPECT_EQ(nullptr, tree.FindDirectory(root, "a\\c"));
    EXPECT_EQ(CString("a"), tree.GetItemText(tree.GetChildItem(root))) << "folders sorted by name";
    std::list<HTREEITEM> leaves;
    tree.CreateLastItemsList(root, leaves);
    // The two ends are a and b\c; b has a child and is not counted.
    EXPECT_EQ(2u, leaves.size());
    page.DestroyWindow();
}

TEST_F(VwdTest, ListSelectionHelpers)
{
    CountPage page(kPage1);
    page.Create(kPage1, nullptr);
    CListCtrlEx list;
    page.BindControl(kList, list);
    list.InsertColumn(0, "Name");
    EXPECT_EQ(-1, list.GetCurSel()) << "an empty list";
    for (int i = 0; i < 4; ++i)
        list.InsertItem(i, "x");
    EXPECT_EQ(-1, list.GetCurSel());
    EXPECT_EQ(2, list.SetCurSel(2));
    EXPECT_EQ(2, list.GetCurSel());
    EXPECT_EQ(1, list.SetCurSel(1));
    // Items 1 and 2 are both selected now, and the lower index is reported.
    EXPECT_EQ(1, list.GetCurSel()) << "the first selected item";
    EXPECT_TRUE(list.GetItemState(2, LVIS_SELECTED) & LVIS_SELECTED) << "others keep their state";
    EXPECT_EQ(-1, list.SetCurSel(4));
    EXPECT_EQ(-1, list.SetCurSel(-1));
    page.DestroyWindow();
}

TEST_F(VwdTest, SeparatorDrawsAnEtchedLineAndItsCaptionOnTheLinesSide)
{
    auto colour = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
    const QColor shadow = colour(GetSysColor(COLOR_BTNSHADOW));
    const QColor light = colour(GetSysColor(COLOR_BTNHIGHLIGHT));
    struct Case {
        int w, h;
        const char* text;
        DWORD style;
        QPoint line, lineBelow, covered; // covered: where the caption hides the line
    } cases[] = {
        {10, 100, "Hidden", SS_LEFT, {5, 50}, {6, 50}, {-1, -1}}, // vertical, never a caption
        {200, 20, "Cell", SS_LEFT, {195, 10}, {195, 11}, {2, 10}},
        {200, 20, "Cell", SS_RIGHT, {4, 10}, {4, 11}, {197, 10}},
        {200, 20, "Cell", SS_CENTER, {2, 10}, {2, 11}, {100, 10}},
    };
    // The line runs through the middle with the light row just beside it: 200 x 20 has shadow at y
    // 10 and light at y 11, while 10 x 100 is taller than wide and has them at x 5 and 6. The line
    // is sampled away from the caption, so a left caption is tested near the right end.
    for (const Case& c : cases) {
        QLabel widget;
        widget.resize(c.w, c.h);
        CSeparator sep;
        sep.Attach(&widget);
        sep.SetWindowText(c.text);
        sep.SetStyle(c.style);
        const QImage img = widget.grab().toImage();
        EXPECT_EQ(shadow, img.pixelColor(c.line)) << c.w << "x" << c.h << " style " << c.style;
        EXPECT_EQ(light, img.pixelColor(c.lineBelow)) << c.w << "x" << c.h << " style " << c.style;
        if (c.covered.x() >= 0) {
            EXPECT_NE(shadow, img.pixelColor(c.covered)) << "style " << c.style;
        }
        // The label lives on the stack, so the separator lets go of it before either is destroyed.
        sep.Detach();
    }
}

TEST_F(VwdTest, OnePageFrameClosesOnlyWhenItsPageAccepts)
{
    // Mode 1 shows the Next button in place of OK; modes 0 and 2 show OK.
    struct Case {
        int buttonMode;
        bool okShown;
    };
    for (const Case c : {Case {0, true}, Case {1, false}, Case {2, true}}) {
        CountPage page(kPage2);
        page.SetPage(2, "Molecules", "Molecules", "What fills the cell.");
        CSuperDlgDlg dlg;
        EXPECT_EQ(0, dlg.DeletePage()) << "no page yet";
        EXPECT_EQ(1, dlg.InsertPage(&page, kPage2));
        dlg.SetDialogTitle("Builder");
        dlg.m_nButtonMode = c.buttonMode;
        // Set in the driver just before the accepted OnOK, so a DoModal that returned without the
        // checks fails the test.
        bool checked = false;
        SetModalDriver([&](CWnd&) {
            EXPECT_EQ(CString("Builder"), dlg.GetWindowText());
            EXPECT_EQ(CString("Molecules"), dlg.GetDlgItemText(1200));
            EXPECT_EQ(CString("What fills the cell."), dlg.GetDlgItemText(1201));
            EXPECT_TRUE(page.IsWindowVisible());
            EXPECT_TRUE(dlg.GetDlgItemAs<CLabel>(1200)->IsFontBold());
            EXPECT_EQ(c.okShown, bool(dlg.GetDlgItem(IDOK)->IsWindowVisible())) << c.buttonMode;
            EXPECT_EQ(!c.okShown, bool(dlg.GetDlgItem(CSuperDlgDlg::IDC_NEXT)->IsWindowVisible())) << c.buttonMode;

            boxes.Clear();
            page.SetDlgItemText(kEdit, "-2");
            // Called directly rather than by a click, because in mode 1 the OK button is hidden.
            dlg.OnOK();
            EXPECT_TRUE(dlg.IsWindowVisible()) << "a page that refuses keeps the frame open";
            EXPECT_EQ(std::vector<UINT> {40020}, boxes.ShownIds());
            page.SetDlgItemText(kEdit, "3");
            checked = true;
            dlg.OnOK();
        });
        EXPECT_EQ(IDOK, dlg.DoModal());
        EXPECT_TRUE(checked);
    }
}

TEST_F(VwdTest, OnePageFrameHelpNamesAMissingHelpFile)
{
    auto* app = Application::Instance();
    ASSERT_NE(nullptr, app);
    const std::string path = env.Path("Help/Velt.html");
    app->SetHelpFilePath(path.c_str());
    CountPage page(kPage2);
    CSuperDlgDlg dlg;
    dlg.InsertPage(&page, kPage2);
    SetModalDriver([&](CWnd&) {
        boxes.Clear();
        dlg.GetDlgItemAs<CButton>(9)->Click();
        ASSERT_EQ(1u, boxes.Shown().size());
        EXPECT_EQ(CString("Not Exist Html Help File\n\n   File Path [ ") + path.c_str() + " ]",
                  boxes.Shown().front().text);
        // The page is taken out while the frame is open; Help (9) then has nothing to look up and
        // stays silent.
        dlg.DeletePage();
        boxes.Clear();
        dlg.GetDlgItemAs<CButton>(9)->Click();
        EXPECT_TRUE(boxes.Shown().empty()) << "without a page there is no help context";
    });
    dlg.DoModal();
    app->SetHelpFilePath("");
}

TEST_F(VwdTest, TextToolBarShowsTheShortNameOfEachCommand)
{
    // An id of 0 stands for a separator, which still takes an index: the four entries are buttons
    // 0, 2 and 3 and the separator 1.
    RegisterToolBarTemplate({"VwdTestBar", {91101, 0, 91102, 91103}, {}});
    auto strings = std::make_shared<platform::ResourceFile>();
    // A string holds the status text, a line break and the short name, and the part after the
    // break becomes the button text. The three strings cover a break in the middle, none at all,
    // and one at the end.
    ASSERT_TRUE(strings->Parse("STRINGTABLE\n"
                               "  91101 \"Open a system file\\nOpen\"\n"
                               "  91102 \"Whole\"\n"
                               "  91103 \"Status only\\n\"\n"
                               "END\n"));
    auto previous = platform::CurrentResources();
    // Has to be in force before LoadToolBar, which looks up the texts; the earlier resources come
    // back at the end.
    platform::SetCurrentResources(strings);

    CFrameWnd frame;
    ASSERT_TRUE(frame.Create("Frame"));
    CTextToolBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    EXPECT_FALSE(bar.LoadToolBar("NoSuchBar"));
    ASSERT_TRUE(bar.LoadToolBar("VwdTestBar"));
    ASSERT_EQ(4, bar.GetCount());
    EXPECT_EQ(CString("Open"), bar.GetButtonText(0)) << "the piece after the line break";
    EXPECT_EQ(CString(""), bar.GetButtonText(1)) << "separators get no text";
    EXPECT_EQ(CString("Whole"), bar.GetButtonText(2)) << "a string without a line break is the whole text";
    EXPECT_EQ(CString(""), bar.GetButtonText(3)) << "an empty last piece leaves the button as it was";
    EXPECT_EQ(Qt::ToolButtonTextUnderIcon, qobject_cast<QToolBar*>(bar.GetWidget())->toolButtonStyle());
    platform::SetCurrentResources(previous);
}

TEST_F(VwdTest, MessageDialogsOpenOnTheirTemplatesAndCloseWithOk)
{
    CUnitedMsgDlg united;
    CEspMsgDlg esp;
    struct Case {
        CDialog* dlg;
        const char* what;
    };
    for (const Case c : {Case {&united, "united"}, Case {&esp, "esp"}}) {
        bool shown = false;
        SetModalDriver([&](CWnd& w) {
            shown = true;
            EXPECT_FALSE(w.GetWindowText().IsEmpty()) << c.what;
            EXPECT_FALSE(w.GetDlgItemText(1000).IsEmpty()) << c.what << ": the message text";
            w.GetDlgItemAs<CButton>(IDOK)->Click();
        });
        EXPECT_EQ(IDOK, c.dlg->DoModal()) << c.what;
        EXPECT_TRUE(shown) << c.what;
    }
}

// Before a molecule is read the united-atom box asks: both answers show,
// and Return (or closing it) keeps every atom; only "Unite" unites.
TEST_F(VwdTest, TheUnitedAtomBoxAsksAndKeepsTheAtomsByDefault)
{
    CUnitedMsgDlg united;
    // The same dialog object is opened twice, first answered by Return and then by a click on the
    // uniting button.
    for (const bool unite : {false, true}) {
        SetModalDriver([&](CWnd& w) {
            auto* ok = w.GetDlgItemAs<CButton>(IDOK);
            auto* keep = w.GetDlgItemAs<CButton>(IDCANCEL);
            ASSERT_TRUE(ok && keep);
            EXPECT_TRUE(ok->GetWidget()->isVisible());
            EXPECT_TRUE(keep->GetWidget()->isVisible());
            EXPECT_NE(keep->GetWindowText(), ok->GetWindowText());
            if (unite) {
                ok->Click();
                return;
            }
            // Return goes to the control with the focus, as a real key press would; without one
            // the window itself takes it.
            QWidget* focus = w.GetWidget()->focusWidget() ? w.GetWidget()->focusWidget() : w.GetWidget();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(focus, &press);
        });
        EXPECT_EQ(unite ? IDOK : IDCANCEL, united.DoModal()) << unite;
    }
}
