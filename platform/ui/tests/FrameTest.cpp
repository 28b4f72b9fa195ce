#include "platform/File.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandRegistry.h"
#include "platform/ui/Frame.h"
#include "platform/ui/TopLevel.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>

namespace {

class TestFrame : public CFrameWnd {
public:
    std::vector<UINT> commands;
    bool canSave = false;
    int ticks = 0;
    BOOL OnCommand(UINT id, UINT) override
    {
        commands.push_back(id);
        return TRUE;
    }
    void OnUpdateCommand(CCmdUI* ui) override
    {
        if (ui->m_nID == 2)
            ui->Enable(canSave);
        if (ui->m_nID == 3)
            ui->SetCheck(1);
    }
    void OnTimer(UINT_PTR id) override
    {
        if (++ticks == 3)
            KillTimer(id);
    }
};

// A frame whose command 1 fails as told.
class FailingFrame : public TestFrame {
public:
    std::function<void()> fail;
    BOOL OnCommand(UINT id, UINT code) override
    {
        if (id == 1 && fail)
            fail();
        return TestFrame::OnCommand(id, code);
    }
};

} // namespace

TEST(FrameTest, MenuFromResourcesSendsCommandsAndUpdatesState)
{
    platform::ui::EnsureApplication();
    auto res = std::make_shared<platform::ResourceFile>();
    ASSERT_TRUE(res->Parse("MENU 1\n POPUP \"&File\"\n  MENUITEM \"&Open\" 1\n  MENUITEM \"&Save\" 2\n"
                           "  SEPARATOR\n  MENUITEM \"&Grid\" 3\n END\nEND\n"));
    TestFrame frame;
    ASSERT_TRUE(frame.Create("Frame", 1, 0, res));
    QMenuBar* bar = frame.GetMainWindow()->menuBar();
    ASSERT_EQ(1, bar->actions().size());
    frame.UpdateCommands();
    EXPECT_TRUE(frame.IsCommandEnabled(1));
    EXPECT_FALSE(frame.IsCommandEnabled(2));
    EXPECT_TRUE(frame.IsCommandChecked(3));
    frame.canSave = true;
    frame.UpdateCommands();
    EXPECT_TRUE(frame.IsCommandEnabled(2));

    QMenu* file = bar->actions().front()->menu();
    file->actions().at(1)->trigger();
    ASSERT_EQ(1u, frame.commands.size());
    EXPECT_EQ(2u, frame.commands.front());
}

TEST(FrameTest, TimersCallOnTimerUntilKilled)
{
    platform::ui::EnsureApplication();
    TestFrame frame;
    ASSERT_TRUE(frame.Create("Frame"));
    frame.SetTimer(5, 1);
    // Wait until the timer was killed (or five seconds passed), then give a
    // killed timer time to show itself by ticking again.
    platform::ui::NestedLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if (frame.ticks >= 3 || clock.elapsed() > 5000)
            loop.Exit();
    });
    poll.start(2);
    loop.Exec();
    poll.stop();
    platform::ui::NestedLoop settle;
    QTimer::singleShot(30, [&]() { settle.Exit(); });
    settle.Exec();
    EXPECT_EQ(3, frame.ticks);
}

