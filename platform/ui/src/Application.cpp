#include "platform/ui/Application.h"
#include "platform/ui/CommandGuard.h"
#include "platform/ui/UserInputException.h"
#include "platform/ui/TopLevel.h"
#include "platform/NumericLocale.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ui/Text.h"
#include "platform/ui/EndingSignals.h"
#include "QtClipboard.h"
#include "WindowConventions.h"

#include <QApplication>
#include <QCursor>
#include <QEventLoop>
#include <QMainWindow>
#include <QAbstractButton>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

namespace platform::ui {

namespace {

// Under a limit on its address space a program cannot afford the C
// library's habit of reserving 64 MB of it for each thread that allocates:
// the software OpenGL driver alone starts a thread per processor, and the
// reservations took a gigabyte, so that the driver's own maps then failed
// inside it. With a limit every thread allocates from one pool. Set as the
// library is loaded, before any thread is started.
const bool kOnePoolUnderALimit = [] {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        ::mallopt(M_ARENA_MAX, 1);
    return true;
}();

Application* instance = nullptr;

std::vector<std::pair<std::string, std::function<BOOL()>>>& Startups()
{
    static std::vector<std::pair<std::string, std::function<BOOL()>>> list;
    return list;
}

// Widgets whose input passes a blocker.
std::vector<QWidget*>& AllowedWidgets()
{
    static std::vector<QWidget*> widgets;
    return widgets;
}

// Windows whose closing during a blocker is answered, and how.
std::vector<std::pair<QWidget*, std::function<void()>>>& CloseAskers()
{
    static std::vector<std::pair<QWidget*, std::function<void()>>> askers;
    return askers;
}

bool InputAllowed(QObject* watched)
{
    // The window system delivers input to a top-level window, which hands it
    // on to the widget under the pointer or with the focus: judged there.
    if (watched->isWindowType())
        return true;
    if (!watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    for (QWidget* allowed : AllowedWidgets())
        if (allowed == w || allowed->isAncestorOf(w))
            return true;
    return false;
}

// Drops user input while a blocker exists; painting and timers go on.
class InputFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu: return !InputAllowed(watched);
        case QEvent::Close:
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
                event->ignore();
                for (const auto& [window, ask] : CloseAskers())
                    if (window == watched)
                        QMetaObject::invokeMethod(QCoreApplication::instance(), ask, Qt::QueuedConnection);
                return true;
            }
            return false;
        default: return false;
        }
    }
};

// Commands are caught where they are run (GuardCommand); an event's
// handler that throws anyway ends the program (EndAfterUncaughtFailure).
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;

    // Not checked for its dynamic type: events are delivered also when the
    // process is out of descriptors, where the checker cannot look at the
    // object (it probes memory through a pipe) and reports it falsely.
    __attribute__((no_sanitize("vptr"))) bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            EndAfterUncaughtFailure(std::current_exception());
        }
    }
};

int blockDepth = 0;
bool mainLoopRunning = false;
InputFilter* inputFilter = nullptr;

} // namespace

Application::Application(int& argc, char** argv, const char* name)
{
    m_name = name ? name : "";
    m_app = std::make_unique<GuardedApplication>(argc, argv);
    // What escapes even a program's start-up (its first show, say) ends it
    // as a fault past every guard does: with a box, not an abort.
    EndUncaughtFailuresWithABox();
    // Qt takes the user's locale; numbers in files are read and written in C.
    platform::UseCNumericLocale();
    instance = this;
    QApplication::setApplicationName(ToQString(name));
    platform::SetMessageBoxCaption(name);
    // Without a screen the default handler prints the box and answers it.
    platform::SetMessageBoxHandler(NobodySeesWindows() ? platform::MessageBoxHandler()
                                                       : [](const platform::MessageBoxRequest& r) {
                                                             return ShowQtMessageBox(r);
                                                         });
    InstallQtClipboard();
    EndingSignals::Install();
    WindowConventions::Install(*m_app);
}

