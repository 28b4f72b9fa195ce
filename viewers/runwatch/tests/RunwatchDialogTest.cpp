// Runwatch's object and dialog in this process, over a scripted engine that
// runs on the engine's worker thread and reaches the callbacks by name, with
// stub live viewers as real processes behind real sockets.
#include "FakeEngine.h"
#include "MdDataObjImpl.h"
#include "RunwatchTexts.h"
#include "TestSupport.h"

#include "live/CDataObjImpl.h"
#include "platform/ui/Application.h"
#include "VeltDB/CancelOutlook.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QScreen>
#include <QWidget>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <tuple>
#include <unistd.h>

namespace {

using namespace velt::runwatch;
using runwatch_test::WaitUntil;

std::function<void(const std::string&)> gScript;
std::atomic<bool> gEngineReturned {false};

int ScriptedEngine(const char* name, int length)
{
    gEngineReturned = false;
    if (gScript)
        gScript(std::string(name, static_cast<std::size_t>(length)));
    gEngineReturned = true;
    return 0;
}

// What the user does, done on the user-interface thread while the engine
// waits.
void AsUser(const std::function<void()>& work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

std::span<const std::uint8_t> Bytes(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class RunwatchDialog : public ::testing::Test {
protected:
    // The application installs the real message box when it is created, so
    // it must exist before the fixture's scripted boxes replace it.
    static void SetUpTestSuite() { platform::ui::EnsureApplication("Runwatch"); }

    void SetUp() override
    {
        CurrentRun().maxStep = 100;
        CurrentRun().currentStep = 0;
        CurrentRun().canceled = 0;
        CurrentRun().clock = [] { return std::time(nullptr); };
        cwd = std::filesystem::current_path();
        runs = live.env.Path("runs");
        std::filesystem::create_directories(runs);
        blocksBefore = GlobalBlocksInUse();
        cb = fake_engine::Find();
        ASSERT_TRUE(cb.Complete()) << "the six callbacks must be exported by name";
    }
    void TearDown() override
    {
        gScript = nullptr;
        std::filesystem::current_path(cwd);
        EXPECT_EQ(GlobalBlocksInUse(), blocksBefore) << "every block is freed, once";
    }

    platform::HRESULT Request(MdDataObjImpl& object, const std::string& text)
    {
        return object.SetData(kRunRequestFormat, platform::Medium::File, Bytes(text));
    }

    runwatch_test::LiveEnvironment live;
    testing_support::ScriptedMessageBoxes boxes;
    fake_engine::Callbacks cb;
    std::filesystem::path cwd;
    std::string runs;
    std::size_t blocksBefore = 0;
    int ended = 0;
};

TEST_F(RunwatchDialog, WrongFormatOrMediumIsRefusedAndTheDialogStaysHidden)
{
    MdDataObjImpl object(&ScriptedEngine, [this] { ++ended; });
    bool called = false;
    gScript = [&](const std::string&) { called = true; };
    const std::string text = runs + "/water";
    EXPECT_EQ(object.SetData("3DKesZepData", platform::Medium::File, Bytes(text)), platform::DV_E_FORMATETC);
    EXPECT_EQ(object.SetData(kRunRequestFormat, platform::Medium::Memory, Bytes(text)), platform::DV_E_FORMATETC);
    EXPECT_FALSE(object.Dialog().IsWindowVisible());
    EXPECT_FALSE(called);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(boxes.Shown().empty());
    // Advise sinks have no counterpart here.
    EXPECT_EQ(object.DAdvise(), platform::E_NOTIMPL);
    EXPECT_EQ(object.DUnadvise(), platform::OLE_E_NOCONNECTION);
    EXPECT_EQ(object.EnumDAdvise(), platform::E_FAIL);
    EXPECT_EQ(object.GetData(), platform::E_NOTIMPL);
}

TEST_F(RunwatchDialog, RequestsRunTheEngineInTheRunFolderByMode)
{
    struct Case {
        const char* tail;
        const char* status;
        bool boxesEnabled;
    };
    const Case cases[] = {
        {"", Texts().status[0], true},
        {"\t-E", Texts().status[1], false},
        {"\t-C", Texts().status[2], false},
        {"\t-X", Texts().status[0], true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        MdDataObjImpl object(&ScriptedEngine, [this] { ++ended; });
        std::string seenName, seenFolder, seenStatus;
        bool enabled3d = false, enabledGraph = false, visible = false;
        gScript = [&](const std::string& name) {
            seenName = name;
            seenFolder = std::filesystem::current_path().string();
            AsUser([&] {
                CRunProgressDlg& d = object.Dialog();
                seenStatus = d.GetDlgItemText(CRunProgressDlg::IDC_STATUS).GetString();
                enabled3d = d.GetDlgItem(CRunProgressDlg::IDC_DISPLAY3D)->IsWindowEnabled();
                enabledGraph = d.GetDlgItem(CRunProgressDlg::IDC_DISPLAYGRAPH)->IsWindowEnabled();
                visible = d.IsWindowVisible();
            });
        };
        EXPECT_EQ(Request(object, runs + "/water" + c.tail), platform::S_OK);
        EXPECT_EQ(seenName, "water");
        EXPECT_EQ(seenFolder, std::filesystem::canonical(runs).string());
        EXPECT_EQ(seenStatus, c.status);
        EXPECT_EQ(enabled3d, c.boxesEnabled);
        EXPECT_EQ(enabledGraph, c.boxesEnabled);
        EXPECT_TRUE(visible);
        EXPECT_TRUE(object.Dialog().IsClosed());
        EXPECT_FALSE(object.Dialog().IsWindowVisible());
    }
    EXPECT_EQ(ended, 4);
    EXPECT_TRUE(boxes.Shown().empty());
}

// Why a request for the text failed, as the client hears it.
std::string MdDataObjImplFailure(const std::string& text)
{
    MdDataObjImpl object(&ScriptedEngine, nullptr);
    object.SetData(kRunRequestFormat, platform::Medium::File,
                   {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return object.ErrorText();
}

TEST_F(RunwatchDialog, BadNameOrFolderTellsTheUserAndFails)
{
    // Each box is titled as the window: by the run's name once it is known.
    const std::pair<std::string, std::string> texts[] = {{"water", "MD"},
                                                         {"", "MD"},
                                                         {runs + "/", "MD"},
                                                         {runs + "/missing/water", "water - MD"}};
    for (const auto& [text, title] : texts) {
        SCOPED_TRACE(text);
        boxes.Clear();
        MdDataObjImpl object(&ScriptedEngine, [this] { ++ended; });
        bool called = false;
        gScript = [&](const std::string&) { called = true; };
        EXPECT_EQ(Request(object, text), platform::E_FAIL);
        EXPECT_FALSE(called);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_STREQ(boxes.Shown()[0].text.GetString(), Texts().invalidName);
        EXPECT_EQ(boxes.Shown()[0].caption, title.c_str());
        EXPECT_TRUE(object.Dialog().IsClosed());
        // The client learns why with the failure.
        EXPECT_FALSE(object.ErrorText().empty());
    }
    EXPECT_NE(MdDataObjImplFailure(runs + "/missing/water").find(runs + "/missing cannot be entered"),
              std::string::npos);
}

TEST_F(RunwatchDialog, TimerShowsProgressOnTheInjectedClock)
{
    std::time_t now = 1700000000;
    CurrentRun().clock = [&now] { return now; };
    MdDataObjImpl object(&ScriptedEngine, nullptr);
    std::string before[3], after[4];
    gScript = [&](const std::string&) {
        AsUser([&] {
            CRunProgressDlg& d = object.Dialog();
            now += 30;
            d.Tick();
            before[0] = d.GetDlgItemText(CRunProgressDlg::IDC_REMAINING).GetString();
            before[1] = d.GetDlgItemText(CRunProgressDlg::IDC_END).GetString();
            before[2] = d.GetDlgItemText(CRunProgressDlg::IDC_PERCENT).GetString();
        });
        cb.setCurrStep(25); // the default maximum of 100 stands
        AsUser([&] {
            CRunProgressDlg& d = object.Dialog();
            d.Tick();
            after[0] = d.GetDlgItemText(CRunProgressDlg::IDC_PERCENT).GetString();
            after[1] = d.GetDlgItemText(CRunProgressDlg::IDC_REMAINING).GetString();
            after[2] = d.GetDlgItemText(CRunProgressDlg::IDC_ELAPSED).GetString();
            after[3] = d.GetDlgItemText(CRunProgressDlg::IDC_END).GetString();
        });
    };
    ASSERT_EQ(Request(object, runs + "/water"), platform::S_OK);
    EXPECT_EQ(before[0], Texts().calculatingRemaining);
    EXPECT_EQ(before[1], "");
    EXPECT_EQ(before[2], "0");
    EXPECT_EQ(after[0], "25");
    EXPECT_EQ(after[1], "1 min. 30 sec.");
    EXPECT_EQ(after[2], "30 sec.");
    EXPECT_EQ(after[3], AscTime(1700000000 + 30 + 90));
}

// Cancel asks whether to end the run, saying what it would leave to go on
// from; with nothing to go on from, a Yes asks whether to keep a restart
// file. No keeps the run going; the engine hears the answer; once it is
// ended, the display stops and a second Cancel closes at once.
TEST_F(RunwatchDialog, CancelAsksWhatTheRunWouldLeaveAndTheEngineHearsTheAnswer)
{
    struct Case {
        std::vector<int> answers;
        int canceled; // what the engine hears
        std::size_t questions;
    };
    const Case cases[] = {
        {{IDNO}, velt::db::kRunGoesOn, 1},
        {{IDYES, IDCANCEL}, velt::db::kRunGoesOn, 2},
        {{IDYES, IDNO}, velt::db::kEndRun, 2},
        {{IDYES, IDYES}, velt::db::kEndRunKeepingRestart, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.answers));
        boxes.Clear();
        ended = 0;
        MdDataObjImpl object(&ScriptedEngine, [this] { ++ended; });
        int canceledBefore = -1, canceled = -1;
        bool closedWhileRunning = false, endedWhileRunning = false;
        gScript = [&](const std::string&) {
            cb.setMaxStep(1000);
            cb.setCurrStep(10);
            canceledBefore = cb.isCanceled();
            for (int answer : c.answers)
                boxes.Answer(answer);
            AsUser([&] { object.Dialog().OnCommand(IDCANCEL, BN_CLICKED); });
            canceled = cb.isCanceled();
            if (canceled == velt::db::kRunGoesOn)
                return;
            // The display stops, and a second Cancel closes at once.
            AsUser([&] { object.Dialog().OnCommand(IDCANCEL, BN_CLICKED); });
            closedWhileRunning = object.Dialog().IsClosed();
            endedWhileRunning = ended != 0;
            cb.onDataChange(fake_engine::MakeBlock(10)); // blocks after the close are still freed
        };
        EXPECT_EQ(Request(object, runs + "/water"), platform::S_OK);
        EXPECT_TRUE(gEngineReturned);
        EXPECT_EQ(canceledBefore, 0);
        EXPECT_EQ(canceled, c.canceled);
        EXPECT_EQ(closedWhileRunning, c.canceled != velt::db::kRunGoesOn);
        EXPECT_FALSE(endedWhileRunning) << "the answer waits for the engine";
        EXPECT_EQ(ended, 1);
        ASSERT_EQ(boxes.Shown().size(), c.questions);
        // The run has no input here to write a restart file at a cancel, nor
        // one written yet: the question says it could not be continued.
        const std::string first = boxes.Shown()[0].text.GetString();
        EXPECT_EQ(first.rfind(Texts().cancelQuestions->question, 0), 0u) << first;
        EXPECT_NE(first.find(Texts().cancelQuestions->noRestart), std::string::npos) << first;
        EXPECT_EQ(boxes.Shown()[0].type & MB_TYPEMASK, UINT(MB_YESNO));
        if (c.questions > 1)
            EXPECT_EQ(boxes.Shown()[1].type & MB_TYPEMASK, UINT(MB_YESNOCANCEL));
        // Each question is titled as the run's window, which it speaks for.
        for (const platform::MessageBoxRequest& box : boxes.Shown())
            EXPECT_EQ(box.caption, (std::string("water - ") + Texts().caption).c_str());
    }
}

// The engine ends while the Cancel question is up: the question goes, the
// run's end is taken at once, and nothing is cancelled.
TEST_F(RunwatchDialog, ACancelQuestionTheEnginesEndOvertakesGoesAndTheEndIsTaken)
{
    // Real boxes, as the user sees them.
    const platform::MessageBoxHandler scripted =
        platform::SetMessageBoxHandler([](const platform::MessageBoxRequest& r) {
            return platform::ui::ShowQtMessageBox(r.caption.GetString(), r.text.GetString(), r.type, r.withdrawn);
        });
    MdDataObjImpl object(&ScriptedEngine, [this] { ++ended; });
    std::atomic<bool> asked {false};
    std::chrono::steady_clock::time_point engineEnd;
    gScript = [&](const std::string&) {
        cb.setMaxStep(1000);
        cb.setCurrStep(10);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { object.Dialog().OnCommand(IDCANCEL, BN_CLICKED); },
            Qt::QueuedConnection);
        WaitUntil([&] { return asked.load(); }, 10);
        engineEnd = std::chrono::steady_clock::now();
    };
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget())
            asked = true;
    });
    look.start(50);
    // A box left up by the code before would hold the run for ever.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    bound.start(15000);
    EXPECT_EQ(Request(object, runs + "/water"), platform::S_OK);
    const auto answered = std::chrono::steady_clock::now();
    platform::SetMessageBoxHandler(scripted);
    ASSERT_TRUE(asked) << "the question came up";
    EXPECT_LT(answered - engineEnd, std::chrono::seconds(2)) << "the run's end waited for the question";
    EXPECT_EQ(cb.isCanceled(), velt::db::kRunGoesOn);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(RunwatchDialog, CancelAfterTheEndClosesWithoutAsking)
{
    MdDataObjImpl object(&ScriptedEngine, nullptr);
    bool closed = false;
    gScript = [&](const std::string&) {
        cb.setMaxStep(50);
        cb.setCurrStep(50);
        AsUser([&] {
            object.Dialog().Tick();
            object.Dialog().OnCommand(IDCANCEL, BN_CLICKED);
        });
        closed = object.Dialog().IsClosed();
    };
    EXPECT_EQ(Request(object, runs + "/water"), platform::S_OK);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(cb.isCanceled(), 0);
}

TEST_F(RunwatchDialog, BlocksReachOnlyViewersWhoseBoxIsOn)
{
    MdDataObjImpl object(&ScriptedEngine, nullptr);
    auto check = [&](UINT id, UINT state) {
        AsUser([&] {
            object.Dialog().CheckDlgButton(id, state);
            object.Dialog().OnCommand(id, BN_CLICKED);
        });
    };
    int displayedOff = -1, displayedOn = -1;
    platform::HRESULT answers[5] = {};
    // The engine's blocks come apart, each after the viewers took the one before.
    auto block = [&](int step, std::size_t readsAfter) {
        answers[step - 1] = cb.onDataChange(fake_engine::MakeBlock(step));
        EXPECT_TRUE(WaitUntil([&] { return live.Events("read").size() >= readsAfter; })) << "block " << step;
    };
    gScript = [&](const std::string&) {
        displayedOff = cb.isDisplayed();
        block(1, 0); // both off: freed, nothing made
        check(CRunProgressDlg::IDC_DISPLAY3D, BST_CHECKED);
        displayedOn = cb.isDisplayed();
        block(2, 1);
        block(3, 2);
        check(CRunProgressDlg::IDC_DISPLAY3D, BST_UNCHECKED);
        check(CRunProgressDlg::IDC_DISPLAYGRAPH, BST_CHECKED);
        block(4, 3); // releases the 3D viewer's object
        check(CRunProgressDlg::IDC_DISPLAY3D, BST_CHECKED);
        block(5, 5); // a new 3D object
        cb.onDataRemain();
    };
    ASSERT_EQ(Request(object, runs + "/water"), platform::S_OK);
    EXPECT_EQ(displayedOff, 0);
    EXPECT_EQ(displayedOn, 1);
    for (platform::HRESULT hr : answers)
        EXPECT_EQ(hr, platform::S_OK);

    // Both objects were released by ondataremain; every window is destroyed.
    ASSERT_TRUE(WaitUntil([&] { return live.Events("destroy").size() == 3; }))
        << live.Events("destroy").size() << " windows destroyed";
    // Block by block; each viewer takes a block at its own pace.
    auto r = live.Events("read");
    std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) {
        return std::tie(a.step, a.className) < std::tie(b.step, b.className);
    });
    std::vector<std::pair<std::string, int>> reads;
    for (const auto& e : r)
        reads.emplace_back(e.className, e.step);
    const std::vector<std::pair<std::string, int>> expected = {{"Atomscope.DataObjImpl", 2},
                                                               {"Atomscope.DataObjImpl", 3},
                                                               {"Gauge.DataObjImpl", 4},
                                                               {"Atomscope.DataObjImpl", 5},
                                                               {"Gauge.DataObjImpl", 5}};
    EXPECT_EQ(reads, expected);
    // The 3D viewer's first process ended with its object; block 5 went to a new one.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].pid, r[1].pid);
    EXPECT_NE(r[3].pid, r[0].pid);
    EXPECT_EQ(live.Events("create").size(), 3u); // on each window's first block only
    EXPECT_EQ(live.Events("name").size(), 3u) << "each window is told the run's name";
    EXPECT_EQ(live.Events("show").size(), 5u);
    const auto destroyed = live.Events("destroy");
    EXPECT_EQ(destroyed[0].className, "Atomscope.DataObjImpl"); // released at block 4
    EXPECT_EQ(destroyed[0].step, 3);
}

