// The parameter-fitting tool driven offscreen: its pages over an argon
// document, tab changes that commit or refuse, Enter and Escape, Cancel,
// a refused document, and runs through a runner of the test's own.
#include "VeltForcefieldDialogs/COptPara.h"

#include "ArgonDocFixture.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/MagicNo.h"
#include "DocFixtures.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "VeltWD/VeltWD.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "testing/TestEnvironment.h"

#include <QApplication>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

using namespace velt::ffdlg;

namespace optdlg_test {

// A runner that does what the test tells it.
class ScriptRunner : public OptFitRunner {
public:
    // Stands in for the fit itself. A test assigns it before pressing OK, and the value it returns
    // becomes the run's result code. Left empty, it makes Run return 0, the code that the dialog
    // reports as a finished run.
    std::function<int(velt::doc::CZepDoc&, const velt::ff::FitPagesData&, OptFitProgress&)> script;
    int calls = 0;
    // A copy of the page data of the latest run, so a test can inspect it after the run has
    // returned. It is taken before the script runs.
    velt::ff::FitPagesData last;
    int Run(velt::doc::CZepDoc& doc, const velt::ff::FitPagesData& data, OptFitProgress& progress) override
    {
        ++calls;
        last = data;
        return script ? script(doc, data, progress) : 0;
    }
};

// Each test gets a fresh document, runner and message box script. The tools opened in a test work
// on that one document through Context(), and the fixture keeps its own handle on the runner to
// read calls and last afterwards.
class OptParaDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        ASSERT_TRUE(velt::wd::VwdStartup());
        doc_test::LoadZepStrings();
        // Argon: one molecule type of two atoms, Lennard-Jones pairs.
        ff_test::FillSingleAtomTypes(doc, {{"AR", "Ar"}});
        runner = std::make_shared<ScriptRunner>();
        // The modal driver is shared by the whole process. The one in place is kept here and put
        // back in TearDown, because the drivers the tests install capture local variables that are
        // gone once the test ends.
        previous = platform::ui::SetModalDriver(nullptr);
    }
    void TearDown() override
    {
        platform::ui::SetModalDriver(previous);
        velt::db::KesEnv::ResetToDefaults();
        velt::wd::VwdShutdown();
    }
    // The callbacks capture the fixture, so a tool sees the document and the properties as they
    // are when it asks, not as they were when the context was built. The document is passed by
    // address, the properties as a copy.
    OptToolContext Context()
    {
        OptToolContext c;
        c.document = [this] { return &doc; };
        c.properties = [this] { return properties; };
        c.runner = runner;
        return c;
    }
    // Opens the tool and runs body on it while it is open.
    INT_PTR Open(COptPara& tool, const std::function<void(COptPara&)>& body)
    {
        // The driver takes the place of the user while DoModal runs: pending events are handled
        // first, so the window is laid out and shown, then the body acts on it. Capturing by
        // reference works because DoModal returns before this function does. A failed ASSERT in a
        // body leaves that body alone, and the test goes on after Open.
        platform::ui::SetModalDriver([&](CWnd&) {
            platform::ui::PumpMessages();
            body(tool);
        });
        return tool.DoModal();
    }
    // Opens the cell's editor as a double click would and fills it, but leaves it uncommitted. The
    // caller chooses what commits it: a tab change, a click in the list, another double click or
    // the start of a run.
    static void Type(OptListPage& page, int row, int column, const char* text)
    {
        page.OnListDblClk(row, column);
        ASSERT_TRUE(page.Editor().IsOpen());
        page.Editor().SetText(text);
    }
    // Reads the page's own table, not the tree widget. A row or column outside it throws from
    // at(), which fails the test instead of reading past the end.
    static std::string Cell(OptListPage& page, int row, int column)
    {
        return page.Table().rows.at(static_cast<size_t>(row)).at(static_cast<size_t>(column));
    }

    // Has to stay the first member: members are built in the order they are declared, and the
    // application must exist before anything that may need it.
    bool app = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    velt::doc::CZepDoc doc;
    velt::ff::OptPropertiesResult properties;
    std::shared_ptr<ScriptRunner> runner;
    platform::ui::ModalDriver previous;
};

