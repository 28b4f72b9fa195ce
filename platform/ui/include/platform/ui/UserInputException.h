#pragma once
// An exception to the user-input blocker of Application.h.
#include "platform/ui/Application.h"

#include <functional>

class QWidget;

#pragma GCC visibility push(default)

namespace platform::ui {

// While one exists, a UserInputBlocker lets the user's input through to this
// widget and its children (the Cancel button of a long task). Nestable.
class UserInputException {
public:
    explicit UserInputException(QWidget* widget);
    ~UserInputException();
    UserInputException(const UserInputException&) = delete;
    UserInputException& operator=(const UserInputException&) = delete;

private:
    QWidget* m_widget;
};

// While one exists, the user's closing of window (its close box, the window
// manager's close key) during a blocker is refused as every input is, and
// then ask is called, from the event loop, to tell the user what can be
// done: a window does not close without a word.
class CloseRequestWhileBlocked {
public:
    CloseRequestWhileBlocked(QWidget* window, std::function<void()> ask);
    ~CloseRequestWhileBlocked();
    CloseRequestWhileBlocked(const CloseRequestWhileBlocked&) = delete;
    CloseRequestWhileBlocked& operator=(const CloseRequestWhileBlocked&) = delete;

private:
    QWidget* m_window;
};

} // namespace platform::ui

#pragma GCC visibility pop
