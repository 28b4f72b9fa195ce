#pragma once
// The application object of every program with windows: it makes the Qt
// application, puts numbers back into the C locale, shows message boxes in
// real boxes, serves the system clipboard, runs the event loop and the
// nested loops, and starts the libraries that registered a start-up. The
// roads of the user's actions run under the command guard (CommandGuard.h),
// and an event's handler that throws past it ends the program there.
#include "platform/CString.h"
#include "platform/Types.h"
#include "platform/ui/CommandGuard.h"
#include "platform/ui/HelpBook.h"

#include <functional>
#include <memory>
#include <string>

#pragma GCC visibility push(default)

class QApplication;
class QEventLoop;

namespace platform {
struct MessageBoxRequest;
}
class QObject;

enum : UINT { HELP_CONTEXT = 1, HELP_QUIT = 2, HELP_INDEX = 3, HELP_FINDER = 11 };

namespace platform::ui {

class Application {
public:
    // name: the program's name (message box captions).
    Application(int& argc, char** argv, const char* name);
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* Instance();

    // Runs the registered library start-ups in order; FALSE at the first that
    // fails (it has shown its message): the program then stops.
    BOOL StartModules();

    int Run();
    void Quit(int code = 0);

    // The help file (HTML pages with their context map); WinHelp opens the
    // page of a context in the user's browser, or tells what failed.
    void SetHelpFilePath(const char* path);
    // The program's own help file, Help/<file> beside the program.
    void SetProgramHelp(const char* file);
    CString GetHelpFilePath() const { return m_help.GetPath().c_str(); }
    const HelpBook& GetHelpBook() const { return m_help; }
    virtual void WinHelp(DWORD data, UINT command);

    QApplication* GetQApplication() const { return m_app.get(); }
    // The name given at construction (the program's record of recovery
    // copies goes by it).
    const std::string& GetName() const { return m_name; }

private:
    std::unique_ptr<QApplication> m_app;
    HelpBook m_help;
    std::string m_name;
};

// For tests and for libraries used by programs without windows: the
// application object, made once when none exists.
Application* EnsureApplication(const char* name = "Velt");

// A library's start-up, run by Application::StartModules. Registered from a
// static initialiser of the library.
bool RegisterModuleStartup(const char* name, std::function<BOOL()> startup);

// Handles what is waiting in the event queue once and returns.
void PumpMessages();

// While one exists, windows keep painting and timers keep running but the
// user's input (mouse, keys, closing windows) is dropped, and the wait
// cursor shows. Nestable.
class UserInputBlocker {
public:
    UserInputBlocker();
    ~UserInputBlocker();
    UserInputBlocker(const UserInputBlocker&) = delete;
    UserInputBlocker& operator=(const UserInputBlocker&) = delete;
    static bool IsBlocking();
};

// Runs a blocking call (a run, an outside program) on a worker thread while
// the windows keep painting and the user's input is dropped; returns when it
// is done. An exception of the call is thrown again here.
void RunWithoutUserInput(const std::function<void()>& work);

// A nested event loop: Exec returns when Exit is called.
class NestedLoop {
public:
    NestedLoop();
    ~NestedLoop();
    int Exec(bool excludeUserInput = false);
    void Exit(int code = 0);
    bool IsRunning() const;

private:
    std::unique_ptr<QEventLoop> m_loop;
};

// Shows a message box in a real box (the handler that Application installs
// on a platform with a screen); from another thread, the user-interface
// thread shows it while the caller waits. A box whose withdrawn answers
// true goes unanswered, within a tenth of a second (platform::kBoxWithdrawn).
int ShowQtMessageBox(const char* caption, const char* text, UINT type,
                     const std::function<bool()>& withdrawn = {});
// The same for a whole request, the texts of its buttons with it.
int ShowQtMessageBox(const platform::MessageBoxRequest& request);

// True when the windows go to no screen (the offscreen and minimal
// platforms): no one can answer a box, so boxes print their text to
// standard error and take their default answer, and a program waits on no
// window of its own.
bool NobodySeesWindows();

} // namespace platform::ui

#pragma GCC visibility pop
