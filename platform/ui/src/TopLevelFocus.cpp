// Which window has the keyboard when the suite's programs open windows, and
// where a window opens beside the windows of its kind.
// Xlib's macros (KeyPress, None, Bool...) would clash with Qt's names in a
// batch of sources: this file stands alone.
#include "platform/ui/TopLevel.h"
#include "OwnKindWindows.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qguiapplication_platform.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Display* X11Display()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The window the window manager says has the focus; 0 when none.
Window ActiveWindow(Display* display)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0,
                           1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        active = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
    if (data)
        XFree(data);
    return active;
}

// Whether the window manager has mapped window (in its frame), whether
// or not other windows cover it.
bool IsOnScreen(Window window)
{
    Display* display = X11Display();
    XWindowAttributes attributes {};
    return display && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Asks the window manager, as a pager would, to put window just above the
// sibling (at the top when the manager ignores the sibling).
void RaiseAbove(Display* display, Window window, Window sibling)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_RESTACK_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // the source: as a pager
    event.xclient.data.l[1] = static_cast<long>(sibling);
    event.xclient.data.l[2] = Above;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The window the starting program offered; 0 when none.
Window OfferedOwner()
{
    const char* offered = std::getenv(platform::ui::kOwnerWindowVariable);
    if (!offered || !*offered)
        return 0;
    char* end = nullptr;
    const unsigned long long id = std::strtoull(offered, &end, 10);
    return *end ? 0 : static_cast<Window>(id);
}

// Puts window directly below the window that has the focus, above every
// other. Asked as two raises, window above the focused one and then the
// focused one above it, since a manager may ignore a request's sibling:
// openbox takes "below the focused window" for "below all", under the main
// window that a focused dialog belongs to, where nothing of it shows.
void StackBelowActive(Display* display, Window own)
{
    const Window active = ActiveWindow(display);
    if (active == 0 || active == own)
        return;
    RaiseAbove(display, own, active);
    RaiseAbove(display, active, own);
    XFlush(display);
}

// The windows the window manager shows that are transients of owner (its
// dialogs), bottom first.
std::vector<Window> TransientsOf(Display* display, Window owner)
{
    std::vector<Window> found;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False), 0, 4096, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count; ++i) {
            const Window w = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[i]);
            Window parent = 0;
            if (XGetTransientForHint(display, w, &parent) && parent == owner && IsOnScreen(w))
                found.push_back(w);
        }
    if (data)
        XFree(data);
    return found;
}

// Shows a window without taking the keyboard and, once the window manager
// has put it on the screen (where it likes, covered or not), stacks it as
// stack says; a window already shown is stacked at once.
void ShowThenStack(QWidget* window, std::function<void(Display*, Window)> stack)
{
    window = window->window();
    const bool shown = window->isVisible();
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    Display* display = X11Display();
    if (!display)
        return;
    if (shown) {
        stack(display, static_cast<Window>(window->winId()));
        XFlush(display);
        return;
    }
    auto* look = new QTimer(window);
    auto tries = std::make_shared<int>(0);
    QObject::connect(look, &QTimer::timeout, window, [window, look, tries, display, stack] {
        if (window->windowHandle() && IsOnScreen(static_cast<Window>(window->winId()))) {
            stack(display, static_cast<Window>(window->winId()));
            XFlush(display);
            look->deleteLater();
        } else if (++*tries > 100) {
            look->deleteLater();
        }
    });
    look->start(50);
}

} // namespace

void platform::ui::ActivateForUser(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    window->raise();
    window->activateWindow();
    // Qt asks the window manager as an application, which a window manager
    // that guards the focus refuses when another program's window has it;
    // the request that stands for the user's click is honoured.
    Display* display = X11Display();
    if (!display || !window->windowHandle())
        return;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window->winId());
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // the source: a user's action
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