TEST_F(RunwatchDialog, ViewerThatCannotBeMadeGetsItsCodeBackAndTheBlockIsFreed)
{
    platform::UnregisterServerClass("Atomscope.DataObjImpl"); // and none lies beside this program
    MdDataObjImpl object(&ScriptedEngine, nullptr);
    platform::HRESULT hr = platform::S_OK;
    gScript = [&](const std::string&) {
        AsUser([&] {
            object.Dialog().CheckDlgButton(CRunProgressDlg::IDC_DISPLAY3D, BST_CHECKED);
            object.Dialog().OnCommand(CRunProgressDlg::IDC_DISPLAY3D, BN_CLICKED);
            object.Dialog().CheckDlgButton(CRunProgressDlg::IDC_DISPLAYGRAPH, BST_CHECKED);
            object.Dialog().OnCommand(CRunProgressDlg::IDC_DISPLAYGRAPH, BN_CLICKED);
        });
        hr = cb.onDataChange(fake_engine::MakeBlock(1));
    };
    ASSERT_EQ(Request(object, runs + "/water"), platform::S_OK);
    EXPECT_EQ(hr, platform::REGDB_E_CLASSNOTREG);
    EXPECT_TRUE(live.Events("read").empty()) << "the second viewer is not served for this block";
}