Application::~Application()
{
    platform::SetMessageBoxHandler(nullptr);
    if (instance == this)
        instance = nullptr;
}

Application* Application::Instance()
{
    return instance;
}

BOOL Application::StartModules()
{
    for (const auto& [name, startup] : Startups())
        if (!startup())
            return FALSE;
    return TRUE;
}

int Application::Run()
{
    mainLoopRunning = true;
    const int code = m_app->exec();
    mainLoopRunning = false;
    return code;
}

bool MainLoopRunning()
{
    return mainLoopRunning;
}

void Application::Quit(int code)
{
    m_app->exit(code);
}

void Application::SetHelpFilePath(const char* path)
{
    m_help = HelpBook(path ? path : "");
}

void Application::SetProgramHelp(const char* file)
{
    SetHelpFilePath((std::filesystem::path(platform::ProgramDir()) / "Help" / (file ? file : "")).c_str());
}

void Application::WinHelp(DWORD data, UINT command)
{
    if (command == HELP_QUIT || m_help.GetPath().empty())
        return;
    if (!m_help.Exists()) {
        AfxMessageBox(MissingHelpText(m_help.GetPath()), MB_OK);
        return;
    }
    switch (command) {
    case HELP_CONTEXT: {
        // A window without a page of its own gets the contents, from which
        // every page is one click away, never a bare number.
        const std::string page = data != 0 ? m_help.PageOf(data) : std::string();
        ShowHelpPage(page.empty() ? m_help.ContentsPage() : page);
        break;
    }
    case HELP_INDEX: ShowHelpPage(m_help.ContentsPage()); break;
    case 4: ShowHelpPage(m_help.SearchPage()); break;
    case HELP_FINDER: ShowHelpPage(m_help.IndexPage()); break;
    default: break;
    }
}

Application* EnsureApplication(const char* name)
{
    if (instance)
        return instance;
    // Without any display (tests, batch use) the windows live off screen.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char arg0[] = "velt";
    static char* argv[] = {arg0, nullptr};
    // Kept to the end of the process: Qt's global objects go away before
    // static destructors would run.
    static Application* app = new Application(argc, argv, name);
    return app;
}

bool RegisterModuleStartup(const char* name, std::function<BOOL()> startup)
{
    Startups().emplace_back(name, std::move(startup));
    return true;
}

void PumpMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

