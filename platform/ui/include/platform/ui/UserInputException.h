#pragma once
// An exception to the user-input blocker of Application.h.
#include "platform/ui/Application.h"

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

} // namespace platform::ui

#pragma GCC visibility pop
