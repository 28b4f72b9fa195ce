// The batch queue: its dialog on the user-interface thread and its worker.
#include "VeltMdRun/CExecuteMdDlg.h"
#include "MdRunFixture.h"

#include "VeltDB/RunLock.h"

#include <gtest/gtest.h>

namespace {

using namespace velt::mainwin;
using mdrun_test::WaitFor;
using testing_support::ScriptedMessageBoxes;

struct Batch {
    mdrun_test::RunFolder f;
    CExecuteMdDlg dlg;
    Batch()
    {
        dlg.Create();
        for (const char* name : {"p", "q", "r"})
            f.Input(name);
    }
    ~Batch()
    {
        // Let a held run go so that the worker can end.
        for (const char* name : {"p", "q", "r", "s"})
            f.env.WriteFile(std::string("runs/") + name + ".release", "");
        CExecuteMdDlg::WaitForBatch();
    }
    void Add(std::initializer_list<const char*> names)
    {
        std::vector<CString> paths;
        for (const char* n : names)
            paths.emplace_back(f.File(std::string(n) + ".zep").c_str());
        dlg.AddPaths(paths);
    }
    void Select(int row) { dlg.m_queue.SetCurSel(row); }
    void Release(const char* name) { f.env.WriteFile(std::string("runs/") + name + ".release", ""); }
    std::vector<std::string> Runs() const
    {
        std::vector<std::string> names;
        for (const auto& line : f.Requests())
            names.push_back(line.substr(line.rfind('/') + 1));
        return names;
    }
    bool Started(std::size_t n) const
    {
        return WaitFor([&] { return f.Requests().size() >= n; });
    }
};

TEST(Batch, RunsTheQueueInOrderAndGoesOnAfterAFailure)
{
    Batch b;
    b.f.env.WriteFile("runs/p.zep", "not an MD input");
    b.Add({"p", "q", "r"});
    EXPECT_EQ(b.dlg.m_queue.GetItemCount(), 3);
    EXPECT_EQ(b.dlg.m_queue.GetItemText(1, 0), "q");
    ScriptedMessageBoxes boxes;
    b.dlg.OnExecute();
    CExecuteMdDlg::WaitForBatch();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {286}) << "p cannot be converted";
    EXPECT_EQ(b.Runs(), (std::vector<std::string> {"q", "r"}));
    EXPECT_TRUE(b.f.Exists("q.sts"));
    EXPECT_EQ(CExecuteMdDlg::CurrentIndex(), -1);
    EXPECT_EQ(b.dlg.m_queue.GetItemCount(), 3) << "finished rows stay";
}

TEST(Batch, ALiveRunKeepsTheBatchFromStartingAndAFailedRunSaysWhy)
{
    Batch b;
    b.Add({"p", "q"});
    ScriptedMessageBoxes boxes;
    {
        velt::db::RunLock live;
        std::string why;
        ASSERT_TRUE(live.Acquire(b.f.dir, "q", why)) << why;
        b.dlg.OnExecute();
        EXPECT_FALSE(CExecuteMdDlg::IsRunning());
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {280});
        EXPECT_TRUE(b.f.Requests().empty());
    }
    boxes.Clear();
    b.f.Script("p fail\nq marker\n");
    b.dlg.OnExecute();
    CExecuteMdDlg::WaitForBatch();
    ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {281});
    const std::string text = boxes.Shown()[0].text.GetString();
    EXPECT_NE(text.find("p"), std::string::npos);
    EXPECT_NE(text.find("a fake failure"), std::string::npos) << text;
    EXPECT_EQ(b.Runs(), (std::vector<std::string> {"p", "q"})) << "the batch goes on after a failed run";
}

TEST(Batch, EditsWhileRunningTouchOnlyInputsThatHaveNotStarted)
{
    Batch b;
    b.f.Input("s");
    b.f.Script("p hold marker\nq marker\nr marker\ns marker\n");
    b.Add({"p", "q", "r"});
    ScriptedMessageBoxes boxes;
    b.dlg.OnExecute();
    ASSERT_TRUE(b.Started(1));
    EXPECT_TRUE(CExecuteMdDlg::IsRunning());

    b.Select(1);
    b.dlg.OnMoveUp(); // next to the running input: ignored
    EXPECT_EQ(b.dlg.m_queue.GetItemText(1, 0), "q");
    b.dlg.OnMoveDown(); // q and r swap
    EXPECT_EQ(b.dlg.m_queue.GetItemText(1, 0), "r");
    b.Select(0);
    b.dlg.OnRemove(); // the running input
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {293});
    b.dlg.OnClear();
    b.dlg.OnExecute();
    EXPECT_EQ(b.dlg.m_queue.GetItemCount(), 3) << "clear and execute do nothing while running";
    b.Add({"s"}); // joins the end of the batch
    b.Select(2);
    b.dlg.OnRemove(); // q, queued after the running one, leaves the batch
    EXPECT_EQ(b.dlg.m_queue.GetItemText(2, 0), "s");
    b.dlg.OnCancel();
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {293, 292})) << "no closing while a batch runs";

    b.Release("p");
    CExecuteMdDlg::WaitForBatch();
    EXPECT_EQ(b.Runs(), (std::vector<std::string> {"p", "r", "s"}));
}

TEST(Batch, AnInputAddedWhileTheLastRunsIsStillRun)
{
    Batch b;
    b.f.Script("p hold marker\nq marker\n");
    b.Add({"p"});
    b.dlg.OnExecute();
    ASSERT_TRUE(b.Started(1));
    b.Add({"q"});
    b.Release("p");
    CExecuteMdDlg::WaitForBatch();
    EXPECT_EQ(b.Runs(), (std::vector<std::string> {"p", "q"}));
}

TEST(Batch, AddingTheRunningInputRemovesNothing)
{
    Batch b;
    b.f.Script("p hold marker\n");
    b.Add({"p"});
    b.dlg.OnExecute();
    ASSERT_TRUE(b.Started(1));
    b.f.env.WriteFile("runs/p.sim", "the running run's trajectory");
    ScriptedMessageBoxes boxes;
    std::vector<CString> again {(b.f.dir + "/./p.zep").c_str()};
    b.dlg.AddPaths(again);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CExecuteMdDlg::kMsgInputInBatch});
    EXPECT_TRUE(b.f.Exists("p.sim"));
    EXPECT_EQ(b.dlg.m_queue.GetItemCount(), 1);
}

TEST(Batch, AnsweringNoAboutOldOutputsStartsNothing)
{
    Batch b;
    b.Add({"p", "q"});
    b.f.env.WriteFile("runs/q.rst", "earlier");
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    b.dlg.OnExecute();
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {1510});
    EXPECT_FALSE(CExecuteMdDlg::IsRunning());
    EXPECT_TRUE(b.f.Requests().empty());
    EXPECT_TRUE(b.f.Exists("q.rst"));
}

TEST(Batch, SplitsPathsAtTheLastSlash)
{
    CString folder = "keep", name = "keep";
    EXPECT_FALSE(CExecuteMdDlg::SplitInputPath("run1.zep", folder, name));
    EXPECT_EQ(folder, "keep");
    EXPECT_TRUE(CExecuteMdDlg::SplitInputPath("/a/b.c/run1.zep", folder, name));
    EXPECT_EQ(folder, "/a/b.c");
    EXPECT_EQ(name, "run1");
}

} // namespace
