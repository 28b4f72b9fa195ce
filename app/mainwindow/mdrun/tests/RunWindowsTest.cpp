// Which window is in front and has the keyboard when a run starts and ends,
// as a user sees it: the real viewer and run-progress program under a
// window manager on an X server of the test's own, driven by keys.
#include "MdRunFixture.h"
#include "VeltMdRun/CMdStatusDlg.h"
#include "VeltMdRun/MdRunRequest.h"
#include "VeltMdRun/MdRunRoad.h"

#include "platform/LocalServer.h"
#include "platform/ui/Frame.h"
#include "platform/ui/GlHost.h"
#include "platform/ui/TopLevel.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QRect>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <GL/gl.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

using namespace velt::mainwin;
using mdrun_test::ModalScript;
using velt::doc::CZepDoc;
namespace fs = std::filesystem;

pid_t Spawn(const std::vector<std::string>& words, int stdoutFd = -1)
{
    std::vector<std::string> store = words;
    std::vector<char*> argv;
    for (auto& w : store)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// An X server with a window manager, of this test program's own: the
// windows of other tests on the shared display would take the focus.
class DesktopOfOurOwn {
public:
    DesktopOfOurOwn()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                          "tcp", "-noreset"});
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (m_server > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            return;
        name = ":" + number;
        ::setenv("DISPLAY", name.c_str(), 1);
        display = XOpenDisplay(name.c_str());
        m_manager = Spawn({"openbox", "--sm-disable"});
        // Both end once this program has ended: ended earlier, the server
        // would break the connection the program's windows still hold.
        Spawn({"sh", "-c",
               "while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null; do sleep 0.2; done; kill " +
                   std::to_string(m_manager) + " " + std::to_string(m_server)});
        for (int i = 0; i < 200 && !Managed(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    bool Managed() const { return display && !RootWindows("_NET_SUPPORTING_WM_CHECK").empty(); }

    std::vector<unsigned long> RootWindows(const char* property) const
    {
        std::vector<unsigned long> out;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, property, False), 0, 4096,
                               False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data && format == 32)
            for (unsigned long i = 0; i < count; ++i)
                out.push_back(reinterpret_cast<unsigned long*>(data)[i]);
        if (data)
            XFree(data);
        return out;
    }
    unsigned long Active() const
    {
        const auto w = RootWindows("_NET_ACTIVE_WINDOW");
        return w.empty() ? 0 : w[0];
    }
    std::string Title(unsigned long window) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                               XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                               &data) == Success &&
            data)
            title.assign(reinterpret_cast<char*>(data), count);
        if (data)
            XFree(data);
        return title;
    }
    // The managed window whose title ends with tail, 0 while none; and its
    // place from the bottom of the stacking order.
    unsigned long Window(const std::string& tail, int* place = nullptr) const
    {
        const auto stack = RootWindows("_NET_CLIENT_LIST_STACKING");
        for (std::size_t i = 0; i < stack.size(); ++i) {
            const std::string t = Title(stack[i]);
            if (t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0) {
                if (place)
                    *place = int(i);
                return stack[i];
            }
        }
        return 0;
    }
    // Every managed window whose title ends with tail, bottom first.
    std::vector<unsigned long> Windows(const std::string& tail) const
    {
        std::vector<unsigned long> found;
        for (unsigned long w : RootWindows("_NET_CLIENT_LIST_STACKING")) {
            const std::string t = Title(w);
            if (t.size() >= tail.size() && t.compare(t.size() - tail.size(), tail.size(), tail) == 0)
                found.push_back(w);
        }
        return found;
    }
    int Pid(unsigned long window) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        int pid = -1;
        if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            data && count == 1)
            pid = int(reinterpret_cast<unsigned long*>(data)[0]);
        if (data)
            XFree(data);
        return pid;
    }
    // Whether the window manager shows the window (not minimised away),
    // covered or not.
    bool Viewable(unsigned long window) const
    {
        XWindowAttributes a {};
        return XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable;
    }
    int Place(unsigned long window) const
    {
        const auto stack = RootWindows("_NET_CLIENT_LIST_STACKING");
        for (std::size_t i = 0; i < stack.size(); ++i)
            if (stack[i] == window)
                return int(i);
        return -1;
    }
    // The colour on the screen at a place in a window, as 0xRRGGBB.
    unsigned long Pixel(unsigned long window, int x, int y) const
    {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return ~0ul;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
        XDestroyImage(image);
        return pixel;
    }
    // The rectangle of a managed window on the screen, its client area or,
    // with its frame, what it covers.
    QRect Rect(unsigned long window, bool withFrame) const
    {
        XWindowAttributes a {};
        ::Window child = 0;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(display, window, &a) ||
            !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            return {};
        QRect r(x, y, a.width, a.height);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (withFrame &&
            XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            data && count == 4) {
            const auto* e = reinterpret_cast<unsigned long*>(data); // left, right, top, bottom
            r.adjust(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
        }
        if (data)
            XFree(data);
        return r;
    }
    // Whether a part of the window's client area shows: a point of it, on a
    // grid, that no window above it covers.
    bool PartlyInSight(unsigned long window) const
    {
        XWindowAttributes a {};
        if (Place(window) < 0 || !XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable)
            return false;
        const QRect own = Rect(window, false);
        std::vector<QRect> above;
        const auto stack = RootWindows("_NET_CLIENT_LIST_STACKING");
        for (int i = Place(window) + 1; i < int(stack.size()); ++i)
            if (XGetWindowAttributes(display, stack[std::size_t(i)], &a) && a.map_state == IsViewable)
                above.push_back(Rect(stack[std::size_t(i)], true));
        for (int gx = 0; gx < 16; ++gx)
            for (int gy = 0; gy < 16; ++gy) {
                const QPoint p(own.left() + own.width() * (2 * gx + 1) / 32, own.top() + own.height() * (2 * gy + 1) / 32);
                if (std::none_of(above.begin(), above.end(), [&](const QRect& r) { return r.contains(p); }))
                    return true;
            }
        return false;
    }
    // A window brought up as the user does it through the window manager.
    void Activate(unsigned long window) const
    {
        const pid_t p = Spawn({"xdotool", "windowactivate", std::to_string(window)});
        if (p > 0)
            ::waitpid(p, nullptr, 0);
    }
    // Keys as the user types them, to the window that has the focus.
    void Keys(const std::string& keys) const
    {
        const pid_t p = Spawn({"xdotool", "key", keys});
        if (p > 0)
            ::waitpid(p, nullptr, 0);
    }

    std::string name;
    Display* display = nullptr;

private:
    pid_t m_server = -1, m_manager = -1;
};

