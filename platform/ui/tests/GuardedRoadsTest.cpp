// Every road by which an action enters a program runs as a command of the
// user's: a handler that throws on it is said in a box, and the program
// goes on. Each road is walked in a child process with a running event
// loop, where a fault that escaped would end the program with its own code.
#include "platform/Document.h"
#include "platform/EndingSteps.h"
#include "platform/ui/Application.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/EndingSignals.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MimeData.h"
#include "platform/ui/Wnd.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMainWindow>
#include <QtGlobal>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

using namespace platform::ui;

namespace {

// A window whose handlers throw, each when told.
class FaultyWnd : public CWnd {
public:
    bool failPaint = false, failClick = false;
    void OnTimer(UINT_PTR) override { throw std::runtime_error("the tick's data is gone"); }
    void OnPaint() override
    {
        if (failPaint)
            throw std::runtime_error("the frame cannot be read");
        CWnd::OnPaint();
    }
    void OnLButtonDown(UINT flags, CPoint point) override
    {
        if (failClick)
            throw std::runtime_error("the click found no atom");
        CWnd::OnLButtonDown(flags, point);
    }
};

class FaultyFrame : public CFrameWnd {
public:
    void OnDropFiles(const std::vector<CString>&) override { throw std::bad_alloc(); }
};

class FaultyTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd*, const platform::DataPackage&, DWORD, CPoint) override { return DROPEFFECT_COPY; }
    BOOL OnDrop(CWnd*, const platform::DataPackage&, DROPEFFECT, CPoint) override
    {
        throw std::runtime_error("the dropped structure is broken");
    }
};

// What one road needs alive while the loop runs.
struct Scene {
    std::unique_ptr<QWidget> widget;
    FaultyWnd wnd;
    FaultyFrame frame;
    FaultyTarget target;
    std::unique_ptr<QMimeData> mime;
};

struct Road {
    const char* name;
    const char* said; // what the one box says
    std::function<void(Scene&)> enter;
};

void ShowFaultyWindow(Scene& s)
{
    s.widget = std::make_unique<QWidget>();
    s.widget->resize(100, 100);
    s.wnd.Attach(s.widget.get());
    s.widget->show();
}

const Road kRoads[] = {
    {"a posted command", "the state is broken",
     [](Scene&) { PostCommand(nullptr, [] { throw std::runtime_error("the state is broken"); }); }},
    {"a timer, at every tick", "the tick's data is gone",
     [](Scene& s) {
         ShowFaultyWindow(s);
         s.wnd.SetTimer(7, 20);
     }},
    {"a paint, at every repaint", "the frame cannot be read",
     [](Scene& s) {
         ShowFaultyWindow(s);
         s.wnd.failPaint = true;
         for (int i = 1; i <= 4; ++i)
             QTimer::singleShot(100 * i, s.widget.get(), [w = s.widget.get()] { w->repaint(); });
     }},
    {"a click", "the click found no atom",
     [](Scene& s) {
         ShowFaultyWindow(s);
         s.wnd.failClick = true;
         QCoreApplication::postEvent(s.widget.get(),
                                     new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
     }},
    {"files dropped on a frame", "there is not enough memory for it",
     [](Scene& s) {
         ASSERT_TRUE(s.frame.Create("Frame", 0, 0));
         s.frame.DragAcceptFiles();
         s.frame.ShowWindow(SW_SHOW);
         s.mime = std::make_unique<QMimeData>();
         s.mime->setUrls({QUrl::fromLocalFile("/tmp/huge.zep")});
         QCoreApplication::postEvent(
             s.frame.GetMainWindow(),
             new QDragEnterEvent(QPoint(5, 5), Qt::CopyAction, s.mime.get(), Qt::LeftButton, Qt::NoModifier));
         QCoreApplication::postEvent(
             s.frame.GetMainWindow(),
             new QDropEvent(QPointF(5, 5), Qt::CopyAction, s.mime.get(), Qt::LeftButton, Qt::NoModifier));
     }},
    {"data dropped on a window's target", "the dropped structure is broken",
     [](Scene& s) {
         ShowFaultyWindow(s);
         ASSERT_TRUE(s.target.Register(&s.wnd));
         s.mime.reset(MimeDataFromPackage([] {
             platform::DataPackage p;
             p.SetData(CF_TEXT, platform::ClipboardBytesFromText("atoms"));
             return p;
         }()));
         QCoreApplication::postEvent(
             s.widget.get(),
             new QDragEnterEvent(QPoint(5, 5), Qt::CopyAction, s.mime.get(), Qt::LeftButton, Qt::NoModifier));
         QCoreApplication::postEvent(
             s.widget.get(),
             new QDropEvent(QPointF(5, 5), Qt::CopyAction, s.mime.get(), Qt::LeftButton, Qt::NoModifier));
     }},
};

// In the child: the road's fault, the loop for a second, and the exit code
// the loop ended with (0 when it went on); 1 when the box was not said once.
[[noreturn]] void WalkRoad(const Road& road)
{
    EnsureApplication();
    testing_support::ScriptedMessageBoxes boxes;
    testing_support::ExpectedCaughtFailures expected;
    Scene scene;
    road.enter(scene);
    QTimer::singleShot(1000, [] { QCoreApplication::exit(0); });
    const int code = Application::Instance()->Run();
    if (code != 0)
        std::_Exit(code);
    const std::string said = std::string("The command could not be completed: ") + road.said + ".";
    const bool once = boxes.Shown().size() == 1 && boxes.Shown()[0].text.str().find(said) == 0;
    if (!once) {
        for (const auto& b : boxes.Shown())
            std::fprintf(stderr, "box: %s\n", b.text.GetString());
    }
    std::_Exit(once ? 0 : 1);
}

} // namespace

