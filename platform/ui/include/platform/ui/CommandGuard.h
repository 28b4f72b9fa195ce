#pragma once
// The command guard: every road by which an action of the user's enters a
// program (a menu item, a key, a button, a timer, a paint, a drop, a posted
// command) runs under it. What such an action throws ends that action only;
// what escapes every guard ends the program, after the unsaved work went to
// recovery copies. It stands on nothing else of the window layer but the
// desktop's notifications.
#include "platform/Types.h"

#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#pragma GCC visibility push(default)

class QObject;

namespace platform::ui {

// Runs a command of the user's (a menu item, a key, a button). What it
// throws ends that command only: a box says what failed, the program and
// its documents stay, and FALSE is returned; the observer of caught
// failures learns of it too (in a test program, the test fails).
BOOL GuardCommand(const std::function<BOOL()>& command);

// A handler of a Qt signal (a widget's click, a selection, a cell edited,
// a menu about to show) that runs as a command of the user's, under
// GuardCommand:
//   QObject::connect(list, &QListWidget::itemClicked, list, Guarded([this] { OnClick(); }));
// (It takes as many of the signal's arguments as the slot does.)
template <class Slot>
auto Guarded(Slot slot)
{
    return [slot = std::move(slot)](auto&&... args) mutable requires std::is_invocable_v<Slot&, decltype(args)...>
    {
        GuardCommand([&]() -> BOOL {
            slot(std::forward<decltype(args)>(args)...);
            return TRUE;
        });
    };
}

// Runs work as a command of the user's (GuardCommand) once the events now
// waiting have been handled: a command posted to the event loop. Nothing
// runs when context (the application when null) has gone by then.
void PostCommand(QObject* context, std::function<void()> work);

// Guards a handler that the event loop runs again and again (a timer's, a
// paint): what it throws is said as GuardCommand says it, but once, not at
// every turn, until the handler has run through again or throws another
// cause.
class RepeatedGuard {
public:
    // False when the handler threw.
    bool Run(const std::function<void()>& handler);

private:
    std::string m_lastCause;
};

// What a failure was, in words ("there is not enough memory for it").
std::string CauseOf(const std::exception_ptr& failure);

// What an event's handler threw past every guard cannot be recovered from:
// it has unwound through Qt's frames, whose state can no longer be trusted.
// Each modified document's recovery copy is written first
// (platform::KeepUnsavedWork); a box then says why the program ends and
// where that work is, and the process ends with kUncaughtFailureExitCode
// without going back into Qt.
[[noreturn]] void EndAfterUncaughtFailure(const std::exception_ptr& failure);
inline constexpr int kUncaughtFailureExitCode = 70;

// Makes a failure that no code of the user-interface thread catches (one
// thrown by a program's start-up, outside the event loop, or through a
// function that may not throw) end the program through
// EndAfterUncaughtFailure, where it would abort without a word. Once per
// process; other threads keep the standard end.
void EndUncaughtFailuresWithABox();

// Writes each modified document's recovery copy for this program (named as
// the Qt application is) and says, a line for each, where its unsaved work
// went or why it could not be kept.
std::string KeepUnsavedWorkInWords();

// The same at an end the user did not choose, once: then, after
// beforeSteps, the program's ending steps (platform/EndingSteps.h) run. A
// copy that the next start cannot find by itself is told to the desktop's
// notifications as well.
std::string KeepWorkAtUnchosenEnd(const std::function<void()>& beforeSteps = {});

// A test's hook into the roads by which actions enter a program. It exists
// only in builds made for the tests (VELT_TEST_HOOKS); elsewhere it does
// nothing. There, when the environment variable VELT_TEST_FAULT names a file
// that holds road's name (followed by "escape" for past), the file goes and
// the call throws: inside the road's guard (past false) or, where a road
// calls it before its guard (past true), past every guard.
void ForceTestFault(const char* road, bool past = false);

} // namespace platform::ui

#pragma GCC visibility pop