// Records when a widget is first painted.
class FirstPaint : public QObject {
public:
    std::atomic<long long> at {-1};
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && at < 0)
            at = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
                     .count();
        return QObject::eventFilter(watched, event);
    }
};

TEST_F(RunwatchDialog, ABoxPaintsAtOnceWhileAViewerTakesItsTimeOverEachBlock)
{
    // The 3D viewer takes a second and a half over every block.
    ::setenv("VELT_STUB_VIEWER_DELAY_MS", "1500", 1);
    MdDataObjImpl object(&ScriptedEngine, nullptr);
    FirstPaint paint;
    QMessageBox* box = nullptr;
    long long asked = -1;
    gScript = [&](const std::string&) {
        AsUser([&] {
            object.Dialog().CheckDlgButton(CRunProgressDlg::IDC_DISPLAY3D, BST_CHECKED);
            object.Dialog().OnCommand(CRunProgressDlg::IDC_DISPLAY3D, BN_CLICKED);
        });
        cb.onDataChange(fake_engine::MakeBlock(1)); // the viewer is started and busy from here
        asked = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
        // The user opens a box while the blocks go on.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                box = new QMessageBox(QMessageBox::Question, "", Texts().cancelQuestions->question,
                                      QMessageBox::Yes | QMessageBox::No);
                box->installEventFilter(&paint);
                box->show();
            },
            Qt::QueuedConnection);
        for (int step = 2; step <= 4; ++step)
            cb.onDataChange(fake_engine::MakeBlock(step));
        WaitUntil([&] { return !live.Events("read").empty() && live.Events("read").back().step == 4; });
        AsUser([&] { delete box; });
    };
    ASSERT_EQ(Request(object, runs + "/water"), platform::S_OK);
    ::unsetenv("VELT_STUB_VIEWER_DELAY_MS");
    ASSERT_GE(paint.at.load(), 0) << "the box was never painted";
    EXPECT_LT(paint.at - asked, 500) << "ms until the box was painted";
    // The blocks came faster than the viewer took them: the ones it had no
    // time for were skipped, the first and the newest reached it.
    ASSERT_TRUE(WaitUntil([&] { return !live.Events("read").empty() && live.Events("read").back().step == 4; }));
    const auto reads = live.Events("read");
    EXPECT_EQ(reads.front().step, 1);
    EXPECT_LT(reads.size(), 4u);
}

