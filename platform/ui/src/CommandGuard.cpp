#include "platform/ui/CommandGuard.h"
#include "platform/CaughtFailures.h"
#include "platform/Document.h"
#include "platform/EndingSteps.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ui/DesktopNotification.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace platform::ui {

namespace {

// What a command threw, said in a box: the program and its documents stay.
void ReportFailedCommand(const std::exception_ptr& failure)
{
    // A failure while the box of another is up is only recorded.
    static bool reporting = false;
    const bool first = !reporting;
    reporting = true;
    try {
        const std::string cause = CauseOf(failure);
        platform::NoteCaughtFailure("The command could not be completed: " + cause + ".");
        if (first) {
            CString text;
            text.Format("The command could not be completed: %s.\nThe program goes on, and the open documents stay "
                        "open.",
                        cause.c_str());
            platform::ShowMessageBox(0, text, MB_OK | MB_ICONSTOP);
        } else {
            std::fprintf(stderr, "A command failed: %s\n", cause.c_str());
        }
    } catch (...) {
        std::fputs("A command failed, and no message could be shown.\n", stderr);
    }
    if (first)
        reporting = false;
}

// What each modified document's recovery copy became, in words.
std::string RecoveryLines(const std::vector<platform::RecoveryCopy>& copies)
{
    std::string lines;
    for (const platform::RecoveryCopy& c : copies) {
        const std::string title = c.title.IsEmpty() ? std::string("Untitled") : c.title.str();
        if (c.copy.IsEmpty()) {
            lines += "\nThe unsaved changes of " + title + " could not be kept: " + c.cause.str() + ".";
            continue;
        }
        lines += "\nThe unsaved changes of " + title + " were kept in " + c.copy.str();
        if (!c.elsewhere.IsEmpty())
            lines += " (" + c.elsewhere.str() + ")";
        lines += c.unrecorded.IsEmpty() ? std::string("; the next start offers them.")
                                        : "; open it yourself, as " + c.unrecorded.str() + ".";
    }
    return lines;
}

} // namespace

std::string CauseOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "there is not enough memory for it";
    } catch (const std::exception& e) {
        return *e.what() ? e.what() : "an unexpected error";
    } catch (const CFileException& e) {
        return e.Describe().str();
    } catch (...) {
        return "an unexpected error";
    }
}

namespace {

std::string ProgramName()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app ? QCoreApplication::applicationName().toStdString() : std::string();
}

} // namespace

std::string KeepUnsavedWorkInWords()
{
    return RecoveryLines(platform::KeepUnsavedWork(ProgramName()));
}

std::string KeepWorkAtUnchosenEnd(const std::function<void()>& beforeSteps)
{
    static bool kept = false;
    if (std::exchange(kept, true))
        return {};
    const std::string program = ProgramName();
    const std::vector<platform::RecoveryCopy> copies = platform::KeepUnsavedWork(program);
    const std::string lines = RecoveryLines(copies);
    for (const platform::RecoveryCopy& c : copies)
        if (!c.copy.IsEmpty() && !c.unrecorded.IsEmpty())
            NotifyDesktop(program, RecoveryLines({c}).substr(1));
    if (beforeSteps)
        beforeSteps();
    platform::RunEndingSteps(program);
    return lines;
}

void EndAfterUncaughtFailure(const std::exception_ptr& failure)
{
    static bool ending = false;
    try {
        std::string text = "The program met an error it cannot recover from, and ends: " + CauseOf(failure) + ".";
        if (!ending) {
            ending = true;
            text += KeepWorkAtUnchosenEnd();
            std::fprintf(stderr, "%s\n", text.c_str());
            platform::NoteCaughtFailure(text);
            platform::ShowMessageBox(0, text.c_str(), MB_OK | MB_ICONSTOP);
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
            platform::NoteCaughtFailure(text);
        }
    } catch (...) {
        std::fputs("The program met an error it cannot recover from, and ends.\n", stderr);
    }
    // Qt's state is broken (a failed allocation in its backing store, say):
    // going back into its event loop or its destructors may crash. The work
    // is kept; the process ends here.
    std::fflush(nullptr);
    std::_Exit(kUncaughtFailureExitCode);
}

void EndUncaughtFailuresWithABox()
{
    static const std::terminate_handler standard = std::set_terminate([] {
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread()) {
            const std::exception_ptr failure = std::current_exception();
            EndAfterUncaughtFailure(failure ? failure
                                            : std::make_exception_ptr(std::runtime_error("an unexpected error")));
        }
        if (standard)
            standard();
        std::abort();
    });
}

BOOL GuardCommand(const std::function<BOOL()>& command)
{
    try {
        return command();
    } catch (...) {
        ReportFailedCommand(std::current_exception());
    }
    return FALSE;
}

void PostCommand(QObject* context, std::function<void()> work)
{
    if (!context)
        context = QCoreApplication::instance();
    if (!context || !work)
        return;
    // Queued behind what waits now, as a posted message is.
    QMetaObject::invokeMethod(
        context,
        [work = std::move(work)] {
            ForceTestFault("posted", true);
            GuardCommand([&] {
                ForceTestFault("posted");
                work();
                return TRUE;
            });
        },
        Qt::QueuedConnection);
}

bool RepeatedGuard::Run(const std::function<void()>& handler)
{
    try {
        handler();
        m_lastCause.clear();
        return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        std::string cause;
        try {
            cause = CauseOf(failure);
        } catch (...) {
            cause = "an unexpected error";
        }
        if (cause != m_lastCause) {
            m_lastCause = cause;
            ReportFailedCommand(failure);
        } else {
            std::fprintf(stderr, "Again: %s\n", cause.c_str());
        }
    }
    return false;
}

#ifdef VELT_TEST_HOOKS
void ForceTestFault(const char* road, bool past)
{
    const char* file = std::getenv("VELT_TEST_FAULT");
    if (!file || !*file || !road)
        return;
    std::ifstream in(file);
    std::string named, where;
    if (!(in >> named) || named != road)
        return;
    in >> where;
    if ((where == "escape") != past)
        return;
    in.close();
    std::remove(file);
    throw std::runtime_error(std::string("a fault forced by a test in the road \"") + road + "\"");
}
#else
void ForceTestFault(const char*, bool)
{
}
#endif

} // namespace platform::ui