// The desktop first, then the application on it.
DesktopOfOurOwn& Desktop()
{
    static DesktopOfOurOwn desktop;
    return desktop;
}

// Pumps the application's events until the condition holds; false after
// the bound.
bool Within(int milliseconds, const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        platform::ui::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class RunWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(Desktop().Managed()) << "no X server with a window manager of the test's own";
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    void SetUp() override
    {
        ASSERT_TRUE(Desktop().Managed());
        f = std::make_unique<mdrun_test::RunFolder>();
        // The real viewer, in the program folder the road starts it from.
        fs::create_directories(f->env.ProgramDir());
        fs::create_symlink(VELT_ATOMSCOPE, f->env.ProgramDir() + "/Atomscope");
        doc_test::WriteSim(f->env.Path("run1.sim"), doc_test::SimSpec {});
        f->Input("run1");
        ASSERT_TRUE(doc.OnOpenDocument(f->File("run1.zep").c_str()));
        ASSERT_TRUE(frame.Create("Main"));
        frame.ShowWindow(SW_SHOW);
        // As the main program's frame does: the run-progress window leans on it.
        platform::ui::OfferOwnerWindow(frame.GetWidget());
        MdRunContext ctx;
        ctx.doc = &doc;
        ctx.view = &frame;
        ctx.frame = &frame;
        ctx.simFileSize = [] { return FALSE; };
        ctx.remoteExec = [] { return FALSE; };
        road = std::make_unique<MdRunRoad>(ctx);
    }
    void TearDown() override
    {
        ::unsetenv(platform::ui::kOwnerWindowVariable);
        // The viewers this test opened.
        unsigned long w = 0;
        while ((w = Desktop().Window(kViewerTitle)) != 0) {
            const int pid = Desktop().Pid(w);
            if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
                break;
            Within(5000, [&] { return Desktop().Window(kViewerTitle) != w; });
        }
    }
    static constexpr char kViewerTitle[] = "3D-Atomic Configuration";
    // The focus in the main window, as after the user's click there.
    void FocusMainWindow()
    {
        platform::ui::ActivateForUser(frame.GetWidget());
        ASSERT_TRUE(Within(5000, [&] { return Desktop().Active() == frame.GetWidget()->winId(); }));
    }

    std::unique_ptr<mdrun_test::RunFolder> f;
    CZepDoc doc;
    CFrameWnd frame;
    std::unique_ptr<MdRunRoad> road;
};

