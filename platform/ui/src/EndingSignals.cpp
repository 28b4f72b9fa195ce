#include "platform/ui/EndingSignals.h"
#include "platform/EndingSteps.h"
#include "platform/MessageBox.h"
#include "platform/ui/CommandGuard.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QString>
#include <QThread>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace platform::ui {

namespace {

// The signal handler only wakes the event loop through this pipe; the
// copies are written there, where the documents may be read.
int wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t arrived = 0;
// The display went while another thread talked to it: the user-interface
// thread ends the program.
volatile std::sig_atomic_t displayGone = 0;
// What the process ends with when the end's time is over.
volatile std::sig_atomic_t graceExitCode = 128 + SIGTERM;
std::atomic<unsigned> graceSeconds {EndingSignals::kDefaultGraceSeconds};
QtMessageHandler qtHandler = nullptr;
// One road ends the program: what comes meanwhile (the display going while
// a signal's copies are written) waits for its end.
std::atomic<bool> ending {false};

// Qt's own words as its connection to the X server breaks (the server ended
// or crashed, the session closed); Qt ends the process after them.
constexpr char kXConnectionBroke[] = "The X11 connection broke";

// A program that has lost its display ends with this code, as Qt ends it.
constexpr int kDisplayGoneExitCode = 1;

extern "C" void OnGraceOver(int)
{
    ::_exit(graceExitCode);
}

// From here on the end comes within seconds: the alarm is taken over only
// now, so that until an end comes, an alarm the process or a library sets
// for itself is left to them.
void ArmGrace(unsigned seconds, int exitCode)
{
    graceExitCode = exitCode;
    struct sigaction grace {};
    grace.sa_handler = OnGraceOver;
    ::sigemptyset(&grace.sa_mask);
    ::sigaction(SIGALRM, &grace, nullptr);
    ::alarm(seconds);
}

void Wake()
{
    const char byte = 1;
    (void)!::write(wakePipe[1], &byte, 1);
}

extern "C" void OnEndingSignal(int sig)
{
    // The second: the user, or the system, insists.
    if (arrived)
        ::_exit(128 + arrived);
    arrived = sig;
    ArmGrace(graceSeconds.load(std::memory_order_relaxed), 128 + sig);
    Wake();
}

// The unsaved work kept within the grace time, then the ending steps within
// theirs; the words of it after first.
std::string KeepWork(const std::string& first)
{
    std::string text = first + KeepWorkAtUnchosenEnd([] { ::alarm(kEndingStepsSeconds); });
    ::alarm(0);
    return text;
}

// The display is gone: no window can be shown any more, and Qt would end
// the process at once. The work is kept first, as at a signal.
[[noreturn]] void EndWithoutDisplay()
{
    ArmGrace(graceSeconds.load(std::memory_order_relaxed), kDisplayGoneExitCode);
    // A question would wait for an answer nobody can give.
    platform::SetMessageBoxHandler(nullptr);
    const std::string text =
        KeepWork("The program ends: its display closed (the X server ended, or the connection to it broke).");
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(nullptr);
    // Not through exit: Qt's and the libraries' destructors would run while
    // other threads still work in them.
    ::_exit(kDisplayGoneExitCode);
}

[[noreturn]] void KeepWorkAndEnd()
{
    if (ending.exchange(true))
        for (;;)
            ::pause();
    if (displayGone)
        EndWithoutDisplay();
    const int sig = arrived;
    const std::string text =
        KeepWork(std::string("The program ends: it was asked to by signal ") +
                 (sig == SIGHUP ? "SIGHUP (the terminal or the session closed)." : "SIGTERM (the system or a user ended it)."));
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(nullptr);
    // Ended as the signal ends a program, for whoever waits on it.
    std::signal(sig, SIG_DFL);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (qtHandler)
        qtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    if (type == QtDebugMsg || type == QtInfoMsg || !message.startsWith(QLatin1String(kXConnectionBroke)))
        return;
    // Qt ends the process once this returns: it must not while a road keeps the work.
    const bool first = !ending.exchange(true);
    const QCoreApplication* app = QCoreApplication::instance();
    if (first && (!app || QThread::currentThread() == app->thread()))
        EndWithoutDisplay();
    // Another thread met it: the user-interface thread ends the program, and
    // this one must not go back to Qt, which would end it first.
    if (first) {
        displayGone = 1;
        ending = false; // the road is the user-interface thread's to take
        ArmGrace(graceSeconds.load(std::memory_order_relaxed), kDisplayGoneExitCode);
        Wake();
    }
    for (;;)
        ::pause();
}

void Handle(int sig, void (*handler)(int), bool keepIgnored)
{
    struct sigaction old {};
    if (keepIgnored && ::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        return;
    struct sigaction act {};
    act.sa_handler = handler;
    ::sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    ::sigaction(sig, &act, nullptr);
}

} // namespace

void EndingSignals::Install()
{
    static bool installed = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (installed || !app || ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    installed = true;
    auto* notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { KeepWorkAndEnd(); });
    Handle(SIGTERM, OnEndingSignal, true);
    Handle(SIGHUP, OnEndingSignal, true);
    qtHandler = qInstallMessageHandler(OnQtMessage);
#if QT_CONFIG(sessionmanager)
    // The session is about to end: the work is kept now, and the program
    // goes on until the session manager ends it (or the user cancels the
    // logout). A later save or a closing of the user's own lets the copy go.
    if (auto* gui = qobject_cast<QGuiApplication*>(app))
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui,
                         [](QSessionManager&) { std::fputs(KeepUnsavedWorkInWords().c_str(), stderr); });
#endif
}

void EndingSignals::SetGraceSeconds(unsigned seconds)
{
    graceSeconds = seconds;
}

} // namespace platform::ui