TEST_F(OptParaDlgTest, OpensWithFourPagesOverTheDocument)
{
    COptPara tool(Context());
    // Shows that the body ran to its end. Without it, a tool that closed before the driver was
    // called, or an ASSERT that left the body early, could pass unnoticed by the checks after
    // Open.
    bool checked = false;
    Open(tool, [&](COptPara& t) {
        // The tab indices used throughout these tests are 0 for the parameters, 1 for the charges,
        // 2 for the properties and 3 for the control page.
        ASSERT_EQ(t.m_tab.GetItemCount(), 4);
        EXPECT_EQ(t.m_tab.GetCurSel(), 0);
        EXPECT_TRUE(t.m_paramPage.IsWindowVisible());
        EXPECT_FALSE(t.m_ctrlPage.IsWindowVisible());
        EXPECT_EQ(t.m_paramPage.m_bValid, 1);
        // One atom type gives one pair, AR with itself. Columns 0 and 1 name the atoms, 2 and 4
        // hold the two values, and 3 and 5 hold the O or F flag of the value to their left.
        ASSERT_EQ(t.m_paramPage.Table().rows.size(), 1u);
        EXPECT_EQ(t.m_paramPage.Table().rows[0],
                  (std::vector<std::string> {"AR,Ar", "AR,Ar", "2.384640e-01", "F", "3.400000e+00", "F"}));
        EXPECT_EQ(t.m_paramPage.GetDlgItemText(COptParaParameter::IDC_STEP), "10");
        EXPECT_FALSE(t.m_chargePage.IsIncluded());
        EXPECT_TRUE(t.m_chargePage.Table().rows.empty());
        // The box is set and its handler then called by hand. It is the handler that fills the
        // table, from no rows to one for each of the two atoms.
        t.m_chargePage.CheckDlgButton(COptParaCharge::IDC_INCLUDE, BST_CHECKED);
        t.m_chargePage.OnChargeCheck();
        EXPECT_EQ(t.m_chargePage.Table().rows.size(), 2u);
        // The control page starts empty with a merit of 0.
        EXPECT_EQ(t.m_ctrlPage.GetDlgItemText(COptParaCtrlPg::IDC_PROGRESS), "");
        EXPECT_EQ(t.m_ctrlPage.GetDlgItemText(COptParaCtrlPg::IDC_MERIT), "0");
        EXPECT_TRUE(t.m_ctrlPage.Lines().empty());
        // Without a matching result of the properties dialog the targets
        // are 0 and the accuracies 5.
        EXPECT_EQ(t.m_propertyPage.GetDlgItemText(1310), "0");
        EXPECT_EQ(t.m_propertyPage.GetDlgItemText(1415), "5");
        t.m_tab.Choose(3);
        EXPECT_TRUE(t.m_ctrlPage.IsWindowVisible());
        EXPECT_FALSE(t.m_paramPage.IsWindowVisible());
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(OptParaDlgTest, TabChangeCommitsOpenEditorsOrReturnsToTheirPage)
{
    // Refused text leaves the cell as it was, and accepted text is kept as typed: "o" stays lower
    // case. 1e999 is too large for a double and is refused, while 1e-999, which is too small for
    // one, is accepted and keeps its text.
    const struct {
        bool charge; // the charge page's editor, else the parameter page's
        int column;
        const char* text;
        UINT message; // 0: accepted
        std::string cell; // the cell afterwards
    } cases[] = {
        {false, 3, "x", velt::ff::kMsgOptNotFlag, "F"},
        {false, 3, "o", 0, "o"},
        {false, 2, "1e999", velt::ff::kMsgOptNotReal, "2.384640e-01"},
        {false, 2, "1e-999", 0, "1e-999"},
        {false, 2, "", 0, "2.384640e-01"},
        {true, 3, "Q", velt::ff::kMsgOptNotFlag, "F"},
        {true, 2, "0.5x", velt::ff::kMsgOptNotReal, "0.000000"},
        {true, 2, "-0.25", 0, "-0.25"},
    };
    for (const auto& c : cases) {
        COptPara tool(Context());
        Open(tool, [&](COptPara& t) {
            // The two pages are different classes, so one arm is cast to the common base to give
            // the conditional a single type. The result is a reference to the page itself, not a
            // copy.
            OptListPage& page = c.charge ? static_cast<OptListPage&>(t.m_chargePage) : t.m_paramPage;
            if (c.charge) {
                // The charge page has to be the current tab, since a refusal must lead back to it,
                // and its table has no row 0 to edit until the box is ticked.
                t.m_tab.Choose(1);
                t.m_chargePage.CheckDlgButton(COptParaCharge::IDC_INCLUDE, BST_CHECKED);
                t.m_chargePage.OnChargeCheck();
            }
            boxes.Clear();
            Type(page, 0, c.column, c.text);
            // Tab 2 is neither of the pages being edited, so the selection afterwards tells the
            // outcomes apart: 2 when the text was accepted, 0 or 1 when it was refused. The editor
            // is closed in both cases.
            t.m_tab.Choose(2);
            EXPECT_FALSE(page.Editor().IsOpen());
            EXPECT_EQ(Cell(page, 0, c.column), c.cell) << c.text;
            if (c.message) {
                EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {c.message}) << c.text;
                EXPECT_EQ(t.m_tab.GetCurSel(), c.charge ? 1 : 0) << c.text;
                EXPECT_TRUE(page.IsWindowVisible()) << c.text;
            } else {
                EXPECT_TRUE(boxes.Shown().empty()) << c.text;
                EXPECT_EQ(t.m_tab.GetCurSel(), 2);
                EXPECT_TRUE(t.m_propertyPage.IsWindowVisible());
            }
        });
    }
}

TEST_F(OptParaDlgTest, TabChangeRefusesBadPageData)
{
    COptPara tool(Context());
    Open(tool, [&](COptPara& t) {
        t.m_paramPage.SetDlgItemText(COptParaParameter::IDC_STEP, "150");
        t.m_tab.Choose(3);
        ASSERT_FALSE(boxes.ShownIds().empty());
        // The last box is compared, so a box shown ahead of it does not matter here.
        EXPECT_EQ(boxes.ShownIds().back(), velt::ff::kMsgOptParamData);
        EXPECT_EQ(t.m_tab.GetCurSel(), 0);

        t.m_paramPage.SetDlgItemText(COptParaParameter::IDC_STEP, "20");
        // The bad accuracy sits on a page that is neither left nor chosen. Going from tab 0 to tab
        // 3 still checks it, and the tool moves to tab 2, where the fault is.
        t.m_propertyPage.SetDlgItemText(1408, "0.5");
        boxes.Clear();
        t.m_tab.Choose(3);
        ASSERT_FALSE(boxes.ShownIds().empty());
        EXPECT_EQ(boxes.ShownIds().back(), velt::ff::kMsgOptPropertyData);
        EXPECT_EQ(t.m_tab.GetCurSel(), 2);
        EXPECT_TRUE(t.m_propertyPage.IsWindowVisible());

        // Both right: the charge page shows the step percentage.
        t.m_propertyPage.SetDlgItemText(1408, "5");
        boxes.Clear();
        t.m_tab.Choose(1);
        EXPECT_TRUE(boxes.Shown().empty());
        EXPECT_EQ(t.m_tab.GetCurSel(), 1);
        EXPECT_EQ(t.m_chargePage.GetDlgItemText(COptParaCharge::IDC_STEP), "20");
    });
}

TEST_F(OptParaDlgTest, PagesRefuseCellsWithTheirOwnMessagesOnAClick)
{
    COptPara tool(Context());
    Open(tool, [&](COptPara& t) {
        Type(t.m_paramPage, 0, 5, "OF");
        // A click in the list commits the open editor just as a tab change does, but without
        // leaving the page.
        t.m_paramPage.OnListClick();
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, "Enter O or F.");
        // The atom columns open no editor, but a click there commits.
        Type(t.m_paramPage, 0, 4, "3.5");
        t.m_paramPage.OnListDblClk(0, 0);
        EXPECT_FALSE(t.m_paramPage.Editor().IsOpen());
        EXPECT_EQ(Cell(t.m_paramPage, 0, 4), "3.5");

        t.m_chargePage.CheckDlgButton(COptParaCharge::IDC_INCLUDE, BST_CHECKED);
        t.m_chargePage.OnChargeCheck();
        boxes.Clear();
        Type(t.m_chargePage, 1, 3, "z");
        t.m_chargePage.OnListClick();
        Type(t.m_chargePage, 1, 2, "one");
        t.m_chargePage.OnListClick();
        // On a click the charge page reports with message ids of its own. The same kinds of
        // mistake found by a tab change give kMsgOptNotFlag and kMsgOptNotReal instead.
        EXPECT_EQ(boxes.ShownIds(),
                  (std::vector<UINT> {velt::ff::kMsgOptChargeNotFlag, velt::ff::kMsgOptChargeNotReal}));
        // Ticking the box again reads the charges and flags anew.
        Type(t.m_chargePage, 1, 3, "O");
        t.m_chargePage.OnListClick();
        EXPECT_EQ(Cell(t.m_chargePage, 1, 3), "O");
        t.m_chargePage.OnChargeCheck();
        EXPECT_EQ(Cell(t.m_chargePage, 1, 3), "F");
    });
}

TEST_F(OptParaDlgTest, EnterAndEscapeStayWithTheEditorAndCancelCloses)
{
    COptPara tool(Context());
    const INT_PTR result = Open(tool, [&](COptPara& t) {
        Type(t.m_paramPage, 0, 3, "o");
        auto* edit = t.m_paramPage.GetWidget()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // In Qt a key that the line edit does not accept passes to its parents, where a dialog
        // would take Return as its default button and Escape as a close. Pumping after each key
        // lets a queued close or run happen before the checks.
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(edit, &press);
            platform::ui::PumpMessages();
            EXPECT_TRUE(t.GetWidget()->isVisible()) << key;
            EXPECT_TRUE(t.m_paramPage.Editor().IsOpen()) << key;
        }
        EXPECT_EQ(runner->calls, 0);
        // Outside a run, Cancel closes the tool with an editor still open, and raises no message
        // about it.
        t.OnCommand(IDCANCEL, BN_CLICKED);
        EXPECT_FALSE(t.m_paramPage.Editor().IsOpen());
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(OptParaDlgTest, ADoubleClickWithTheMouseLeavesTheEditorOpen)
{
    COptPara tool(Context());
    Open(tool, [&](COptPara& t) {
        auto* tree = qobject_cast<QTreeWidget*>(t.m_paramPage.GetDlgItem(COptParaParameter::IDC_LIST)->GetWidget());
        ASSERT_NE(tree, nullptr);
        // Gives the columns room and lets the layout settle before the positions of row and column
        // are read from it.
        t.GetWidget()->resize(800, 600);
        platform::ui::PumpMessages();
        const QRect row = tree->visualItemRect(tree->topLevelItem(0));
        // A point in row 0, five pixels inside the left edge of column 3, in the coordinates of
        // the viewport. Item views take their mouse events there, so the events are sent to the
        // viewport and not to the tree.
        const QPoint at(tree->header()->sectionViewportPosition(3) + 5, row.center().y());
        QWidget* port = tree->viewport();
        auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(at), port->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(port, &e);
        };
        // Press, release, double click, release: what a double click sends.
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        // The release that ends the double click must not count as the single click that commits,
        // or the editor would close as soon as it opened.
        ASSERT_TRUE(t.m_paramPage.Editor().IsOpen());
        EXPECT_EQ(t.m_paramPage.Editor().Column(), 3);
        // The next single click commits it.
        t.m_paramPage.Editor().SetText("o");
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        EXPECT_FALSE(t.m_paramPage.Editor().IsOpen());
        EXPECT_EQ(Cell(t.m_paramPage, 0, 3), "o");
    });
}

TEST_F(OptParaDlgTest, ARefusedDocumentClosesTheTool)
{
    // Two separate grounds for refusal: a magic number of another format, and an interaction entry
    // whose libIndex is -1. Each is set on a copy, so the fixture's document stays usable for the
    // second round.
    for (bool wrongFormat : {true, false}) {
        velt::doc::CZepDoc other;
        other.CopyContentsFrom(doc);
        if (wrongFormat)
            other.m_magic = velt::db::MagicNo::GetZepMagicNo4Sp();
        else
            velt::ff::GetInterEntry(other, 0)->libIndex = -1;
        OptToolContext c = Context();
        c.document = [&other] { return &other; };
        COptPara tool(c);
        // Starts as true so that the test also fails if the driver is never called.
        bool stillOpen = true;
        platform::ui::SetModalDriver([&](CWnd&) {
            platform::ui::PumpMessages();
            stillOpen = tool.GetWidget() && tool.GetWidget()->isVisible();
        });
        boxes.Clear();
        EXPECT_EQ(tool.DoModal(), IDCANCEL);
        EXPECT_FALSE(stillOpen) << wrongFormat;
        EXPECT_EQ(tool.m_paramPage.m_bValid, 0);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].stringId, 0u);
    }
}

