#pragma once
// A notification on the user's desktop (the freedesktop notification
// service on the session bus), for what must reach the user when no window
// of the program can say it: the program is ending.
#include <string>

#pragma GCC visibility push(default)

namespace platform::ui {

// Shows text under the program's name until the user dismisses it. False
// when there is no session bus or no notification service answered within
// two seconds.
bool NotifyDesktop(const std::string& program, const std::string& text);

} // namespace platform::ui

#pragma GCC visibility pop