UserInputBlocker::UserInputBlocker()
{
    if (blockDepth++ == 0 && QCoreApplication::instance()) {
        inputFilter = new InputFilter;
        QCoreApplication::instance()->installEventFilter(inputFilter);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
}

UserInputBlocker::~UserInputBlocker()
{
    if (--blockDepth == 0 && inputFilter) {
        QCoreApplication::instance()->removeEventFilter(inputFilter);
        delete inputFilter;
        inputFilter = nullptr;
        QApplication::restoreOverrideCursor();
    }
}

bool UserInputBlocker::IsBlocking()
{
    return blockDepth > 0;
}

UserInputException::UserInputException(QWidget* widget) : m_widget(widget)
{
    AllowedWidgets().push_back(widget);
}

UserInputException::~UserInputException()
{
    auto& widgets = AllowedWidgets();
    for (auto it = widgets.end(); it != widgets.begin();)
        if (*--it == m_widget) {
            widgets.erase(it);
            break;
        }
}

CloseRequestWhileBlocked::CloseRequestWhileBlocked(QWidget* window, std::function<void()> ask) : m_window(window)
{
    CloseAskers().emplace_back(window, std::move(ask));
}

CloseRequestWhileBlocked::~CloseRequestWhileBlocked()
{
    auto& askers = CloseAskers();
    for (auto it = askers.end(); it != askers.begin();)
        if ((--it)->first == m_window) {
            askers.erase(it);
            break;
        }
}

void RunWithoutUserInput(const std::function<void()>& work)
{
    UserInputBlocker block;
    std::atomic<bool> done {false};
    std::exception_ptr failure;
    QEventLoop loop;
    std::thread worker([&]() {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    if (!done)
        loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

NestedLoop::NestedLoop() : m_loop(std::make_unique<QEventLoop>())
{
}
NestedLoop::~NestedLoop() = default;

int NestedLoop::Exec(bool excludeUserInput)
{
    if (excludeUserInput) {
        UserInputBlocker block;
        return m_loop->exec();
    }
    return m_loop->exec();
}

void NestedLoop::Exit(int code)
{
    m_loop->exit(code);
}
bool NestedLoop::IsRunning() const
{
    return m_loop->isRunning();
}

bool NobodySeesWindows()
{
    const QString name = QGuiApplication::platformName();
    return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

int ShowQtMessageBox(const char* caption, const char* text, UINT type, const std::function<bool()>& withdrawn)
{
    platform::MessageBoxRequest request;
    request.caption = caption;
    request.text = text;
    request.type = type;
    request.withdrawn = withdrawn;
    return ShowQtMessageBox(request);
}

int ShowQtMessageBox(const platform::MessageBoxRequest& request)
{
    const UINT type = request.type;
    const std::function<bool()>& withdrawn = request.withdrawn;
    // A box asked for on another thread (a save on a worker) is shown by the
    // user-interface thread, which that thread waits for.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        int answer = platform::DefaultButton(type);
        QMetaObject::invokeMethod(
            app, [&] { answer = ShowQtMessageBox(request); }, Qt::BlockingQueuedConnection);
        return answer;
    }
    QMessageBox box;
    // An answered box is no last window closed: the program would close its
    // windows to quit, and a window that asks before it goes would ask again.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    // F1 in the box opens the help of the window it speaks for: the modal
    // window in front, else the active one, else the program's main window
    // (a box that follows a common dialog's close finds none active).
    QWidget* owner = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!owner && w->isVisible() && qobject_cast<QMainWindow*>(w))
            owner = w;
    WindowConventions::SetHelpOwner(&box, owner);
    box.setWindowTitle(ToQString(request.caption));
    box.setText(ToQString(request.text));
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    struct Button {
        QMessageBox::StandardButton qt;
        int id;
    };
    std::vector<Button> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons all;
    for (const Button& b : buttons)
        all |= b.qt;
    box.setStandardButtons(all);
    for (std::size_t i = 0; i < buttons.size() && i < request.buttons.size(); ++i)
        if (!request.buttons[i].IsEmpty())
            box.button(buttons[i].qt)->setText(ToQString(request.buttons[i]));
    size_t def = (type & MB_DEFMASK) >> 8;
    if (def < buttons.size())
        box.setDefaultButton(buttons[def].qt);
    if (withdrawn && withdrawn())
        return platform::kBoxWithdrawn;
    // A box asked for while input is blocked must still be answerable.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QObject* filter = UserInputBlocker::IsBlocking() ? inputFilter : nullptr;
    if (filter)
        QCoreApplication::instance()->removeEventFilter(filter);
    QTimer watch;
    bool gone = false;
    if (withdrawn) {
        QObject::connect(&watch, &QTimer::timeout, &box, [&] {
            if (withdrawn()) {
                gone = true;
                box.done(0);
            }
        });
        watch.start(100);
    }
    box.exec();
    watch.stop();
    if (filter)
        QCoreApplication::instance()->installEventFilter(filter);
    QApplication::restoreOverrideCursor();
    if (gone)
        return platform::kBoxWithdrawn;
    QAbstractButton* clicked = box.clickedButton();
    for (const Button& b : buttons)
        if (clicked && box.button(b.qt) == clicked)
            return b.id;
    // Closed without a button: Cancel when there is one, else the default.
    for (const Button& b : buttons)
        if (b.id == IDCANCEL)
            return IDCANCEL;
    return platform::DefaultButton(type);
}

} // namespace platform::ui
