// The size dialog before a run and the run history of a folder.
#include "VeltMdRun/CFileEstimateDlg.h"
#include "VeltMdRun/CFileHistoryDlg.h"
#include "MdRunFixture.h"

#include "platform/Resources.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace velt::doc;

namespace {

using namespace velt::mainwin;
using doc_test::ZepHead;
using testing_support::ScriptedMessageBoxes;

// The previous run a is continued by b, so the dialog has a second size to show: a.sim joined with
// what this run will add. Both passes end in Cancel and differ just in the tick of the "don't
// show" box.
TEST(FileEstimateDlg, ShowsBothSizesAndSwitchesItselfOff)
{
    mdrun_test::RunFolder f;
    CZepDoc doc;
    ASSERT_TRUE(doc.AddMolType("AR", 1, 1, 0, 1, 1));
    doc.m_molTypeCount = 1;
    doc.m_placementCount = 1;
    doc.SetPathName(f.File("b.zep").c_str());
    // Together with the previous name below, this makes b a continuation of a; a fresh start would
    // hide the joined size.
    doc.m_freshStart = 0;
    std::snprintf(doc.m_previousName, sizeof doc.m_previousName, "a");
    f.env.WriteFile("runs/a.sim", std::string(1024 * 1024, 'x'));
    for (const bool tick : {false, true}) {
        // The value -1 stands for a callback that was not called, as the dialog passes 0 to switch
        // itself off.
        int setTo = -1;
        CFileEstimateDlg dlg(&doc, nullptr, [&](int v) { setTo = v; });
        dlg.Create();
        // 22.1113 KByte is 22642 bytes, 642 more than the frames alone. The joined size leaves
        // those 642 out: (1048576 + 22000) / 1048576 gives 1.0210, while counting them would give
        // 1.0216.
        EXPECT_EQ(dlg.GetDlgItemText(CFileEstimateDlg::IDC_SIZE), "22.1113");
        EXPECT_EQ(dlg.GetDlgItemText(CFileEstimateDlg::IDC_UNIT), "[KByte]");
        // The previous 1 MiB whole, then this run's frames (22000 bytes).
        EXPECT_EQ(dlg.GetDlgItemText(CFileEstimateDlg::IDC_TOTAL), "1.0210");
        EXPECT_EQ(dlg.GetDlgItemText(CFileEstimateDlg::IDC_TOTAL_UNIT), "[MByte]");
        EXPECT_FALSE(dlg.GetDlgItem(CFileEstimateDlg::IDC_TOTAL)->GetWidget()->isHidden());
        EXPECT_FALSE(dlg.GetDlgItem(CFileEstimateDlg::IDC_SP_NOTE)->IsWindowVisible());
        dlg.GetDlgItemAs<CButton>(CFileEstimateDlg::IDC_DONT_SHOW)->SetCheck(tick);
        dlg.OnCancel();
        EXPECT_EQ(dlg.GetResult(), IDCANCEL);
        EXPECT_EQ(setTo, tick ? 0 : -1) << "cancel still switches the setting off";
    }
}

// Where nothing is joined to this run's trajectory, the dialog shows its
// size alone, not the same size again as a joined one.
TEST(FileEstimateDlg, ShowsAJoinedSizeOnlyWhereAPreviousTrajectoryIsJoined)
{
    mdrun_test::RunFolder f;
    f.env.WriteFile("runs/a.sim", std::string(1024 * 1024, 'x'));
    // Each case breaks one of the two conditions for a joined size and keeps the other, so neither
    // can hide the controls on the other's behalf.
    const struct {
        const char* what;
        bool continuation, join;
    } cases[] = {{"a fresh start", false, true}, {"a continuation with the join off", true, false}};
    for (const auto& c : cases) {
        CZepDoc doc;
        ASSERT_TRUE(doc.AddMolType("AR", 1, 1, 0, 1, 1));
        doc.m_molTypeCount = 1;
        doc.m_placementCount = 1;
        doc.SetPathName(f.File("b.zep").c_str());
        doc.m_freshStart = c.continuation ? 0 : 1;
        // A fresh start names no previous run, while the continuation names a, whose trajectory
        // lies in the folder; there the switch alone keeps the joined size away.
        std::snprintf(doc.m_previousName, sizeof doc.m_previousName, "%s", c.continuation ? "a" : "");
        doc.m_fileSwitch3 = c.join ? 1 : 0;
        CFileEstimateDlg dlg(&doc, nullptr, [](int) {});
        dlg.Create();
        EXPECT_EQ(dlg.GetDlgItemText(CFileEstimateDlg::IDC_SIZE), "22.1113") << c.what;
        // The label, the number and its unit have to go together, or a lone caption would be left
        // in the dialog.
        for (UINT id : {UINT(CFileEstimateDlg::IDC_TOTAL_LABEL), UINT(CFileEstimateDlg::IDC_TOTAL),
                        UINT(CFileEstimateDlg::IDC_TOTAL_UNIT)})
            EXPECT_TRUE(dlg.GetDlgItem(id)->GetWidget()->isHidden()) << c.what << ", control " << id;
        dlg.OnCancel();
    }
}

// A hundred million supplied argon atoms over ten stored steps: 28 GB.
TEST(FileEstimateDlg, ShowsTheSizeOfAHundredMillionSuppliedAtoms)
{
    mdrun_test::RunFolder f;
    CZepDoc doc;
    ASSERT_TRUE(doc.AddMolType("AR", 1, 1, 0, 1, 1));
    ASSERT_TRUE(doc.AddMolType("SUPPLY", 0, 1, 0, 1, 1));
    // The supplied atoms are given by a count of 100000000 here, not by placements, so the
    // estimate has to add them from the supply record.
    ASSERT_TRUE(doc.AddSpSupply(300.0, 1, 100000000, 180.0, 0.0, 0.0));
    doc.m_molTypeCount = 2;
    doc.m_placementCount = 1;
    doc.m_spSupplyCount = 1;
    // Both ends count: (1000 - 100) / 100 + 1 = 10 stored steps. At 28 bytes per atom and step
    // that makes 100000000 * 10 * 28 = 28e9 bytes, far beyond what 32 bits can hold.
    doc.m_firstOutputStep = 100;
    doc.m_lastOutputStep = 1000;
    doc.m_outputInterval = 100;
    CFileEstimateDlg dlg(&doc, nullptr, [](int) {});
    dlg.Create();
    EXPECT_EQ(dlg.GetDlgItemText(CFileEstimateDlg::IDC_UNIT), "[GByte]");
    // 28e9 / 1024^3 is 26.077. Comparing five characters leaves the later digits free, where the
    // bytes beyond the supplied atoms' frames may show.
    EXPECT_EQ(dlg.GetDlgItemText(CFileEstimateDlg::IDC_SIZE).Left(5), "26.07") << "28e9 bytes in GiB";
    dlg.OnCancel();
}

// A run folder whose inputs consist of a head that names the run they continue; an empty name
// starts a chain of its own.
struct HistoryFolder : mdrun_test::RunFolder {
    void Zep(const std::string& name, const std::string& previous) const
    {
        env.WriteFile("runs/" + name + ".zep", ZepHead(previous));
    }
};

TEST(FileHistoryDlg, ShowsContinuationsUnderTheirRuns)
{
    HistoryFolder f;
    CZepDoc doc;
    CFileHistoryDlg dlg(&doc, nullptr);
    // The folder has to be set before Create, which fills the tree from it. It holds no inputs
    // yet, so the tree starts empty and nothing can be removed.
    dlg.m_folder = f.dir.c_str();
    dlg.Create();
    EXPECT_TRUE(dlg.TreeLines().empty());
    EXPECT_FALSE(dlg.GetDlgItem(CFileHistoryDlg::IDC_REMOVE_OUTPUTS)->IsWindowEnabled());

    // Listed in an order where later runs come first; a name longer than
    // twenty bytes; one continuing a run elsewhere; one unreadable input.
    const std::string longName = "a_rather_long_run_name_rst001";
    f.Zep("c", "b");
    f.Zep("b", "a");
    f.Zep("a", "");
    f.Zep(longName + "x", longName);
    f.Zep(longName, "");
    // No input named gone exists, so this run cannot hang under its predecessor and goes to the
    // group titled by string 5331.
    f.Zep("elsewhere", "gone");
    f.env.WriteFile("runs/broken.zep", "abc");
    // A previous name with a path in it is not followed, although an input a exists; the run is
    // listed with the unreadable one under string 5398.
    f.Zep("sneaky", "../a");
    // The inputs were written after Create, so the tree has to be built again to show them.
    dlg.BuildTree();
    // Two spaces stand for one level: c continues b, which continues a, and so c is indented by
    // four. The chains come first, then the two groups.
    EXPECT_EQ(dlg.TreeLines(),
              (std::vector<CString> {"a", "  b", "    c", longName.c_str(), ("  " + longName + "x").c_str(),
                                     platform::LoadResourceString(5331), "  elsewhere",
                                     platform::LoadResourceString(5398), "  broken", "  sneaky"}));
    // Inputs and group titles carry their icons.
    auto* tree = qobject_cast<QTreeWidget*>(dlg.GetDlgItem(CFileHistoryDlg::IDC_TREE)->GetWidget());
    ASSERT_NE(tree, nullptr);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_FALSE(tree->topLevelItem(i)->icon(0).isNull()) << tree->topLevelItem(i)->text(0).toStdString();
    // The loop above looks at top-level items alone; this checks a nested input, b under a.
    EXPECT_FALSE(tree->topLevelItem(0)->child(0)->icon(0).isNull());
}

TEST(FileHistoryDlg, MarksAndRemovesOutputsAndReturnsTheChoice)
{
    HistoryFolder f;
    f.Zep("a", "");
    f.Zep("b", "a");
    // This output belongs to a alone, so the status text and the remove button must differ between
    // the two runs.
    f.env.WriteFile("runs/a.chg", "x");
    CZepDoc doc;
    CFileHistoryDlg dlg(&doc, nullptr);
    dlg.m_folder = f.dir.c_str();
    dlg.Create();
    ASSERT_TRUE(dlg.SelectByText("b"));
    // The handler is called by hand after each selection, since the status text and the button are
    // checked right after it.
    dlg.OnSelChanged();
    EXPECT_EQ(dlg.GetDlgItemText(CFileHistoryDlg::IDC_STATUS), platform::LoadResourceString(5403));
    EXPECT_FALSE(dlg.GetDlgItem(CFileHistoryDlg::IDC_REMOVE_OUTPUTS)->IsWindowEnabled());
    ASSERT_TRUE(dlg.SelectByText("a"));
    dlg.OnSelChanged();
    EXPECT_EQ(dlg.GetDlgItemText(CFileHistoryDlg::IDC_STATUS), platform::LoadResourceString(5402));
    EXPECT_TRUE(dlg.GetDlgItem(CFileHistoryDlg::IDC_REMOVE_OUTPUTS)->IsWindowEnabled());
    {
        ScriptedMessageBoxes boxes;
        // Removal asks first. The answer No must leave the file there, and only the second call,
        // answered Yes, may delete it.
        boxes.Answer(IDNO);
        dlg.OnRemoveOutputs();
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {1510});
        EXPECT_TRUE(f.Exists("a.chg"));
        boxes.Answer(IDYES);
        dlg.OnRemoveOutputs();
        EXPECT_FALSE(f.Exists("a.chg"));
    }
    ASSERT_TRUE(dlg.SelectByText("b"));
    dlg.OnOK();
    EXPECT_EQ(dlg.m_name, "b");

    // The document's command opens the chosen input.
    doc.SetPathName(f.File("a.zep").c_str());
    // The open document is a itself, so picking b below shows that the choice, not the current
    // name, decides what is opened.
    doc.m_zeputName = "a";
    CString opened;
    // Plays the user while Run holds its modal dialog: it picks b and accepts. The cast to a
    // reference throws if another window comes up instead.
    mdrun_test::ModalScript modal([](CWnd& w) {
        auto& history = dynamic_cast<CFileHistoryDlg&>(w);
        history.SelectByText("b");
        history.OnOK();
    });
    // Run hands the callback a full path, not the bare name that OnOK stores: b becomes the path
    // of b.zep in the document's folder.
    CFileHistoryDlg::Run(doc, nullptr, [&](const CString& path) { opened = path; });
    EXPECT_EQ(opened, f.File("b.zep").c_str());
}

} // namespace