TEST(FrameTest, ACommandThatThrowsIsReportedAndTheProgramGoesOn)
{
    // A menu command that throws ends in a box naming the cause, and the
    // frame goes on taking commands. (An event's handler that throws past
    // the guards ends the program: ApplicationDeathTest.)
    platform::ui::EnsureApplication();
    auto res = std::make_shared<platform::ResourceFile>();
    ASSERT_TRUE(res->Parse("MENU 1\n POPUP \"&Tools\"\n  MENUITEM \"&Apply Rules\" 1\n  MENUITEM \"&Other\" 2\n END\nEND\n"));
    struct Case {
        const char* what;
        std::function<void()> fail;
        const char* said;
    };
    const Case cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "not enough memory"},
        {"a reader's own error", [] { throw std::runtime_error("lib.dat claims 2147483647 parameters"); },
         "lib.dat claims 2147483647 parameters"},
        {"a file that cannot be written", [] { throw CFileException::FromErrno(ENOSPC, "/data/melt.sim"); },
         "/data/melt.sim: "},
        {"anything else", [] { throw 42; }, "an unexpected error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FailingFrame frame;
        ASSERT_TRUE(frame.Create("Frame", 1, 0, res));
        frame.ShowWindow(SW_SHOW);
        frame.fail = c.fail;
        QAction* apply = nullptr;
        for (QAction* a : frame.GetMainWindow()->menuBar()->actions().front()->menu()->actions())
            if (a->data().toUInt() == 1)
                apply = a;
        ASSERT_NE(apply, nullptr);
        testing_support::ScriptedMessageBoxes boxes;
        {
            testing_support::ExpectedCaughtFailures expected;
            apply->trigger();
            platform::ui::PumpMessages();
            EXPECT_EQ(expected.Causes().size(), 1u);
        }
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_NE(boxes.Shown()[0].text.Find(c.said), -1) << boxes.Shown()[0].text.GetString();
        EXPECT_NE(boxes.Shown()[0].text.Find("the open documents stay open"), -1) << boxes.Shown()[0].text.GetString();
        frame.fail = nullptr;
        apply->trigger();
        EXPECT_EQ(frame.commands, std::vector<UINT> {1}) << "the frame still takes commands";
        EXPECT_TRUE(frame.GetMainWindow()->isVisible());
    }
}

TEST(FrameTest, TheProgramEndsWhenItsLastFrameIsClosed)
{
    platform::ui::Application* app = platform::ui::EnsureApplication();
    TestFrame first, last;
    ASSERT_TRUE(first.Create("First"));
    ASSERT_TRUE(last.Create("Last"));
    first.ShowWindow(SW_SHOW);
    last.ShowWindow(SW_SHOW);
    // A hidden modeless dialog, as the viewers keep, does not keep the program.
    QWidget hiddenDialog;
    hiddenDialog.setWindowFlag(Qt::Dialog);
    bool ranOnAfterTheFirst = false;
    QTimer closeFirst, closeLast, giveUp;
    closeFirst.setSingleShot(true);
    closeLast.setSingleShot(true);
    giveUp.setSingleShot(true);
    // Closed as the title bar's box closes them.
    QObject::connect(&closeFirst, &QTimer::timeout, [&] { first.GetMainWindow()->close(); });
    QObject::connect(&closeLast, &QTimer::timeout, [&] {
        ranOnAfterTheFirst = true;
        last.GetMainWindow()->close();
    });
    QObject::connect(&giveUp, &QTimer::timeout, [&] { app->Quit(99); });
    closeFirst.start(0);
    closeLast.start(50);
    giveUp.start(5000);
    EXPECT_EQ(0, app->Run()) << "the event loop went on after the last frame closed";
    EXPECT_TRUE(ranOnAfterTheFirst) << "the program ended with a frame still open";
    EXPECT_FALSE(platform::ui::MainLoopRunning());
}

TEST(FrameTest, WindowsOpenInTheirCornerWhollyOnTheScreen)
{
    using platform::ui::ScreenPlace;
    platform::ui::EnsureApplication();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // A window opened at (10, 10) on a desktop with a window manager has its
    // title bar above the screen's top: room is left for it.
    constexpr int kTitleBar = 20;
    const struct {
        ScreenPlace place;
        bool right, bottom;
    } cases[] = {{ScreenPlace::TopLeft, false, false},
                 {ScreenPlace::TopRight, true, false},
                 {ScreenPlace::BottomRight, true, true},
                 {ScreenPlace::BottomLeft, false, true}};
    for (const auto& c : cases) {
        QWidget w;
        w.setGeometry(10, 10, 300, 200);
        platform::ui::PlaceOnScreen(&w, c.place);
        w.show();
        const QRect at = w.geometry();
        EXPECT_TRUE(free.contains(at)) << int(c.place);
        EXPECT_GE(at.top(), free.top() + kTitleBar) << int(c.place);
        EXPECT_EQ(c.right, at.center().x() > free.center().x()) << int(c.place);
        EXPECT_EQ(c.bottom, at.center().y() > free.center().y()) << int(c.place);
        EXPECT_EQ(QSize(300, 200), at.size());
    }
    // A window taller than the screen is made to fit, its last rows shown.
    QWidget tall;
    tall.resize(300, free.height() + 200);
    platform::ui::PlaceOnScreen(&tall, ScreenPlace::TopLeft);
    EXPECT_TRUE(free.contains(tall.geometry()));
    EXPECT_GE(tall.geometry().top(), free.top() + kTitleBar);
}