// At a run's end the viewer opens in sight, above the main window that
// fills the screen, and below the status, which has the keys; closing the
// status gives them back to the main window, where the user was, not to
// the viewer that opened meanwhile.
TEST_F(RunWindows, AtARunsEndTheViewerShowsBelowTheStatusAndClosingItGivesTheMainWindowTheKeys)
{
    ModalScript modal;
    f->Script("* marker rst sim=" + f->env.Path("run1.sim") + "\n");
    QWidget* main = frame.GetWidget();
    main->showMaximized();
    ASSERT_TRUE(Within(5000, [&] { return main->isMaximized() && Desktop().Place(main->winId()) >= 0; }));
    FocusMainWindow();
    road->OnExecuteMd();
    CMdStatusDlg& status = road->StatusDialog();
    ASSERT_TRUE(status.IsVisible());
    const unsigned long statusWindow = status.GetWidget()->winId(), mainWindow = main->winId();
    ASSERT_TRUE(Within(60000, [&] { return Desktop().Window(kViewerTitle) != 0; })) << "the viewer opens";
    const unsigned long viewer = Desktop().Window(kViewerTitle);
    // Once the window manager has placed it and the viewer has taken its
    // place: the manager maps a new window where it likes, and the viewer
    // moves once it is on the screen (on a loaded machine the order flips
    // for most of a second). The order must then hold.
    const auto inPlace = [&] {
        return Desktop().Active() == statusWindow && Desktop().Place(statusWindow) > Desktop().Place(viewer) &&
            Desktop().Place(viewer) > Desktop().Place(mainWindow) && Desktop().PartlyInSight(viewer);
    };
    auto heldFrom = std::chrono::steady_clock::now();
    Within(15000, [&] {
        const auto now = std::chrono::steady_clock::now();
        if (!inPlace())
            heldFrom = now;
        return now - heldFrom > std::chrono::milliseconds(1500);
    });
    EXPECT_EQ(Desktop().Active(), statusWindow) << "active: " << Desktop().Title(Desktop().Active());
    EXPECT_GT(Desktop().Place(statusWindow), Desktop().Place(viewer)) << "the status above the viewer";
    EXPECT_GT(Desktop().Place(viewer), Desktop().Place(mainWindow)) << "the viewer above the main window";
    EXPECT_TRUE(Desktop().PartlyInSight(viewer)) << "the viewer wholly covered";
    // The status's Close, by the key of its default button.
    Desktop().Keys("Return");
    EXPECT_TRUE(Within(5000, [&] { return !status.IsVisible(); }))
        << "Return went to " << Desktop().Title(Desktop().Active());
    EXPECT_TRUE(Within(5000, [&] { return Desktop().Active() == mainWindow; }))
        << "the keys went to " << Desktop().Title(Desktop().Active());
    EXPECT_TRUE(Desktop().PartlyInSight(viewer)) << "the viewer stays in sight";
}

// Enter on the status as soon as it shows (before the viewer has opened):
// the viewer still opens above the main window, in sight, and the keys stay
// in the main window.
TEST_F(RunWindows, TheViewerOpensAboveTheMainWindowHoweverSoonTheStatusIsClosed)
{
    ModalScript modal;
    f->Script("* marker rst sim=" + f->env.Path("run1.sim") + "\n");
    QWidget* main = frame.GetWidget();
    main->showMaximized();
    ASSERT_TRUE(Within(5000, [&] { return main->isMaximized() && Desktop().Place(main->winId()) >= 0; }));
    FocusMainWindow();
    const unsigned long mainWindow = main->winId();
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        doc.RemoveRunOutput();
        road->OnExecuteMd();
        CMdStatusDlg& status = road->StatusDialog();
        const unsigned long statusWindow = status.GetWidget()->winId();
        ASSERT_TRUE(Within(5000, [&] { return Desktop().Active() == statusWindow; }));
        ASSERT_EQ(Desktop().Windows(kViewerTitle).size(), 0u) << "the viewer opened before the status was closed";
        Desktop().Keys("Return");
        ASSERT_TRUE(Within(5000, [&] { return !status.IsVisible(); }));
        unsigned long viewer = 0;
        ASSERT_TRUE(Within(60000, [&] { return (viewer = Desktop().Window(kViewerTitle)) != 0; }));
        // Once it has taken its place (the manager maps it where it likes).
        auto heldFrom = std::chrono::steady_clock::now();
        Within(10000, [&] {
            const auto now = std::chrono::steady_clock::now();
            if (!(Desktop().Place(viewer) > Desktop().Place(mainWindow) && Desktop().PartlyInSight(viewer)))
                heldFrom = now;
            return now - heldFrom > std::chrono::milliseconds(1000);
        });
        EXPECT_GT(Desktop().Place(viewer), Desktop().Place(mainWindow)) << "the viewer under the main window";
        EXPECT_TRUE(Desktop().PartlyInSight(viewer));
        EXPECT_EQ(Desktop().Active(), mainWindow) << "active: " << Desktop().Title(Desktop().Active());
        // The next run starts with no viewer.
        ::kill(Desktop().Pid(viewer), SIGKILL);
        ASSERT_TRUE(Within(5000, [&] { return Desktop().Window(kViewerTitle) == 0; }));
    }
}

