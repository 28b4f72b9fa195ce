#include "platform/Process.h"
#include "testing/TestEnvironment.h"
#include "testing/ProcessGone.h"

#include <gtest/gtest.h>

using testing_support::TempEnvironment;

TEST(Process, RunsWithArgumentVectorInWorkingFolderAndReturnsExitCode)
{
    TempEnvironment env;
    // An argument with blanks and quotes reaches the program as one word.
    auto r = platform::StartProcess("/bin/sh", {"-c", "printf '%s' \"$1\" > out.txt; exit 3", "sh", "a \"b\" c"},
                                    env.Root(), true);
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(TempEnvironment::ReadFile(env.Path("out.txt")), "a \"b\" c");
}

TEST(Process, MissingProgramIsNotStarted)
{
    auto r = platform::StartProcess("/nonexistent/program", {}, {}, true);
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
}

TEST(Process, StartWithoutWaitingThenWait)
{
    auto r = platform::StartProcess("/bin/sh", {"-c", "exit 7"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(platform::WaitProcess(r.pid), 7);
}

TEST(Process, AProgramNobodyWaitsForLeavesNoZombie)
{
    auto r = platform::StartDetachedProcess("/bin/sh", {"-c", "exit 0"});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_TRUE(testing_support::ProcessGone(r.pid)) << "the ended program is still in the process table";
    EXPECT_FALSE(platform::StartDetachedProcess("/nonexistent/program", {}).started);
}