TEST(GuardedRoadsDeathTest, AFaultOnEveryRoadIsSaidOnceAndTheProgramGoesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Road& road : kRoads)
        EXPECT_EXIT(WalkRoad(road), ::testing::ExitedWithCode(0), "") << road.name;
}

// A death test's child runs its test again from the start: it works in the
// folders of the parent (home, configuration), which the environment hands
// down, rather than in new ones of its own.
class ParentFolders {
public:
    ParentFolders()
    {
        if (const char* root = std::getenv(kVariable)) {
            m_root = root;
            return;
        }
        m_env = std::make_unique<testing_support::TempEnvironment>();
        m_root = m_env->Root();
        ::setenv(kVariable, m_root.c_str(), 1);
    }
    ~ParentFolders()
    {
        if (m_env)
            ::unsetenv(kVariable);
    }
    std::string Path(const std::string& name) const { return m_root + "/" + name; }

private:
    static constexpr const char* kVariable = "VELT_ROADS_TEST_ROOT";
    std::unique_ptr<testing_support::TempEnvironment> m_env;
    std::string m_root;
};

// The test hook forces a fault into a road inside its guard, or past every
// guard; without the variable it does nothing.
TEST(GuardedRoadsDeathTest, TheTestHookForcesAFaultIntoARoadOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ParentFolders folders;
    const std::string file = folders.Path("fault");
    if (!std::getenv("VELT_TEST_FAULT")) {
        EXPECT_NO_THROW(ForceTestFault("posted"));
        std::ofstream(file) << "posted\n";
        ::setenv("VELT_TEST_FAULT", file.c_str(), 1);
        EXPECT_NO_THROW(ForceTestFault("timer")) << "another road";
        EXPECT_NO_THROW(ForceTestFault("posted", true)) << "inside the guard, not past it";
        EXPECT_THROW(ForceTestFault("posted"), std::runtime_error);
        EXPECT_FALSE(std::filesystem::exists(file)) << "once";
        EXPECT_NO_THROW(ForceTestFault("posted"));
        std::ofstream(file) << "posted escape\n";
    }
    EXPECT_EXIT(
        {
            EnsureApplication();
            testing_support::ExpectedCaughtFailures expected;
            PostCommand(nullptr, [] {});
            QTimer::singleShot(1000, [] { QCoreApplication::exit(0); });
            std::_Exit(Application::Instance()->Run());
        },
        ::testing::ExitedWithCode(kUncaughtFailureExitCode), "a fault forced by a test in the road \"posted\"");
    ::unsetenv("VELT_TEST_FAULT");
}