// A run ends while the user types in a window of another program (another
// main window): its status, named after the run, and its viewer come to
// the front without the keyboard, and the user's keys land where they did.
TEST_F(RunWindows, ARunsEndLeavesTheKeysInTheOtherProgramsWindowTheUserTypesIn)
{
    ModalScript modal;
    f->Script("* marker rst sim=" + f->env.Path("run1.sim") + "\n");
    // The window the user types in: another program's, with the keyboard.
    fs::copy_file(f->env.Path("run1.sim"), f->File("other.sim"));
    const int other = MdRunRoad::LaunchTool(f->env.ProgramDir().c_str(), "Atomscope", f->dir.c_str(), "other");
    ASSERT_GT(other, 0);
    unsigned long typedInto = 0;
    ASSERT_TRUE(Within(60000, [&] {
        typedInto = Desktop().Active();
        return typedInto != 0 && Desktop().Pid(typedInto) == other;
    })) << "the other program has the keyboard";
    road->OnExecuteMd();
    CMdStatusDlg& status = road->StatusDialog();
    ASSERT_TRUE(status.IsVisible());
    const unsigned long statusWindow = status.GetWidget()->winId();
    ASSERT_TRUE(Within(60000, [&] { return Desktop().Windows(kViewerTitle).size() == 2; })) << "the run's viewer opens";
    Within(2000, [] { return false; });
    EXPECT_EQ(Desktop().Title(statusWindow), "run1 - MD Run Status");
    EXPECT_EQ(Desktop().Active(), typedInto) << "active: " << Desktop().Title(Desktop().Active());
    EXPECT_GT(Desktop().Place(statusWindow), Desktop().Place(typedInto)) << "the status in front: " << [] {
        std::string titles;
        for (unsigned long w : Desktop().RootWindows("_NET_CLIENT_LIST_STACKING"))
            titles += "'" + Desktop().Title(w) + "' ";
        return titles;
    }();
    // A key typed now lands in the other program, not on the status.
    Desktop().Keys("Return");
    Within(1000, [] { return false; });
    EXPECT_TRUE(status.IsVisible()) << "the key closed the status";
    EXPECT_EQ(Desktop().Active(), typedInto) << "active: " << Desktop().Title(Desktop().Active());
    status.HideDialog();
}