void platform::ui::HideGivingBackKeys(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    const bool giveBack = window->isActiveWindow() && owner && owner->isVisible() && !owner->isMinimized();
    Display* display = X11Display();
    if (giveBack && display && owner->windowHandle()) {
        // The keys only: a window manager raises the window it activates,
        // and the owner would cover what opened over it meanwhile (a
        // viewer). Given before the window goes, so that the manager has
        // no keys to hand on when it goes.
        XSetInputFocus(display, static_cast<Window>(owner->winId()), RevertToParent, CurrentTime);
        XSync(display, False);
    }
    window->hide();
    if (giveBack && !display)
        owner->activateWindow();
}

void platform::ui::ShowWithoutFocus(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    const bool first = !window->testAttribute(Qt::WA_ShowWithoutActivating) || !window->isVisible();
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    if (!first || !X11Display())
        return;
    // A window manager puts a new window where it likes (on top, or below
    // the whole of the focused window's program): once the manager has put
    // it on the screen, covered or not, it goes below the focused window.
    auto* look = new QTimer(window);
    auto tries = std::make_shared<int>(0);
    QObject::connect(look, &QTimer::timeout, window, [window, look, tries] {
        if (window->windowHandle() && IsOnScreen(static_cast<Window>(window->winId()))) {
            StackBelowActive(X11Display(), static_cast<Window>(window->winId()));
            look->deleteLater();
        } else if (++*tries > 100) {
            look->deleteLater();
        }
    });
    look->start(50);
}

void platform::ui::ShowInFrontWithoutFocus(QWidget* window)
{
    if (!window)
        return;
    // A request as a pager's: the window manager raises the window and
    // leaves the keyboard where it is.
    ShowThenStack(window, [](Display* display, Window own) { RaiseAbove(display, own, 0); });
}

void platform::ui::ShowOverOwnerWithoutFocus(QWidget* window)
{
    if (!window)
        return;
    const Window owner = OfferedOwner();
    if (owner == 0 || !X11Display()) {
        ShowWithoutFocus(window);
        return;
    }
    ShowThenStack(window, [owner](Display* display, Window own) {
        std::vector<Window> dialogs = TransientsOf(display, owner);
        std::erase(dialogs, own);
        if (!dialogs.empty()) {
            // Below the owner's dialog in front (the run's status, whether
            // the user has the keys there or in another program's window):
            // two raises, as in StackBelowActive.
            RaiseAbove(display, own, dialogs.back());
            RaiseAbove(display, dialogs.back(), own);
        } else if (ActiveWindow(display) == owner) {
            // The user closed the dialog before this window came.
            RaiseAbove(display, own, owner);
        } else {
            StackBelowActive(display, own);
        }
    });
}

namespace {

// The process that shows a window (its _NET_WM_PID), 0 when it does not say.
long PidOf(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = static_cast<long>(reinterpret_cast<unsigned long*>(data)[0]);
    if (data)
        XFree(data);
    return pid;
}

// The program file of the process that shows a window, empty when it does
// not say.
std::string ProgramOf(Display* display, Window window)
{
    const long pid = PidOf(display, window);
    std::error_code ec;
    return pid > 0 ? std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string() : "";
}

// The windows the window manager manages, as its client list names them.
std::vector<Window> ManagedWindows(Display* display)
{
    std::vector<Window> windows;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
                           4096, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count; ++i)
            windows.push_back(static_cast<Window>(reinterpret_cast<unsigned long*>(data)[i]));
    if (data)
        XFree(data);
    return windows;
}

// The top-level windows with a place on the screen: those the window
// manager manages, or, with none that keeps a client list, the root's
// children, which then stand where their programs put them.
std::vector<Window> TopLevelWindows(Display* display)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool listed =
        XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 0,
                           False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        type != None;
    if (data)
        XFree(data);
    if (listed)
        return ManagedWindows(display);
    std::vector<Window> windows;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &n))
        windows.assign(children, children + n);
    if (children)
        XFree(children);
    return windows;
}

// The frame the window manager put round a managed window
// (_NET_FRAME_EXTENTS), none where it says nothing of one.
std::optional<QMargins> FrameOf(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<QMargins> frame;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 4) {
        const auto* e = reinterpret_cast<unsigned long*>(data); // left, right, top, bottom
        frame = QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3]));
    }
    if (data)
        XFree(data);
    return frame;
}