TEST_F(RunwatchDialog, AViewerThatStopsNeverHoldsTheRunAndTheDialogSaysItIsBehind)
{
    MdDataObjImpl object(&ScriptedEngine, nullptr);
    std::string statusRunning, statusBehind, statusAgain;
    double slowest = 0, total = 0;
    int viewer = -1;
    auto status = [&] {
        std::string text;
        AsUser([&] {
            object.Dialog().Tick();
            text = object.Dialog().GetDlgItemText(CRunProgressDlg::IDC_STATUS).GetString();
        });
        return text;
    };
    gScript = [&](const std::string&) {
        AsUser([&] {
            object.Dialog().CheckDlgButton(CRunProgressDlg::IDC_DISPLAY3D, BST_CHECKED);
            object.Dialog().OnCommand(CRunProgressDlg::IDC_DISPLAY3D, BN_CLICKED);
        });
        cb.onDataChange(fake_engine::MakeBlock(1));
        ASSERT_TRUE(WaitUntil([&] { return live.Events("read").size() == 1; }));
        statusRunning = status();
        // The viewer stops, as a hung or swapped-out one does.
        viewer = live.Events("read")[0].pid;
        ASSERT_EQ(::kill(viewer, SIGSTOP), 0);
        for (int step = 2; step <= 40; ++step) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(cb.onDataChange(fake_engine::MakeBlock(step)), platform::S_OK);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            slowest = std::max(slowest, took);
            total += took;
        }
        statusBehind = status();
        ASSERT_EQ(::kill(viewer, SIGCONT), 0);
        // Once the viewer has taken what it was given, the newest block reaches it.
        ASSERT_TRUE(WaitUntil([&] { return live.Events("read").back().step == 40; }));
        cb.onDataChange(fake_engine::MakeBlock(41));
        ASSERT_TRUE(WaitUntil([&] { return live.Events("read").back().step == 41; }));
        ASSERT_TRUE(WaitUntil([&] { return status() == Texts().status[0]; }));
        statusAgain = status();
        cb.onDataRemain();
    };
    ASSERT_EQ(Request(object, runs + "/water"), platform::S_OK);
    if (viewer > 0)
        ::kill(viewer, SIGCONT);
    // An answer waits up to 30 s for a viewer: the run waited for none.
    EXPECT_LT(total, 5.0) << "s in 39 hand-overs to a stopped viewer";
    EXPECT_LT(slowest, 1.0) << "s of the slowest hand-over";
    EXPECT_EQ(statusRunning, Texts().status[0]);
    EXPECT_EQ(statusBehind, Texts().liveBehind);
    EXPECT_EQ(statusAgain, Texts().status[0]);
    // Blocks 3 to 39 came while the viewer took none: it missed most of them.
    const auto reads = live.Events("read");
    EXPECT_LT(reads.size(), 10u);
    for (std::size_t i = 1; i < reads.size(); ++i)
        EXPECT_LT(reads[i - 1].step, reads[i].step) << "in order";
}