// Two runs, each of its own main window, ending one after the other: two
// statuses, each naming its run, neither over the other.
TEST_F(RunWindows, TheStatusesOfTwoRunsEachNameTheirRunAndNeitherCoversTheOther)
{
    ModalScript modal;
    f->Script("* sts\n"); // no normal end: no viewers
    f->Input("run2");
    CZepDoc secondDoc;
    ASSERT_TRUE(secondDoc.OnOpenDocument(f->File("run2.zep").c_str()));
    CFrameWnd second;
    ASSERT_TRUE(second.Create("Second"));
    second.GetWidget()->setGeometry(frame.GetWidget()->geometry());
    second.ShowWindow(SW_SHOW);
    MdRunContext ctx;
    ctx.doc = &secondDoc;
    ctx.view = &second;
    ctx.frame = &second;
    ctx.simFileSize = [] { return FALSE; };
    ctx.remoteExec = [] { return FALSE; };
    MdRunRoad secondRoad(ctx);
    road->OnExecuteMd();
    ASSERT_TRUE(Within(5000, [&] { return Desktop().Window("run1 - MD Run Status") != 0; }))
        << "shown: " << [] {
               std::string titles;
               for (unsigned long w : Desktop().RootWindows("_NET_CLIENT_LIST_STACKING"))
                   titles += "'" + Desktop().Title(w) + "' ";
               return titles;
           }();
    secondRoad.OnExecuteMd();
    unsigned long first = 0, next = 0;
    ASSERT_TRUE(Within(5000, [&] {
        first = Desktop().Window("run1 - MD Run Status");
        next = Desktop().Window("run2 - MD Run Status");
        return first != 0 && next != 0 && Desktop().Viewable(first) && Desktop().Viewable(next);
    })) << "both statuses show, each naming its run";
    Within(1000, [] { return false; });
    const QRect a = Desktop().Rect(first, true), b = Desktop().Rect(next, true);
    EXPECT_FALSE(a.intersects(b)) << "(" << a.x() << "," << a.y() << " " << a.width() << "x" << a.height() << ") and ("
                                  << b.x() << "," << b.y() << " " << b.width() << "x" << b.height() << ")";
    road->StatusDialog().HideDialog();
    secondRoad.StatusDialog().HideDialog();
}

// The next run of the input writes its trajectory anew: its end replaces
// the viewer the last run's end opened on it (which read the file that is
// gone) with one in sight, rather than leaving one more behind the main
// window at every run.
TEST_F(RunWindows, TheNextRunsEndReplacesTheViewerTheLastOneOpened)
{
    ModalScript modal;
    f->Script("* marker rst sim=" + f->env.Path("run1.sim") + "\n");
    QWidget* main = frame.GetWidget();
    main->showMaximized();
    ASSERT_TRUE(Within(5000, [&] { return main->isMaximized() && Desktop().Place(main->winId()) >= 0; }));
    FocusMainWindow();
    int firstViewer = -1;
    for (int run = 1; run <= 2; ++run) {
        // The next run from the keys the status's Close gave back (once the
        // window manager has handed them over).
        ASSERT_TRUE(Within(5000, [&] { return Desktop().Active() == main->winId(); }))
            << "active: " << Desktop().Title(Desktop().Active());
        doc.RemoveRunOutput(); // the outputs of the last run are asked about otherwise
        road->OnExecuteMd();
        ASSERT_TRUE(Within(60000, [&] {
            const auto viewers = Desktop().Windows(kViewerTitle);
            return viewers.size() == 1 && Desktop().Pid(viewers[0]) != firstViewer;
        })) << "the viewer of run " << run;
        if (run == 1)
            firstViewer = Desktop().Pid(Desktop().Windows(kViewerTitle)[0]);
        Desktop().Keys("Return"); // the status's Close
        ASSERT_TRUE(Within(5000, [&] { return !road->StatusDialog().IsVisible(); }));
    }
    EXPECT_TRUE(Within(10000, [&] { return ::kill(firstViewer, 0) != 0; })) << "the first viewer still runs";
    unsigned long viewer = 0;
    EXPECT_TRUE(Within(10000, [&] {
        const auto viewers = Desktop().Windows(kViewerTitle);
        viewer = viewers.size() == 1 ? viewers[0] : 0;
        return viewer != 0 && Desktop().PartlyInSight(viewer) && Desktop().Active() == main->winId();
    })) << "the second viewer in sight, the keys in the main window";
}

// A run writes its trajectory anew whether or not it ends normally: the
// viewers on that trajectory close as it starts (a cancelled run opens no
// new one), and a viewer on another input's trajectory stays.
TEST_F(RunWindows, ARunClosesTheViewersOnTheTrajectoryItWritesAnew)
{
    ModalScript modal;
    f->Script("* sts\n"); // the run ends without its normal end
    fs::copy_file(f->env.Path("run1.sim"), f->File("run1.sim"));
    fs::copy_file(f->env.Path("run1.sim"), f->File("other.sim"));
    const int own = MdRunRoad::LaunchTool(f->env.ProgramDir().c_str(), "Atomscope", f->dir.c_str(), "run1");
    const int other = MdRunRoad::LaunchTool(f->env.ProgramDir().c_str(), "Atomscope", f->dir.c_str(), "other");
    ASSERT_GT(own, 0);
    ASSERT_GT(other, 0);
    ASSERT_TRUE(Within(60000, [&] { return Desktop().Windows(kViewerTitle).size() == 2; })) << "both viewers open";
    doc.RemoveRunOutput(); // as Yes to removing the last run's outputs does
    road->OnExecuteMd();
    road->StatusDialog().HideDialog();
    EXPECT_FALSE(road->StatusDialog().IsNormalEnd());
    EXPECT_TRUE(Within(10000, [&] { return ::kill(own, 0) != 0; })) << "the viewer on run1.sim stays";
    EXPECT_EQ(::kill(other, 0), 0) << "the viewer on other.sim went";
    EXPECT_EQ(Desktop().Windows(kViewerTitle).size(), 1u);
}