TEST_F(OptParaDlgTest, RunHandsThePagesToTheRunnerAndReportsTheEnd)
{
    runner->script = [](velt::doc::CZepDoc&, const velt::ff::FitPagesData&, OptFitProgress& p) {
        // The script uses the progress interface as a fit would: it brings up the control page,
        // writes a new value into row 0, column 2 of the parameter table, and reports a merit with
        // a path.
        p.SelectControlPage();
        p.SetParameterText(0, 2, "2.623104e-01");
        p.ShowProgress("Optimization(1/2)", 0.125f, "/w/argon/iter1/reflection");
        return 0;
    };
    COptPara tool(Context());
    Open(tool, [&](COptPara& t) {
        Type(t.m_paramPage, 0, 3, "O");
        // This double click also commits the editor still open in column 3, so one editor is left
        // open when OK is pressed.
        Type(t.m_paramPage, 0, 5, "o"); // committed by the run
        t.m_propertyPage.CheckDlgButton(COptParaProperty::IDC_USE_DENSITY, BST_CHECKED);
        t.m_propertyPage.SetDlgItemText(1310, "1.4");
        // The command returns after the runner has finished, so its results can be checked on the
        // next lines.
        t.OnCommand(IDOK, BN_CLICKED);
        ASSERT_EQ(runner->calls, 1);
        const velt::ff::FitPagesData& d = runner->last;
        // The step page still holds its default of 10 percent, which reaches the runner as 10 /
        // 100 = 0.1.
        EXPECT_DOUBLE_EQ(d.stepFraction, 0.1);
        ASSERT_EQ(d.variables.size(), 2u);
        // A variable carries the column of its value, not of its flag: the "o" in column 5 selects
        // the value in column 4. Lower case counts as O.
        EXPECT_EQ(d.variables[1].column, 4);
        EXPECT_EQ(d.targets.useDensity, 1);
        EXPECT_DOUBLE_EQ(d.targets.density, 1.4);
        EXPECT_EQ(t.m_tab.GetCurSel(), 3);
        EXPECT_EQ(Cell(t.m_paramPage, 0, 2), "2.623104e-01");
        EXPECT_EQ(t.m_ctrlPage.GetDlgItemText(COptParaCtrlPg::IDC_MERIT), "0.125");
        EXPECT_EQ(t.m_ctrlPage.Lines(), (std::vector<std::string> {"", "Optimaized ppf, zep, and sim file Path:", "",
                                                                    "/w/argon/iter1/reflection"}));
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {velt::ff::kMsgOptFinished});
        EXPECT_TRUE(t.GetWidget()->isVisible());
        std::ostringstream log;
        t.m_propertyPage.WriteLogBlock(log);
        EXPECT_NE(log.str().find("Target Density:                          1.4 [g/cm**3]"), std::string::npos);
    });
}