// The corners of the managed windows that a program file shows: of each
// its client area's and its frame's, since a window not shown yet may be
// placed by either (a move places the frame).
std::vector<QPoint> CornersOfProgram(Display* display, const std::string& program)
{
    std::vector<QPoint> corners;
    for (const Window window : ManagedWindows(display)) {
        Window child = 0;
        int x = 0, y = 0;
        if (ProgramOf(display, window) != program ||
            !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            continue;
        corners.emplace_back(x, y);
        if (const std::optional<QMargins> frame = FrameOf(display, window))
            corners.emplace_back(x - frame->left(), y - frame->top());
    }
    return corners;
}

// A window's title as the window manager shows it (_NET_WM_NAME), empty
// when it has none.
std::string TitleOf(Display* display, Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    return title;
}

// What a managed window covers on the screen, its frame included; frame
// receives the frame.
QRect OuterRectOf(Display* display, Window window, QMargins& frame)
{
    XWindowAttributes a {};
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return {};
    QRect r(x, y, a.width, a.height);
    if (const std::optional<QMargins> extents = FrameOf(display, window)) {
        frame = *extents;
        r.adjust(-frame.left(), -frame.top(), frame.right(), frame.bottom());
    }
    return r;
}

} // namespace

bool platform::ui::OuterRectsOfOwnKind(const std::string& titleTail, unsigned long except, std::vector<QRect>& rects,
                                       QMargins& frame)
{
    rects.clear();
    Display* display = X11Display();
    std::error_code ec;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (!display || program.empty())
        return false;
    for (const Window other : TopLevelWindows(display)) {
        if (other == except)
            continue;
        const std::string title = TitleOf(display, other);
        if (title.size() < titleTail.size() ||
            title.compare(title.size() - titleTail.size(), titleTail.size(), titleTail) != 0 ||
            ProgramOf(display, other) != program)
            continue;
        QMargins extents = frame;
        if (const QRect r = OuterRectOf(display, other, extents); !r.isEmpty()) {
            if (rects.empty())
                frame = extents;
            rects.push_back(r);
        }
    }
    return true;
}

void platform::ui::CascadeFromOwnKind(QWidget* window)
{
    Display* display = X11Display();
    if (!window || !display)
        return;
    window = window->window();
    // By the program file, not by a window of this one's: a native window
    // made before it is shown would take the keys it is not to take.
    std::error_code ec;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (program.empty())
        return;
    const std::vector<QPoint> taken = CornersOfProgram(display, program);
    // The window manager may shift a window's corner by its frame: a corner
    // that near counts as the same place.
    constexpr int kNear = 12, kStep = 30;
    const auto free = [&](const QPoint& p) {
        return std::none_of(taken.begin(), taken.end(),
                            [&](const QPoint& t) { return std::abs(t.x() - p.x()) <= kNear && std::abs(t.y() - p.y()) <= kNear; });
    };
    const QRect screen = window->screen() ? window->screen()->availableGeometry() : QRect();
    QPoint place = window->geometry().topLeft();
    while (!free(place)) {
        const QPoint next = place + QPoint(kStep, kStep);
        // A window that would leave the screen stays at the last place on it.
        if (!screen.isEmpty() && !screen.contains(QRect(next, window->size())))
            break;
        place = next;
    }
    window->move(place);
}

long platform::ui::KeyboardWindowProcess()
{
    Display* display = X11Display();
    if (!display)
        return -1;
    const Window active = ActiveWindow(display);
    return active == 0 ? 0 : PidOf(display, active);
}

bool platform::ui::CloseWindowsOf(int pid)
{
    Display* display = X11Display();
    if (!display || pid <= 0)
        return false;
    bool asked = false;
    for (const Window window : ManagedWindows(display)) {
        if (PidOf(display, window) != pid)
            continue;
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2; // the source: as a pager
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        asked = true;
    }
    XFlush(display);
    return asked;
}

bool platform::ui::StartedWithoutFocus()
{
    static const bool quiet = [] {
        const char* v = std::getenv(kStartWithoutFocusVariable);
        const bool set = v && std::string(v) == "1";
        ::unsetenv(kStartWithoutFocusVariable);
        return set;
    }();
    return quiet;
}