// A viewer of an earlier run, where the user worked, does not come over the
// progress window of the run the user starts next.
TEST_F(RunWindows, TheProgressWindowOfTheNextRunComesAboveAnEarlierViewer)
{
    ModalScript modal;
    f->UseServer(VELT_RUNWATCH_FAKE);
    const std::string started = f->env.Path("started"), go = f->env.Path("go");
    const std::string script = f->env.WriteFile("engine.script", "max 10\ntouch " + started + "\nwaitfile " + go +
                                                                     "\nstep 10\n");
    ::setenv("VELT_FAKE_ENGINE_SCRIPT", script.c_str(), 1);
    // A viewer of another input's trajectory, which the run leaves open.
    fs::copy_file(f->env.Path("run1.sim"), f->File("other.sim"));
    ASSERT_GT(MdRunRoad::LaunchTool(f->env.ProgramDir().c_str(), "Atomscope", f->dir.c_str(), "other"), 0);
    ASSERT_TRUE(Within(60000, [&] { return Desktop().Active() == Desktop().Window(kViewerTitle) &&
                                           Desktop().Active() != 0; }))
        << "the viewer opens with the keyboard";

    unsigned long progress = 0, active = 0;
    int progressPlace = -1, viewerPlace = -1;
    QTimer look;
    auto settled = std::make_shared<std::chrono::steady_clock::time_point>();
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!fs::exists(started) || (progress = Desktop().Window("MD")) == 0)
            return;
        if (*settled == std::chrono::steady_clock::time_point {})
            *settled = std::chrono::steady_clock::now();
        // Until it is in front with the keyboard, or a while has passed.
        const bool inFront = Desktop().Active() == progress &&
            Desktop().Place(progress) > Desktop().Place(Desktop().Window(kViewerTitle));
        if (std::chrono::steady_clock::now() - *settled < std::chrono::milliseconds(inFront ? 500 : 8000))
            return;
        look.stop();
        active = Desktop().Active();
        progressPlace = Desktop().Place(progress);
        viewerPlace = Desktop().Place(Desktop().Window(kViewerTitle));
        std::ofstream(go).put('x');
    });
    look.start(100);
    QTimer::singleShot(60000, [&] { std::ofstream(go).put('x'); }); // never held for longer
    road->OnExecuteMd();
    ASSERT_NE(progress, 0u) << "the progress window showed";
    EXPECT_EQ(active, progress) << "active: " << Desktop().Title(active);
    EXPECT_GT(progressPlace, viewerPlace) << "the progress window above the earlier viewer";
}

