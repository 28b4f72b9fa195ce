// Linked into every test program. A server that a test started (a viewer,
// Runwatch, the engine) inherits the program's output and may wait out its
// idle time after the test has passed; the test runner waits until that
// output closes. At the end of the program such servers are ended.
#include "testing/LeftoverProcesses.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace {

// The parent of pid from /proc/<pid>/stat, whose second field (the name)
// may hold spaces and parentheses; 0 when it cannot be read.
pid_t ParentOf(const std::string& pid)
{
    std::ifstream in("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), {});
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2)
        return 0;
    return parent;
}

class LeftoverProcessesEnd : public ::testing::Environment {
public:
    void TearDown() override { EndLeftoverProcesses(); }
};

const auto* const leftoverProcessesEnd = ::testing::AddGlobalTestEnvironment(new LeftoverProcessesEnd);

} // namespace

int EndLeftoverProcesses()
{
    std::vector<std::pair<pid_t, pid_t>> table; // pid, parent
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (const pid_t parent = ParentOf(name))
            table.emplace_back(std::stoi(name), parent);
    }
    // Every descendant first, so that none is missed by being orphaned.
    std::vector<pid_t> below{::getpid()};
    for (std::size_t i = 0; i < below.size(); ++i)
        for (const auto& [pid, parent] : table)
            if (parent == below[i])
                below.push_back(pid);
    for (std::size_t i = 1; i < below.size(); ++i)
        ::kill(below[i], SIGTERM);
    return static_cast<int>(below.size()) - 1;
}

} // namespace testing_support