TEST_F(OptParaDlgTest, FailedAndCancelledRunsEndWithTheirLines)
{
    // Code 2 ends with its message alone. The larger codes come after a progress report, so their
    // lines also name the latest path, and 307 first notes the end of the preprocessing.
    const struct {
        int code;
        bool cancel; // the user presses Cancel during the run
        UINT message;
        std::vector<std::string> lines;
    } cases[] = {
        {2, false, 710, {}},
        {305, false, 726, {"", "Operation Interrupted", "", "Latest ppf, zep, and sim file Path:", "/w/p"}},
        {307, false, 727,
         {"End Preprocession", "", "", "Operation Interrupted", "", "Latest ppf, zep, and sim file Path:", "/w/p"}},
        {kOptCodeCancelled, true, 730,
         {"", "Operation Interrupted", "", "Latest ppf, zep, and sim file Path:", "/w/p"}},
    };
    for (const auto& c : cases) {
        // The script is built before the tool exists, so it reaches the tool through this pointer,
        // which is set before the run starts.
        COptPara* self = nullptr;
        bool sawCancel = false;
        runner->script = [&](velt::doc::CZepDoc&, const velt::ff::FitPagesData&, OptFitProgress& p) {
            if (c.code > 5)
                p.ShowProgress("Preprocession(1/3)", 1.0f, "/w/p");
            if (c.cancel) {
                EXPECT_FALSE(p.CancelRequested());
                // During a run Cancel only records a request. The window stays, CancelRequested()
                // turns from false to true, and the run ends when the runner returns its code.
                self->OnCommand(IDCANCEL, BN_CLICKED); // the dialog stays
                EXPECT_TRUE(self->GetWidget()->isVisible());
                sawCancel = p.CancelRequested();
            }
            return c.code;
        };
        COptPara tool(Context());
        self = &tool;
        Open(tool, [&](COptPara& t) {
            boxes.Clear();
            t.OnCommand(IDOK, BN_CLICKED);
            EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {c.message}) << c.code;
            EXPECT_EQ(t.m_ctrlPage.Lines(), c.lines) << c.code;
            EXPECT_EQ(sawCancel, c.cancel);
            EXPECT_FALSE(t.IsRunning());
        });
    }
}

