#include "RunProcesses.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace velt::engine {

namespace {

// The state and session of a process from /proc/<pid>/stat; false when it is gone.
bool ReadStat(const char* pid, char& state, long& session)
{
    const std::string path = std::string("/proc/") + pid + "/stat";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[1024];
    ssize_t n = 0;
    while ((n = ::read(fd, text, sizeof text - 1)) < 0 && errno == EINTR) { }
    ::close(fd);
    if (n <= 0)
        return false;
    text[n] = '\0';
    // The command name may hold blanks and parentheses: the fields follow its last ')'.
    const char* nameEnd = nullptr;
    for (const char* c = text; *c; ++c)
        if (*c == ')')
            nameEnd = c;
    long parent = 0, group = 0;
    return nameEnd && std::sscanf(nameEnd + 1, " %c %ld %ld %ld", &state, &parent, &group, &session) == 4;
}

} // namespace

std::vector<pid_t> SessionMembers(pid_t session)
{
    std::vector<pid_t> members;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return members;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        char state = 0;
        long sid = 0;
        if (*end != '\0' || pid <= 0 || !ReadStat(entry->d_name, state, sid))
            continue;
        if (sid == session && state != 'Z' && state != 'X')
            members.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return members;
}

bool EndSession(pid_t session, std::chrono::milliseconds limit)
{
    if (session <= 1)
        return false;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The group is signalled only while a process of the session is
        // left: its number is then still the session's, never one the system
        // gave anew to an unrelated process.
        const std::vector<pid_t> members = SessionMembers(session);
        if (members.empty())
            return true;
        // The leader's group first: a process it starts meanwhile is in it.
        ::kill(-session, SIGKILL);
        for (const pid_t pid : members)
            ::kill(pid, SIGKILL);
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace velt::engine