// Two runs at once, the second started while the first goes (as from a
// second main window): each window names its run, none opens over another
// (the progress windows, the live 3D views and the live graphs of both),
// and the main window stays on the screen.
TEST_F(RunWindows, TheWindowsOfTwoRunsOpenSideBySideEachNamingItsRun)
{
    ModalScript modal;
    f->UseServer(VELT_RUNWATCH_FAKE);
    platform::RegisterServerClass({"Atomscope.DataObjImpl", "{C41E6CE4-F22F-11D4-A250-00D0B75253B4}", VELT_ATOMSCOPE});
    platform::RegisterServerClass({"Gauge.DataObjImpl", "{96E050E0-A8E3-4315-8B88-3175E9A7857C}", VELT_GAUGE});
    const std::string go = f->env.Path("go");
    const std::string script =
        f->env.WriteFile("engine.script", "max 10\nbox3d on\nboxgraph on\nblock 1\nwaitfile " + go + "\nstep 10\n");
    ::setenv("VELT_FAKE_ENGINE_SCRIPT", script.c_str(), 1);
    const std::vector<std::string> kinds = {" - MD", " - Running system", " - Monitoring"};
    const auto shown = [&](const std::string& run) {
        return std::all_of(kinds.begin(), kinds.end(), [&](const std::string& k) { return Desktop().Window(run + k) != 0; });
    };
    std::thread second;
    MdRunRequest::Result secondResult = MdRunRequest::kNoServer;
    std::vector<QRect> places;
    bool mainInSight = false;
    int phase = 0;
    auto settled = std::chrono::steady_clock::now();
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (phase == 0 && shown("run1")) {
            second = std::thread([&] {
                std::unique_ptr<platform::LocalObject> holder;
                secondResult = MdRunRequest::Send((f->dir + "/run2").c_str(), false, holder);
            });
            phase = 1;
        } else if (phase == 1 && shown("run2")) {
            settled = std::chrono::steady_clock::now();
            phase = 2;
        } else if (phase == 2 && std::chrono::steady_clock::now() - settled > std::chrono::milliseconds(1500)) {
            for (const char* run : {"run1", "run2"})
                for (const std::string& k : kinds)
                    places.push_back(Desktop().Rect(Desktop().Window(run + k), true));
            mainInSight = Desktop().Viewable(frame.GetWidget()->winId()) && !frame.GetWidget()->isMinimized();
            std::ofstream(go).put('x');
            phase = 3;
        }
    });
    look.start(100);
    QTimer::singleShot(120000, [&] { std::ofstream(go).put('x'); }); // never held for longer
    road->OnExecuteMd();
    look.stop();
    if (second.joinable())
        second.join();
    road->StatusDialog().HideDialog();
    ASSERT_EQ(places.size(), 6u) << "the windows of both runs showed, each naming its run (phase " << phase << ")";
    EXPECT_EQ(secondResult, MdRunRequest::kDone);
    EXPECT_TRUE(mainInSight) << "the main window stays on the screen";
    const std::vector<std::string> names = {"run1 - MD", "run1 - Running system", "run1 - Monitoring",
                                            "run2 - MD", "run2 - Running system", "run2 - Monitoring"};
    for (std::size_t i = 0; i < places.size(); ++i)
        for (std::size_t j = i + 1; j < places.size(); ++j)
            EXPECT_FALSE(places[i].intersects(places[j]))
                << names[i] << " and " << names[j] << " overlap: (" << places[i].x() << "," << places[i].y() << " "
                << places[i].width() << "x" << places[i].height() << ") and (" << places[j].x() << ","
                << places[j].y() << " " << places[j].width() << "x" << places[j].height() << ")";
    // The live windows go with their runs.
    EXPECT_TRUE(Within(20000, [&] {
        return Desktop().Windows(" - Running system").empty() && Desktop().Windows(" - Monitoring").empty();
    }));
}