// Pictures of the progress dialog during a run and of the Cancel question,
// for a person to look at; skipped unless a picture folder is set.
TEST_F(RunwatchDialog, WalkThroughWithPictures)
{
    const char* dir = std::getenv("VELT_WALKTHROUGH_DIR");
    if (!dir || !*dir)
        GTEST_SKIP() << "VELT_WALKTHROUGH_DIR is not set";
    const std::string out(dir);
    MdDataObjImpl object(&ScriptedEngine, nullptr);
    gScript = [&](const std::string&) {
        cb.setMaxStep(4000);
        cb.setCurrStep(1000);
        QThread::sleep(2);
        AsUser([&] {
            object.Dialog().Tick();
            object.Dialog().GetWidget()->grab().save(QString::fromStdString(out + "/runwatch-01-progress.png"));
            QMessageBox box(QMessageBox::Question, "", Texts().cancelQuestions->question, QMessageBox::Yes | QMessageBox::No,
                            object.Dialog().GetWidget());
            box.show();
            QCoreApplication::processEvents();
            box.grab().save(QString::fromStdString(out + "/runwatch-02-cancel-question.png"));
            if (QScreen* screen = QGuiApplication::primaryScreen())
                screen->grabWindow(0).save(QString::fromStdString(out + "/runwatch-03-screen.png"));
        });
    };
    ASSERT_EQ(Request(object, runs + "/water"), platform::S_OK);
}