namespace {

class RoadView : public CDocumentView {
public:
    void OnUpdate(CDocumentView*, std::intptr_t, void*) override { }
};

// A document with unsaved work that keeps it in a file of its own.
class UnsavedDocument : public CDocument {
public:
    explicit UnsavedDocument(std::string copy) : m_copy(std::move(copy))
    {
        SetPathName("/data/argon.zep");
        SetModifiedFlag(TRUE);
        AddView(&m_view);
    }
    ~UnsavedDocument() override { RemoveView(&m_view); }
    BOOL WriteRecoveryCopy(CString& copyPath, CString&) override
    {
        std::ofstream(m_copy) << "the user's work";
        copyPath = m_copy.c_str();
        return TRUE;
    }

private:
    std::string m_copy;
    RoadView m_view;
};

// An ending step that writes the program's name into path.
platform::EndingStep::Step StepWriting(const std::string& path)
{
    return [path](const std::string& program) { std::ofstream(path) << program; };
}

class EscapingReceiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("the state is broken");
        return QObject::event(e);
    }
};

} // namespace

// A fault that escaped every guard still ends the program, but only after
// the unsaved work went to a recovery copy: the box names it, and the next
// start finds it on the program's record.
TEST(GuardedRoadsDeathTest, AProgramEndedByAnEscapedFaultKeepsTheUnsavedWork)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ParentFolders folders;
    const std::string copy = folders.Path("argon_recovered.zep");
    const std::string stepped = folders.Path("fault-step");
    EXPECT_EXIT(
        {
            EnsureApplication();
            testing_support::ExpectedCaughtFailures expected;
            UnsavedDocument work(copy);
            const platform::EndingStep step(StepWriting(stepped));
            EscapingReceiver receiver;
            QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
            QTimer::singleShot(3000, [] { QCoreApplication::exit(0); });
            std::_Exit(Application::Instance()->Run());
        },
        ::testing::ExitedWithCode(kUncaughtFailureExitCode),
        "ends: the state is broken.\nThe unsaved changes of argon.zep were kept in .*argon_recovered.zep; the next "
        "start offers them.");
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(copy), "the user's work");
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(stepped), EnsureApplication()->GetName())
        << "the program's ending steps ran";
    const std::vector<platform::RecoveryCopy> kept = platform::KeptRecoveryCopies(EnsureApplication()->GetName());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].copy, copy.c_str());
    EXPECT_EQ(kept[0].original, "/data/argon.zep");
}

// The ends that come as signals (a shutdown's SIGTERM, a closed terminal's
// SIGHUP) keep the unsaved work first, from the event loop, and then end the
// program as the signal does; the next start finds the copy on the record.
TEST(GuardedRoadsDeathTest, AnEndingSignalKeepsTheUnsavedWorkFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ParentFolders folders;
    const struct {
        int signal;
        const char* name;
    } ends[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& end : ends) {
        const std::string copy = folders.Path(std::string("argon_") + end.name + "_recovered.zep");
        const std::string stepped = folders.Path(std::string(end.name) + "-step");
        EXPECT_EXIT(
            {
                EnsureApplication();
                UnsavedDocument work(copy);
                const platform::EndingStep step(StepWriting(stepped));
                QTimer::singleShot(0, [&] { ::kill(::getpid(), end.signal); });
                QTimer::singleShot(5000, [] { QCoreApplication::exit(0); });
                std::_Exit(Application::Instance()->Run());
            },
            ::testing::KilledBySignal(end.signal),
            std::string("asked to by signal ") + end.name +
                ".*\nThe unsaved changes of argon.zep were kept in .*; the next start offers them.")
            << end.name;
        EXPECT_EQ(testing_support::TempEnvironment::ReadFile(copy), "the user's work") << end.name;
        EXPECT_TRUE(std::filesystem::exists(stepped)) << end.name << ": the program's ending steps ran";
        bool recorded = false;
        for (const platform::RecoveryCopy& kept : platform::KeptRecoveryCopies(EnsureApplication()->GetName()))
            recorded = recorded || kept.copy == copy.c_str();
        EXPECT_TRUE(recorded) << end.name;
    }
}

