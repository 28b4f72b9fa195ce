#pragma once
// Failures a guard could only report: what a user's command threw (the
// program goes on) and what an event's handler threw past every command
// guard (the program ends). The guard tells the user; the observer learns
// of each as well, and the test programs' observer fails the test that
// ran into it, so that no test passes over a command that threw.
#include <functional>
#include <string>

#pragma GCC visibility push(default)

namespace platform {

using CaughtFailureObserver = std::function<void(const std::string& cause)>;

// Installs the observer (an empty one: none); returns the one it replaces.
CaughtFailureObserver SetCaughtFailureObserver(CaughtFailureObserver observer);
// Called by the guards with what failed, in words.
void NoteCaughtFailure(const std::string& cause);

} // namespace platform

#pragma GCC visibility pop
