// Linked into every test program: what a command's guard (or the event
// loop's last resort) caught fails the test that ran into it, where a user
// would have seen the box and the test would otherwise pass.
#include "platform/CaughtFailures.h"

#include <gtest/gtest.h>

namespace testing_support {

const bool caughtFailuresFailTheTest = [] {
    platform::SetCaughtFailureObserver([](const std::string& cause) { ADD_FAILURE() << cause; });
    return true;
}();

} // namespace testing_support