// The two live windows of a run share the right edge: each stays wholly on
// the free area, frame included, neither covers the other, and a second run's
// 3D window moves inwards rather than onto the graphs. At 1024 x 768 the
// corners alone overlapped them by 170 px and pushed the lower one off.
TEST(FrameTest, TheLiveWindowsShareTheRightEdgeOfSmallScreens)
{
    using platform::ui::PlaceInArea;
    using platform::ui::ScreenPlace;
    const QSize view(424, 446), graphs(424, 466); // their template sizes with menu bars
    const struct {
        QRect free;
        QMargins frame;
    } cases[] = {
        {{0, 0, 1024, 768}, {4, 30, 4, 4}},  {{0, 0, 1024, 768}, {1, 22, 1, 1}},
        {{0, 24, 1024, 720}, {4, 30, 4, 4}}, {{0, 0, 800, 600}, {4, 30, 4, 4}},
        {{0, 0, 1920, 1080}, {4, 30, 4, 4}},
    };
    for (const auto& c : cases) {
        const auto outer = [&c](const QRect& client) { return client.marginsAdded(c.frame); };
        const QRect upper = outer(PlaceInArea(c.free, c.frame, view, ScreenPlace::RightUpperHalf));
        const QRect lower = outer(PlaceInArea(c.free, c.frame, graphs, ScreenPlace::RightLowerHalf));
        const QRect second = outer(PlaceInArea(c.free, c.frame, view, ScreenPlace::RightUpperHalf, 1));
        for (const QRect& r : {upper, lower, second})
            EXPECT_TRUE(c.free.contains(r)) << c.free.height() << " " << r.top() << ".." << r.bottom();
        EXPECT_FALSE(upper.intersects(lower)) << c.free.height();
        // A screen narrower than two views has no room for the second beside.
        if (c.free.width() >= 2 * upper.width()) {
            EXPECT_FALSE(second.intersects(lower)) << c.free.height();
            EXPECT_FALSE(second.intersects(upper)) << c.free.height();
        }
        EXPECT_EQ(upper.right(), c.free.right());
        EXPECT_EQ(lower.bottom(), c.free.bottom());
        // A screen with room keeps the windows' own sizes.
        if (c.free.height() >= 2 * (graphs.height() + c.frame.top() + c.frame.bottom())) {
            EXPECT_EQ(lower.size(), graphs.grownBy(c.frame));
        }
    }
}

TEST(CommandRegistry, RunsHandlersByIdAndReportsMissingOnes)
{
    platform::ui::CommandRegistry r;
    int runs = 0;
    r.Add(
        42, [&] { ++runs; }, [](CCmdUI& ui) { ui.SetCheck(1); });
    EXPECT_TRUE(r.Execute(42));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(r.Execute(43));
    CCmdUI ui;
    EXPECT_TRUE(r.Update(42, ui));
    EXPECT_TRUE(ui.checked);
    r.Add(42, [&] { runs += 10; });
    EXPECT_TRUE(r.Execute(42));
    EXPECT_EQ(runs, 11);
    EXPECT_FALSE(r.Update(42, ui));
    r.Remove(42);
    EXPECT_FALSE(r.Has(42));
}