TEST_F(OptParaDlgTest, PropertyTargetsPresetFromTheSameTrajectory)
{
    doc.SetPathName(env.Path("argon.zep").c_str());
    doc.m_zeputName = "argon";
    properties.computed = true;
    // The presets are taken over when this path equals the one the tool derives from its document,
    // so the document's path and name are set first.
    properties.simPath = velt::ff::OptDocumentSimPath(doc);
    properties.density = 1.3;
    properties.cell[0] = 17.0;
    properties.kindCoefficients = {2.75};
    COptPara tool(Context());
    Open(tool, [&](COptPara& t) {
        EXPECT_EQ(t.m_propertyPage.GetDlgItemText(1310), "1.300000");
        EXPECT_EQ(t.m_propertyPage.GetDlgItemText(1401), "17.000000");
        auto* kinds = t.m_propertyPage.GetDlgItemAs<CComboBox>(COptParaProperty::IDC_KIND);
        ASSERT_EQ(kinds->GetCount(), 1);
        kinds->SetCurSel(0);
        // The coefficient box follows the chosen kind through this handler, which the test calls
        // itself after setting the selection.
        t.m_propertyPage.OnKindSelChange();
        EXPECT_EQ(t.m_propertyPage.GetDlgItemText(1399), "2.750000");
    });
    // The result is still marked as computed and keeps its values. The differing path alone makes
    // the tool fall back to a target of 0.
    properties.simPath += "x";
    COptPara other(Context());
    Open(other, [&](COptPara& t) { EXPECT_EQ(t.m_propertyPage.GetDlgItemText(1310), "0"); });
}

} // namespace optdlg_test