// The display's end (an X server that ended or crashed, a remote session
// that closed) is an end like a shutdown's: Qt's words of it, met on the
// user-interface thread or on another, keep the unsaved work and run the
// ending steps before the program ends with Qt's code; the next start finds
// the copy on the record.
TEST(GuardedRoadsDeathTest, TheDisplaysEndKeepsTheUnsavedWorkFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ParentFolders folders;
    for (const bool otherThread : {false, true}) {
        const std::string where = otherThread ? "another thread" : "the user-interface thread";
        const std::string copy = folders.Path(std::string("display") + (otherThread ? "2" : "1") + "_recovered.zep");
        const std::string stepped = folders.Path(std::string("display-step") + (otherThread ? "2" : "1"));
        EXPECT_EXIT(
            {
                EnsureApplication();
                UnsavedDocument work(copy);
                const platform::EndingStep step(StepWriting(stepped));
                QTimer::singleShot(0, [otherThread] {
                    const auto broke = [] { qWarning("The X11 connection broke (error 1). Did the X11 server die?"); };
                    if (otherThread)
                        std::thread(broke).detach();
                    else
                        broke();
                });
                QTimer::singleShot(5000, [] { QCoreApplication::exit(0); });
                std::_Exit(Application::Instance()->Run());
            },
            ::testing::ExitedWithCode(1),
            "The X11 connection broke.*its display closed.*\nThe unsaved changes of argon.zep were kept in "
            ".*; the next start offers them.")
            << where;
        EXPECT_EQ(testing_support::TempEnvironment::ReadFile(copy), "the user's work") << where;
        EXPECT_TRUE(std::filesystem::exists(stepped)) << where << ": the program's ending steps ran";
        bool recorded = false;
        for (const platform::RecoveryCopy& kept : platform::KeptRecoveryCopies(EnsureApplication()->GetName()))
            recorded = recorded || kept.copy == copy.c_str();
        EXPECT_TRUE(recorded) << where;
    }
}

// A loop that does not come round to keep the work, or a second signal,
// still ends the program: at once, without the copy.
TEST(GuardedRoadsDeathTest, AStuckLoopOrASecondSignalStillEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ParentFolders folders;
    for (const int sent : {1, 2}) {
        const std::string copy = folders.Path("stuck" + std::to_string(sent) + "_recovered.zep");
        EXPECT_EXIT(
            {
                EnsureApplication();
                EndingSignals::SetGraceSeconds(sent == 1 ? 1 : 60);
                UnsavedDocument work(copy);
                QTimer::singleShot(0, [sent] {
                    for (int i = 0; i < sent; ++i)
                        ::kill(::getpid(), SIGTERM);
                    std::this_thread::sleep_for(std::chrono::seconds(30)); // the loop is stuck
                });
                std::_Exit(Application::Instance()->Run());
            },
            ::testing::ExitedWithCode(128 + SIGTERM), "")
            << sent << " signal(s)";
        EXPECT_FALSE(std::filesystem::exists(copy));
    }
}

// Until an ending signal comes, the alarm is left to the program and its
// libraries (a fuzzer checks its time by it): the application does not
// take it over, so an alarm of theirs does not end the program.
TEST(GuardedRoads, TheAlarmIsLeftAloneUntilAnEndingSignalComes)
{
    EnsureApplication();
    struct sigaction now {};
    ASSERT_EQ(::sigaction(SIGALRM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A failure that nothing on the user-interface thread catches (a start-up
// that throws before the event loop runs, or through a function that may
// not throw) ends the program as a fault past every guard does: the work is
// kept and a box says why, where it would abort without a word.
TEST(GuardedRoadsDeathTest, AFailureNothingCatchesEndsWithABoxNotAnAbort)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ParentFolders folders;
    const std::string copy = folders.Path("start_recovered.zep");
    EXPECT_EXIT(
        {
            EnsureApplication();
            testing_support::ExpectedCaughtFailures expected;
            UnsavedDocument work(copy);
            void (*start)() = [] { throw std::bad_alloc(); };
            const auto mayNotThrow = [start]() noexcept { start(); };
            mayNotThrow();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(kUncaughtFailureExitCode),
        "ends: there is not enough memory for it.\nThe unsaved changes of argon.zep were kept in");
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(copy), "the user's work");
}
