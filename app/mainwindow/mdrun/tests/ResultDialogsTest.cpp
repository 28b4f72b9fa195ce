// The status, check and estimate dialogs after a run.
#include "VeltMdRun/CMdEstimateDlg.h"
#include "VeltMdRun/CMdStatusDlg.h"
#include "VeltMdRun/CheckInputWarnings.h"
#include "MdRunFixture.h"

#include "DocFixtures.h"
#include "EthaneFixture.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include "VeltDB/EngineFiles.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>

using namespace velt::doc;

namespace {

using namespace velt::mainwin;
using testing_support::ScriptedMessageBoxes;

// A document named run1 in the folder, with one single-atom type and
// output from step 10 to 1000 every 10 steps.
void OneAtomDoc(CZepDoc& doc, const std::string& folder)
{
    // ASSERT_TRUE leaves with a plain return, so this helper must return void; a failure here ends
    // the helper, not the test that called it.
    ASSERT_TRUE(doc.AddMolType("AR", 1, 1, 0, 1, 1));
    ASSERT_TRUE(doc.AddMolTypeAtom(1, "Ar  ", 39.948, 0.0, 0.0, 0.0, 0.0, 0));
    ASSERT_TRUE(doc.AddAtomPlacement("Ar  ", 0.1, 0.1, 0.1, 0, 0, 0, 0, 0, 0, 0, 0));
    // The counts are set by hand and must match the one type and one placement added above.
    doc.m_molTypeCount = 1;
    doc.m_placementCount = 1;
    // Path and name tie the document to the run1.* files that the tests write under runs/.
    doc.SetPathName((folder + "/run1.zep").c_str());
    doc.m_zeputName = "run1";
    // Cleared last, so that a modified flag seen later comes from the dialog under test and not
    // from this setup.
    doc.SetModifiedFlag(FALSE);
}

// One dialog is loaded again and again while the files change beneath it, so each block also
// checks that nothing of the previous load is left in the list or in the normal-end state.
TEST(MdStatusDlg, ListsTheStatusAndTheFilesInSections)
{
    mdrun_test::RunFolder f;
    CZepDoc doc;
    OneAtomDoc(doc, f.dir);
    CMdStatusDlg dlg(&doc, nullptr);
    dlg.ShowDialog();
    // With no output files the list is not empty: it holds one line, taken from the string
    // resources.
    EXPECT_EQ(dlg.Entries(), std::vector<CString> {platform::LoadResourceString(295)});
    EXPECT_FALSE(dlg.IsNormalEnd());

    const std::string marker = CZepDoc::NormalEndMarker();
    // The first line ends in CR LF and the second in LF alone; the entries expected below carry
    // neither.
    f.env.WriteFile("runs/run1.sts", "start\r\n" + marker + "\n");
    // An empty file adds no section, not even its heading.
    f.env.WriteFile("runs/run1.kes", "");
    f.env.WriteFile("runs/run1.err", "E1\nE2\n");
    dlg.LoadStatus();
    EXPECT_EQ(dlg.Entries(), (std::vector<CString> {"start", marker.c_str(), "", "", "[SYSTEM ERROR]", "E1", "E2"}));
    EXPECT_TRUE(dlg.IsNormalEnd());
    EXPECT_TRUE(dlg.IsVisible());

    // A marker inside a line counts; a warning file of one empty line adds
    // its section with one empty entry; the message file comes last.
    f.env.WriteFile("runs/run1.sts", "step 10: " + marker + " (late)\n");
    f.env.WriteFile("runs/run1.kes", "\n");
    f.env.WriteFile("runs/run1.err", "");
    f.env.WriteFile("runs/run1.msg", "M1");
    dlg.LoadStatus();
    // Two empty entries stand before each heading. The third one after [WARNING] is the single
    // empty line of the .kes file: heading, that line, two separators, then [DATA-CHECK]. M1
    // counts although no line end follows it.
    EXPECT_EQ(dlg.Entries(),
              (std::vector<CString> {("step 10: " + marker + " (late)").c_str(), "", "", "[WARNING]", "", "", "",
                                     "[DATA-CHECK]", "M1"}));
    EXPECT_TRUE(dlg.IsNormalEnd());

    // An input the engine's checks refused: its error is the user's input,
    // not a fault of the system.
    const std::string refused = std::string("MD run of run1 ") + velt::db::EngineFiles::kInputRefusedMarker;
    // The refusal is read from the status file, yet it changes the heading over the .err lines,
    // which was [SYSTEM ERROR] in the first load.
    f.env.WriteFile("runs/run1.sts", refused + "\n");
    // The files of the last load are still in the folder; emptied, they add no sections here.
    f.env.WriteFile("runs/run1.kes", "");
    f.env.WriteFile("runs/run1.msg", "");
    f.env.WriteFile("runs/run1.err", "The time step 1000 fs cannot be run.\n");
    dlg.LoadStatus();
    EXPECT_EQ(dlg.Entries(), (std::vector<CString> {refused.c_str(), "", "", CMdStatusDlg::kInputRefusedHeading,
                                                     "The time step 1000 fs cannot be run."}));
    // The load before this one left the state true, so this also shows that a load resets it.
    EXPECT_FALSE(dlg.IsNormalEnd());
    dlg.OnCancel();
    EXPECT_FALSE(dlg.IsVisible());
}

TEST(MdCheckDlg, ListsTheMessagesOrSaysThereAreNone)
{
    mdrun_test::RunFolder f;
    CZepDoc doc;
    OneAtomDoc(doc, f.dir);
    {
        // This dialog is gone before the message file is written; the second one has to find the
        // file by itself in Create, without being shown.
        CMdCheckDlg dlg(&doc, nullptr);
        dlg.Create();
        EXPECT_EQ(dlg.Entries(), std::vector<CString> {platform::LoadResourceString(296)});
    }
    f.env.WriteFile("runs/run1.msg", "first\r\nsecond\n");
    CMdCheckDlg dlg(&doc, nullptr);
    dlg.Create();
    EXPECT_EQ(dlg.Entries(), (std::vector<CString> {"first", "second"}));
}

// The input's own warnings, which the engine cannot see in its values, go
// before the engine's closing line and into its count; after everything
// when the engine wrote none.
TEST(MdCheckDlg, TheInputsOwnWarningsComeBeforeTheEnginesCountAndAreCounted)
{
    using Lines = std::vector<CString>;
    // In the second case 1 engine warning and 2 of the input give 3, and the empty last line stays
    // behind the closing line. The wording follows the number (0 + 1 gives "1 warning"), and a
    // count of notes is left as it was.
    const struct {
        Lines engine, input, shown;
    } cases[] = {
        {{"Atoms: 11", "Check finished with 0 warnings."},
         {"W1"},
         {"Atoms: 11", "W1", "Check finished with 1 warning."}},
        {{"Warning: E", "Check finished with 1 warning.", ""},
         {"W1", "W2"},
         {"Warning: E", "W1", "W2", "Check finished with 3 warnings.", ""}},
        {{"Atoms: 11", "Check finished with 2 warnings."}, {}, {"Atoms: 11", "Check finished with 2 warnings."}},
        {{"Note: N", "Check finished with 0 warnings and 1 note."},
         {"W1"},
         {"Note: N", "W1", "Check finished with 1 warning and 1 note."}},
        {{"The engine stopped."}, {"W1"}, {"The engine stopped.", "W1"}},
    };
    for (const auto& c : cases) {
        Lines lines = c.engine;
        // The lines are changed in place, so the case's own engine lines are copied first.
        AddInputWarnings(lines, c.input);
        EXPECT_EQ(c.shown, lines) << c.engine.front().str();
    }

    // A pair of ethane with water given ethane's library: the dialog names
    // the site of water that takes ethane's parameters.
    mdrun_test::RunFolder f;
    CZepDoc doc;
    velt::db::KesDbMolCrystal& sys = doc.GetSystem();
    sys.a = sys.b = sys.c = 20.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    sys.AppendMol(ff_test::EthaneMolecule(0.2));
    sys.AppendMol(doc_test::Water(0.7, 0.5, 0.5, 0.05));
    // Both molecules are in the system before the type list, the document's types and the
    // potentials are built from it.
    sys.UpdateMolTypeList();
    doc.RebuildMolTypes(TRUE);
    velt::ff::AssignAllPotentials(doc);
    const std::string samples = std::string(VELT_SHIPPED_POTLIB) + "/Samples";
    // Two molecules give three rows, the mixed pair included. Two of the rows take Alkane, but
    // only the pair of ethane with water is expected to warn.
    for (const auto& [row, library] : {std::pair {0, "Alkane"}, {1, "Water"}, {2, "Alkane"}})
        ASSERT_TRUE(velt::ff::SetInterLibrary(doc, row, library, samples.c_str()));
    doc.SetPathName((f.dir + "/run1.zep").c_str());
    doc.m_zeputName = "run1";
    f.env.WriteFile("runs/run1.msg", "Atoms: 11\nCheck finished with 0 warnings.\n");
    CMdCheckDlg dlg(&doc, nullptr);
    dlg.Create();
    const std::vector<CString> shown = dlg.Entries();
    // Two engine lines and one warning; asserted, because the entries are indexed next.
    ASSERT_EQ(3u, shown.size());
    // Position 0 means that the line starts with this text; more may follow it.
    EXPECT_EQ(0, shown[1].Find("Warning: the pair ethane -- WAT takes the library Alkane, made for Alkanes: WAT's H "
                               "takes the parameters of ethane's H."))
        << shown[1].str();
    EXPECT_EQ(CString("Check finished with 1 warning."), shown[2]);
}

// A warning longer than the box is read whole inside it: its line wraps onto
// further rows and nothing is left to a sideways scroll.
TEST(MdCheckDlg, LongLinesWrapInsideTheBox)
{
    mdrun_test::RunFolder f;
    CZepDoc doc;
    OneAtomDoc(doc, f.dir);
    // 8 characters and 40 times 43 more make a line of 1728, with spaces at which it can wrap.
    std::string warning = "WARNING:";
    for (int i = 0; i < 40; ++i)
        warning += " the cut-off of 10.00 A is longer than half";
    f.env.WriteFile("runs/run1.msg", "short\n" + warning + "\n");
    // The status dialog reads both files, so it lists the warning twice, and the loop below
    // measures each entry.
    f.env.WriteFile("runs/run1.kes", warning + "\n");
    CMdCheckDlg check(&doc, nullptr);
    check.Create();
    check.ShowWindow(SW_SHOW);
    CMdStatusDlg status(&doc, nullptr);
    status.ShowDialog();
    for (CDialog* dlg : {static_cast<CDialog*>(&check), static_cast<CDialog*>(&status)}) {
        // Both dialogs are asked for the list by the check dialog's id, so the two must keep the
        // same id for it.
        auto* list = qobject_cast<QListWidget*>(dlg->GetDlgItem(CMdCheckDlg::IDC_LIST)->GetWidget());
        ASSERT_NE(list, nullptr);
        // Pending layout events have to run before the item rectangles are read.
        QApplication::processEvents();
        // An exact match proves that the warning is still one entry, wrapped by the view and not
        // cut into several.
        const auto found = list->findItems(QString::fromStdString(warning), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        for (QListWidgetItem* item : found) {
            const QRect rect = list->visualItemRect(item);
            EXPECT_LE(rect.right(), list->viewport()->width());
            EXPECT_GT(rect.height(), 3 * list->fontMetrics().height());
        }
        EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    }
}

TEST(MdEstimateDlg, LoadsEightLinesOrKeepsTheOldValues)
{
    mdrun_test::RunFolder f;
    CZepDoc doc;
    OneAtomDoc(doc, f.dir);
    CMdEstimateDlg dlg(&doc, nullptr);
    EXPECT_FALSE(dlg.LoadEstimate()) << "no message file";
    // Three whole numbers come first, then five lines of a value and its tick flag.
    f.env.WriteFile("runs/run1.msg", "10\n20\n30\n0.5 1\n2.5 0\n9.5 1\n30 1\n0.25 1\n");
    ASSERT_TRUE(dlg.LoadEstimate());
    EXPECT_EQ(dlg.m_line1, 10);
    EXPECT_EQ(dlg.m_line2, 20);
    EXPECT_EQ(dlg.m_line3, 30);
    EXPECT_DOUBLE_EQ(dlg.m_timeStep, 0.5);
    EXPECT_DOUBLE_EQ(dlg.m_other4, 2.5);
    EXPECT_DOUBLE_EQ(dlg.m_cutoff, 9.5);
    EXPECT_EQ(dlg.m_pot4, 30);
    EXPECT_DOUBLE_EQ(dlg.m_pot5, 0.25);
    EXPECT_EQ((std::vector<int> {dlg.m_applyTimeStep, dlg.m_applyOther4, dlg.m_applyCutoff, dlg.m_applyPot4,
                                 dlg.m_applyPot5}),
              (std::vector<int> {1, 0, 1, 1, 1}));
    EXPECT_EQ(dlg.m_size, "22.1113");
    EXPECT_EQ(dlg.m_unit, "[KByte]");

    // These values all differ from the ones loaded above, so a partly stored load would show.
    const char* const broken[] = {
        "11\n21\n31\n0.6 1\n2.6 0\n9.6 1\n31 1\n", // a line missing
        "11\n21\n31\n0.6 1\nfast 0\n9.6 1\n31 1\n0.3 1\n", // not a number
        "11\n21\n31\n0.6\n2.6 0\n9.6 1\n31 1\n0.3 1\n", // a flag missing
    };
    for (const char* text : broken) {
        f.env.WriteFile("runs/run1.msg", text);
        EXPECT_FALSE(dlg.LoadEstimate()) << text;
        // The first line is valid in each broken text; the old 10 survives only if nothing is
        // stored before all eight lines are read.
        EXPECT_EQ(dlg.m_line1, 10) << text;
        EXPECT_DOUBLE_EQ(dlg.m_timeStep, 0.5) << text;
    }
}

// The dialog names its values and gives the run's estimated time as a
// reader takes it in.
TEST(MdEstimateDlg, ShowsTheEstimatedTimeOfTheWholeRun)
{
    // 7507 = 2 * 3600 + 5 * 60 + 7. Units after the first are padded to two digits, and a negative
    // time is unknown.
    const struct {
        int seconds;
        const char* shown;
    } times[] = {{0, "0 s"}, {42, "42 s"}, {60, "1 min 00 s"}, {200, "3 min 20 s"}, {7507, "2 h 05 min 07 s"},
                 {-1, "unknown"}};
    for (const auto& t : times)
        EXPECT_EQ(CMdEstimateDlg::RunTimeText(t.seconds), t.shown) << t.seconds;

    mdrun_test::RunFolder f;
    CZepDoc doc;
    OneAtomDoc(doc, f.dir);
    CMdEstimateDlg dlg(&doc, nullptr);
    dlg.ShowDialog();
    EXPECT_EQ(dlg.GetDlgItemText(CMdEstimateDlg::IDC_LINE3), "") << "nothing estimated yet";
    // The third line is the time in seconds: 3725 = 3600 + 2 * 60 + 5. The dialog is already
    // showing, so the load must refresh its fields too.
    f.env.WriteFile("runs/run1.msg", "864\n288\n3725\n1 0\n1 0\n10 0\n27 0\n1 0\n");
    ASSERT_TRUE(dlg.LoadEstimate());
    EXPECT_EQ(dlg.GetDlgItemText(CMdEstimateDlg::IDC_LINE1), "864");
    EXPECT_EQ(dlg.GetDlgItemText(CMdEstimateDlg::IDC_LINE2), "288");
    EXPECT_EQ(dlg.GetDlgItemText(CMdEstimateDlg::IDC_LINE3), "1 h 02 min 05 s");
    EXPECT_EQ(dlg.GetDlgItemText(CMdEstimateDlg::IDC_TIMESTEP_WHY), "") << "no words after the values";
    // The engine's words on why it proposes its time step follow its values.
    f.env.WriteFile("runs/run1.msg", "864\n288\n3725\n0.9 1 a tenth of the period of the fastest vibration\n1 0\n"
                                     "10 0\n27 0\n1 0\n");
    ASSERT_TRUE(dlg.LoadEstimate());
    EXPECT_DOUBLE_EQ(dlg.m_timeStep, 0.9);
    EXPECT_EQ(dlg.m_applyTimeStep, 1);
    EXPECT_EQ(dlg.GetDlgItemText(CMdEstimateDlg::IDC_TIMESTEP_WHY), "a tenth of the period of the fastest vibration");
    dlg.HideDialog();
}

TEST(MdEstimateDlg, ApplyCopiesTheTickedValuesThroughTheSetters)
{
    mdrun_test::RunFolder f;
    CZepDoc doc;
    OneAtomDoc(doc, f.dir);
    // All five flags are set here, so a Yes has to copy every value.
    f.env.WriteFile("runs/run1.msg", "10\n20\n30\n0.5 1\n2.5 1\n9.5 1\n30 1\n0.25 1\n");
    CMdEstimateDlg dlg(&doc, nullptr);
    ASSERT_TRUE(dlg.LoadEstimate());
    dlg.ShowDialog();
    {
        ScriptedMessageBoxes boxes;
        // The answer is queued before OnOK, which asks its question within the call.
        boxes.Answer(IDNO);
        dlg.OnOK();
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {1521});
        EXPECT_FALSE(dlg.m_applied);
        EXPECT_FALSE(doc.IsModified());
    }
    // A new script, begun after the one above has ended, holds only the second question.
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDYES);
    dlg.OnOK();
    EXPECT_TRUE(dlg.m_applied);
    EXPECT_TRUE(doc.IsModified()) << "a save or close must not lose the values";
    EXPECT_DOUBLE_EQ(doc.m_timeStep, 0.5);
    EXPECT_DOUBLE_EQ(doc.m_otherValue4, 2.5);
    EXPECT_DOUBLE_EQ(doc.m_interCutoff, 9.5);
    EXPECT_EQ(doc.m_potValue4, 30);
    EXPECT_DOUBLE_EQ(doc.m_potValue5, 0.25);

    // All boxes cleared: nothing changes but the applied flag.
    CZepDoc other;
    // The same folder gives the same message file, with all its flags set.
    OneAtomDoc(other, f.dir);
    CMdEstimateDlg none(&other, nullptr);
    ASSERT_TRUE(none.LoadEstimate());
    none.ShowDialog();
    // The ticks are cleared in the controls after the load, so OnOK must go by the boxes and not
    // by the flags in the file.
    for (UINT id : {1298, 1299, 1300, 1301, 1302})
        none.GetDlgItemAs<CButton>(id)->SetCheck(0);
    boxes.Answer(IDYES);
    none.OnOK();
    EXPECT_TRUE(none.m_applied);
    EXPECT_FALSE(other.IsModified());
    // The setup never sets a time step, so 0.1 is the document's own starting value, not the 0.5
    // of the file.
    EXPECT_DOUBLE_EQ(other.m_timeStep, 0.1);
}

} // namespace