// Alt+F4 on the progress window asks whether to end the run; Alt+F4 on the
// main window asks the same. The engine ends while the questions are up
// (the first one answered No, or left up): each question goes, and the
// run's end shows within 2 s, as if nobody had asked.
TEST_F(RunWindows, QuestionsAboutARunThatEndsMeanwhileGiveWayToItsEnd)
{
    ModalScript modal;
    f->UseServer(VELT_RUNWATCH_FAKE);
    QWidget* main = frame.GetWidget();
    // The progress window's question is titled as that window: the upper of the two.
    const auto progressQuestion = [] {
        const std::vector<unsigned long> titled = Desktop().Windows(" - MD");
        return titled.size() > 1 ? titled.back() : 0UL;
    };
    for (const bool firstAnsweredNo : {true, false}) {
        SCOPED_TRACE(firstAnsweredNo ? "the progress window's question answered No" : "both questions left up");
        const std::string started = f->env.Path("started"), go = f->env.Path("go");
        fs::remove(started);
        fs::remove(go);
        const std::string script =
            f->env.WriteFile("engine.script", "max 10\ntouch " + started + "\nwaitfile " + go + "\nstep 10\n");
        ::setenv("VELT_FAKE_ENGINE_SCRIPT", script.c_str(), 1);
        doc.RemoveRunOutput();
        int phase = 0;
        bool mainAsked = false;
        std::chrono::steady_clock::time_point engineEnd;
        // Keys go to a window once the window manager has made it the
        // active one, not to the window active before it.
        auto MadeActive = [](unsigned long window) {
            if (Desktop().Active() == window)
                return true;
            Desktop().Activate(window);
            return false;
        };
        QTimer drive;
        QObject::connect(&drive, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            const unsigned long progress = Desktop().Window("MD");
            switch (phase) {
            case 0: // the run goes: Alt+F4 on its progress window
                if (!fs::exists(started) || progress == 0 || !MadeActive(progress))
                    return;
                Desktop().Keys("alt+F4");
                break;
            case 1: // its question is up: No, or left up
                if (const unsigned long question = progressQuestion(); question == 0)
                    return;
                else if (firstAnsweredNo) {
                    if (!MadeActive(question))
                        return;
                    Desktop().Keys("Escape");
                }
                break;
            case 2: // then Alt+F4 on the main window
                if ((firstAnsweredNo && progressQuestion() != 0) || !MadeActive(main->winId()))
                    return;
                Desktop().Keys("alt+F4");
                break;
            case 3: // its question is up: the engine ends
                if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    return;
                mainAsked = true;
                engineEnd = now;
                std::ofstream(go).put('x');
                break;
            default:
                // Questions that stay up are closed, so that the road ends
                // and the test fails rather than hangs.
                if (now - engineEnd > std::chrono::seconds(15)) {
                    if (QWidget* box = QApplication::activeModalWidget())
                        box->close();
                    if (const unsigned long box = progressQuestion()) {
                        Desktop().Activate(box);
                        Desktop().Keys("Escape");
                    }
                }
                return;
            }
            ++phase;
        });
        QTimer::singleShot(90000, [&] { std::ofstream(go).put('x'); }); // never held for longer
        drive.start(100);
        road->OnExecuteMd();
        const auto shown = std::chrono::steady_clock::now();
        drive.stop();
        EXPECT_TRUE(mainAsked) << "the main window's question came up (phase " << phase << ")";
        EXPECT_TRUE(road->StatusDialog().IsVisible()) << "the run's end shows";
        EXPECT_LT(shown - engineEnd, std::chrono::seconds(2)) << "the end waited for the questions";
        EXPECT_EQ(nullptr, QApplication::activeModalWidget());
        EXPECT_TRUE(Within(5000, [&] { return progressQuestion() == 0; }))
            << "the progress window's question stays up";
        road->StatusDialog().HideDialog();
    }
}

// The notice over the main window's OpenGL view goes from the screen with
// the run, also when the user brought the window up while the run went.
TEST_F(RunWindows, TheRunNoticeLeavesTheScreenWhenTheWindowWasBroughtUpDuringTheRun)
{
    ModalScript modal;
    QMainWindow* main = frame.GetMainWindow();
    ASSERT_TRUE(main);
    auto* view = new platform::ui::GlHost;
    view->SetCallbacks({{}, {}, [] {
                            glClearColor(0, 0, 0, 1);
                            glClear(GL_COLOR_BUFFER_BIT);
                        },
                        {}});
    main->setCentralWidget(view);
    main->resize(640, 480);
    // A run that ends without the normal end: no viewer opens over the window.
    f->Script("* hold sts\n");
    constexpr unsigned long kNoticeColour = 0xffffe1;
    const unsigned long window = main->winId();
    QPoint place;
    unsigned long during = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!fs::exists(f->log) || fs::file_size(f->log) == 0)
            return;
        look.stop();
        Desktop().Activate(window);
        Within(10000, [&] { return Desktop().Active() == window && main->isVisible() && !main->isMinimized(); });
        Within(1000, [] { return false; });
        if (auto* notice = main->findChild<QLabel*>("veltRunNotice"))
            place = notice->mapTo(main, notice->rect().center());
        during = Desktop().Pixel(window, place.x(), place.y());
        f->env.WriteFile("runs/run1.release", "");
    });
    look.start(100);
    QTimer::singleShot(60000, [&] { f->env.WriteFile("runs/run1.release", ""); }); // never held for longer
    road->OnExecuteMd();
    road->StatusDialog().HideDialog();
    ASSERT_FALSE(place.isNull()) << "the notice showed during the run";
    EXPECT_EQ(kNoticeColour, during) << "the notice is on the screen while the run goes";
    unsigned long after = 0;
    Within(5000, [&] { return (after = Desktop().Pixel(window, place.x(), place.y())) != kNoticeColour; });
    EXPECT_NE(kNoticeColour, after) << "the notice stays on the screen after the run";
    EXPECT_EQ(nullptr, main->findChild<QLabel*>("veltRunNotice"));
}

} // namespace
