// Ending the processes of a run's session, as the guard does once the
// run's host has gone.
#include "RunProcesses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace velt::engine;

namespace {

// A child that leads a process group of its own within this session.
pid_t GroupLeaderChild()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        for (;;)
            ::pause();
    }
    ::setpgid(pid, pid); // whichever of the two comes first
    return pid;
}

} // namespace

// A session none of whose processes is left may have had its number given
// to another process since: the group of that number is not the run's and
// is left alone, where the session's own processes all end.
TEST(RunProcesses, EndSessionEndsTheSessionsProcessesAndNoGroupOfItsNumberOutsideIt)
{
    const pid_t stranger = GroupLeaderChild();
    ASSERT_GT(stranger, 0);
    ASSERT_TRUE(SessionMembers(stranger).empty()) << "it leads a group, not a session";
    EXPECT_TRUE(EndSession(stranger, std::chrono::seconds(1)));
    EXPECT_EQ(::waitpid(stranger, nullptr, WNOHANG), 0) << "a process outside the session was killed";

    const pid_t leader = ::fork();
    if (leader == 0) {
        ::setsid();
        GroupLeaderChild(); // a rank in a group of its own
        for (;;)
            ::pause();
    }
    ASSERT_GT(leader, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (SessionMembers(leader).size() < 2 && std::chrono::steady_clock::now() < until)
        ::usleep(10000);
    ASSERT_EQ(SessionMembers(leader).size(), 2u);
    EXPECT_TRUE(EndSession(leader, std::chrono::seconds(5)));
    int status = 0;
    EXPECT_EQ(::waitpid(leader, &status, 0), leader);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(SessionMembers(leader).empty());

    ::kill(stranger, SIGKILL);
    ::waitpid(stranger, nullptr, 0);
}
