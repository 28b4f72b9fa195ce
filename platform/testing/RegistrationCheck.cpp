// Linked into every test program: a registration refused at start-up or
// during the tests (two modules declaring one dialog template id, ...)
// fails the program.
#include "platform/RefusedRegistrations.h"
#include "testing/LeftoverProcesses.h"

#include <gtest/gtest.h>

namespace testing_support {

class RefusedRegistrationCheck : public ::testing::Environment {
public:
    void SetUp() override { Check(); }
    void TearDown() override { Check(); }

private:
    static void Check()
    {
        for (const std::string& refused : platform::RefusedRegistrations())
            ADD_FAILURE() << refused;
    }
};

const auto* const refusedRegistrationCheck = ::testing::AddGlobalTestEnvironment(new RefusedRegistrationCheck);

// A server that a test started (a viewer, Runwatch, the engine) inherits the
// program's output and may wait out its idle time after the test has passed,
// and the test runner waits until that output closes: the program ends such
// servers when its tests are done.
class LeftoverProcessesEnd : public ::testing::Environment {
public:
    void TearDown() override { EndLeftoverProcesses(); }
};

const auto* const leftoverProcessesEnd = ::testing::AddGlobalTestEnvironment(new LeftoverProcessesEnd);

} // namespace testing_support
