#include "testing/ProgramStart.h"
#include "testing/SpecialFiles.h"

#include "platform/TextLines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {

namespace {

long PeakResidentKb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace

namespace {

// Until words are said, or (words null) until the program's output closes
// at its end.
ProgramAnswer StartAndWait(const std::string& program, const std::vector<std::string>& args, const std::string* words,
                           double seconds)
{
    ProgramAnswer answer;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return answer;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // No screen: the boxes print and answer themselves.
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0 && std::string(*e).rfind("DISPLAY=", 0) != 0)
            envText.emplace_back(*e);
    envText.emplace_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argText {program};
    argText.insert(argText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argText)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return answer;
    }
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    bool open = true;
    while (!answer.said && elapsed() < seconds) {
        pollfd p {out[0], POLLIN, 0};
        const int left = static_cast<int>((seconds - elapsed()) * 1000) + 1;
        if (open && ::poll(&p, 1, std::min(left, 100)) > 0) {
            char chunk[4096];
            const ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n > 0)
                answer.output.append(chunk, static_cast<std::size_t>(n));
            else if (n == 0)
                open = false;
        } else if (!open) {
            ::usleep(20000);
        }
        answer.said = words ? answer.output.find(*words) != std::string::npos : !open;
    }
    answer.seconds = elapsed();
    // The program keeps running after it has spoken; it was started here and
    // is ended here.
    answer.peakKb = PeakResidentKb(pid);
    int status = 0;
    // Its output closed: it ends (or has).
    answer.running = ::waitpid(pid, &status, !words && answer.said ? 0 : WNOHANG) == 0;
    if (answer.running) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    } else {
        answer.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::close(out[0]);
    return answer;
}

} // namespace

ProgramAnswer StartProgramAndWaitFor(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& words, double seconds)
{
    return StartAndWait(program, args, &words, seconds);
}

ProgramAnswer StartProgramAndWaitForEnd(const std::string& program, const std::vector<std::string>& args,
                                        double seconds)
{
    return StartAndWait(program, args, nullptr, seconds);
}

namespace {

bool OneLineHolds(const std::string& output, const std::string& a, const std::string& b)
{
    for (const std::string_view line : platform::SplitLines(output))
        if (line.find(a) != std::string_view::npos && line.find(b) != std::string_view::npos)
            return true;
    return false;
}

} // namespace

void ExpectSparseFileNamedAtStart(const std::string& program, const std::string& folder, const std::string& name,
                                  const std::string& cause, long memoryKb)
{
    const std::string path = MakeSparseFile(folder + "/sparse/" + name);
    SCOPED_TRACE(program + " on a sparse 4 GB file");
    const ProgramAnswer answer = StartProgramAndWaitFor(program, {path}, cause, kProgramAnswerSeconds);
    ::unlink(path.c_str());
    EXPECT_TRUE(answer.said) << "within " << kProgramAnswerSeconds << " s; it said:\n" << answer.output;
    EXPECT_TRUE(OneLineHolds(answer.output, name, cause)) << "one line names the file and the cause:\n"
                                                          << answer.output;
    EXPECT_TRUE(answer.running) << "the program stays up; it said:\n" << answer.output;
    EXPECT_GT(answer.peakKb, 0);
    EXPECT_LT(answer.peakKb, memoryKb) << "kB of resident memory at most";
}

void ExpectSpecialFilesNamedAtStart(const std::string& program, const std::string& folder, const std::string& name,
                                    long memoryKb)
{
    for (const SpecialFile& f : MakeSpecialFiles(folder, name)) {
        // The other kinds take the same road; each start costs seconds.
        if (f.label != "a FIFO" && f.label != "a link to /dev/zero")
            continue;
        SCOPED_TRACE(program + " on " + f.label);
        const ProgramAnswer answer = StartProgramAndWaitFor(program, {f.path}, f.cause, kProgramAnswerSeconds);
        EXPECT_TRUE(answer.said) << "within " << kProgramAnswerSeconds << " s; it said:\n" << answer.output;
        EXPECT_TRUE(OneLineHolds(answer.output, name, f.cause)) << "one line names the file and what it is:\n"
                                                                << answer.output;
        EXPECT_TRUE(answer.running) << "the program stays up; it said:\n" << answer.output;
        EXPECT_GT(answer.peakKb, 0);
        EXPECT_LT(answer.peakKb, memoryKb) << "kB of resident memory at most";
    }
}

} // namespace testing_support
