#include "testing/LeftoverProcesses.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

namespace {

// The parent of pid from /proc/<pid>/stat, whose second field (the name)
// may hold spaces and parentheses; 0 when it cannot be read. Read with
// plain calls: a process that ends meanwhile makes the read fail, which a
// stream would throw for.
pid_t ParentOf(const std::string& pid)
{
    const int fd = ::open(("/proc/" + pid + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    const std::string stat(buffer, static_cast<std::size_t>(n));
    const auto nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos)
        return 0;
    char state = 0;
    int parent = 0;
    if (std::sscanf(stat.c_str() + nameEnd + 1, " %c %d", &state, &parent) != 2)
        return 0;
    return parent;
}

} // namespace

int EndLeftoverProcesses()
{
    std::vector<std::pair<pid_t, pid_t>> table; // pid, parent
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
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