// The live data object itself, with a window that records what it is asked.
class RecordingWindow : public velt::live::ILiveWindow {
public:
    explicit RecordingWindow(std::vector<std::string>& log) : m_log(log) { }
    ~RecordingWindow() override { m_log.push_back("destroy"); }
    void Read(std::span<const std::uint8_t>, const velt::db::LiveLayout& l) override
    {
        m_log.push_back("read " + std::to_string(l.atoms));
    }
    void Build() override { m_log.push_back("build"); }
    bool IsCreated() const override { return m_created; }
    void Create() override
    {
        m_created = true;
        m_log.push_back("create");
    }
    void Show() override { m_log.push_back("show"); }
    void NameRun(const std::string& run) override { m_log.push_back("name " + run); }

private:
    std::vector<std::string>& m_log;
    bool m_created = false;
};

TEST(CDataObjImpl, TakesReadableBlocksAndTheRunsNameInMemoryOnly)
{
    std::vector<std::string> log;
    {
        velt::live::CDataObjImpl object(std::make_unique<RecordingWindow>(log));
        const auto text = [](const std::string& s) {
            return std::vector<std::uint8_t>(s.begin(), s.end());
        };
        EXPECT_EQ(object.SetData("VeltRunName", platform::Medium::File, text("melt")), platform::DV_E_FORMATETC);
        EXPECT_EQ(object.SetData("VeltRunName", platform::Medium::Memory, text("melt\nrun")), platform::DV_E_FORMATETC);
        EXPECT_EQ(object.SetData("VeltRunName", platform::Medium::Memory, text(std::string(1025, 'm'))),
                  platform::DV_E_FORMATETC);
        EXPECT_TRUE(log.empty()) << "a refused name leaves the window untouched";
        EXPECT_EQ(object.SetData("VeltRunName", platform::Medium::Memory, text("melt")), platform::S_OK);
        HGLOBAL block = fake_engine::MakeBlock(5);
        const auto* data = static_cast<const std::uint8_t*>(GlobalLock(block));
        const std::span<const std::uint8_t> bytes(data, GlobalSize(block));
        std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 1);
        EXPECT_EQ(object.SetData("3DKesOutData", platform::Medium::File, bytes), platform::DV_E_FORMATETC);
        EXPECT_EQ(object.SetData("3DKesZepData2", platform::Medium::Memory, bytes), platform::DV_E_FORMATETC);
        EXPECT_EQ(object.SetData("3DKesOutData", platform::Medium::Memory, cut), platform::DV_E_FORMATETC);
        EXPECT_EQ(log, std::vector<std::string> {"name melt"}) << "a refused block leaves the window untouched";
        EXPECT_EQ(object.SetData("3DKesOutData", platform::Medium::Memory, bytes), platform::S_OK);
        EXPECT_EQ(object.SetData("3DKesOutData", platform::Medium::Memory, bytes), platform::S_OK);
        EXPECT_EQ(object.DUnadvise(), platform::OLE_E_NOCONNECTION);
        EXPECT_EQ(object.GetData(), platform::E_NOTIMPL);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    const std::vector<std::string> expected = {"name melt", "read 6", "build", "create", "show",
                                               "read 6",    "build",  "show",  "destroy"};
    EXPECT_EQ(log, expected);
}

} // namespace
