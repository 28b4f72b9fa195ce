// Linked into every test program: a registration refused at start-up or
// during the tests (two modules declaring one dialog template id, ...)
// fails the program.
#include "platform/RefusedRegistrations.h"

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

} // namespace testing_support
