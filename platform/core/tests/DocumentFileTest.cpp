// What a document knows of its file beyond its path: whether another window
// or program has put other content there since it was read or written, and
// whether another process of the user holds it open.
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/FileInUseMark.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <atomic>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testing_support::TempEnvironment;

namespace {

// Sets the file's modification time a second later than it is.
void Touch(const std::string& path)
{
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 1, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

} // namespace

// Only other content counts as a change: a file replaced by a rename (as
// every save here replaces it) or rewritten in place with other bytes; not
// a file touched or written again with the same bytes, nor one that is gone.
TEST(DocumentFile, TheIdentityTellsOtherContentFromTheSame)
{
    TempEnvironment env;
    const std::string path = env.WriteFile("argon.zep", "a = 17.1");
    struct Case {
        const char* what;
        std::function<void()> change;
        bool changed;
    } cases[] = {
        {"nothing", [] {}, false},
        {"touched", [&] { Touch(path); }, false},
        {"the same bytes under a new file", [&] {
             env.WriteFile("other", "a = 17.1");
             std::filesystem::rename(env.Path("other"), path);
         }, false},
        {"other bytes of the same length, in place", [&] {
             env.WriteFile("argon.zep", "a = 18.5");
             Touch(path);
         }, true},
        // In the same tick of the file system's clock: size and times stay.
        {"other bytes of the same length, in place, at once", [&] { std::ofstream(path) << "a = 18.5"; }, true},
        {"another window's save", [&] {
             env.WriteFile("other", "a = 17.1, b = 19");
             std::filesystem::rename(env.Path("other"), path);
         }, true},
        {"gone", [&] { std::filesystem::remove(path); }, false},
    };
    for (const Case& c : cases) {
        env.WriteFile("argon.zep", "a = 17.1");
        const platform::FileIdentity read = platform::FileIdentity::OfFile(path);
        ASSERT_TRUE(read.IsKnown());
        EXPECT_TRUE(read.IsOf(env.Path("./argon.zep"))) << c.what;
        c.change();
        EXPECT_EQ(read.ContentChanged(), c.changed) << c.what;
    }
    EXPECT_FALSE(platform::FileIdentity().ContentChanged());
    EXPECT_FALSE(platform::FileIdentity::OfFile(env.Path("missing.zep")).IsKnown());
    EXPECT_NE(platform::HashBytes(std::string(100, 'a')), platform::HashBytes(std::string(99, 'a') + "b"));
    EXPECT_NE(platform::HashBytes(std::string(64, 'a') + "x"), platform::HashBytes(std::string(64, 'a') + "y"));
}

namespace {

// Another program's ways of writing a file: over its bytes in place, or a
// new file put in its place; with as many bytes or others.
std::string raceTarget;
int raceRound = 0;
bool raceArmed = false;

void WriteLikeAnotherProgram(const std::string& path, int round)
{
    const std::string bytes = round % 3 == 2 ? "a = 18.52" : "a = 18." + std::to_string(round % 10);
    if (round % 2 == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0) << path << ": " << std::strerror(errno);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
    } else {
        const std::string other = path + ".other";
        const int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << other << ": " << std::strerror(errno);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        ::close(fd);
        ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
    }
}

} // namespace

// Another program writes the file between its read and the identity taken
// of it, each way it may: the content read is not what is there, and a
// save must ask every time.
TEST(DocumentFile, AWriteBetweenTheReadAndItsIdentityIsAlwaysSeen)
{
    TempEnvironment env;
    raceTarget = env.Path("argon.zep");
    const auto previous = platform::FileIdentity::SetTakingSeam([](const std::string& path) {
        if (path == raceTarget && std::exchange(raceArmed, false))
            WriteLikeAnotherProgram(path, raceRound);
    });
    int unseen = 0;
    for (raceRound = 0; raceRound < 100; ++raceRound) {
        std::ofstream(raceTarget) << "a = 17.1";
        std::string bytes;
        platform::FileIdentity read;
        raceArmed = true;
        ASSERT_TRUE(platform::ReadWholeFile(raceTarget, bytes, platform::kAnyFileLimit, nullptr, &read));
        ASSERT_EQ(bytes, "a = 17.1");
        unseen += !read.ContentChanged();
    }
    platform::FileIdentity::SetTakingSeam(previous);
    EXPECT_EQ(unseen, 0) << "of 100 rounds";
}

// The same with another program that writes the file over and over while
// it is read: whatever content the identity is of, a file that holds
// other content afterwards is told changed.
TEST(DocumentFile, AFileWrittenOverAndOverWhileReadIsNeverTakenAsUnchanged)
{
    TempEnvironment env;
    const std::string path = env.WriteFile("argon.zep", "a = 17.1");
    int unseen = 0, raced = 0;
    for (int round = 0; round < 100; ++round) {
        std::ofstream(path) << "a = 17.1";
        std::atomic<bool> stop {false};
        std::thread other([&] {
            for (int i = round; !stop.load(); ++i)
                WriteLikeAnotherProgram(path, i);
        });
        const platform::FileIdentity read = platform::FileIdentity::OfFile(path);
        stop = true;
        other.join();
        std::string now;
        ASSERT_TRUE(platform::ReadWholeFile(path, now));
        if (read.IsKnown() && platform::HashBytes(now) != read.ContentHash()) {
            ++raced;
            unseen += !read.ContentChanged();
        }
    }
    EXPECT_EQ(unseen, 0) << "of " << raced << " rounds with other content at the end";
}

// A mark holds while its process does, and only other processes' marks
// count; a process that was killed leaves none that counts.
TEST(DocumentFile, AMarkOfAnotherProcessHoldsUntilItEnds)
{
    TempEnvironment env;
    const std::string path = env.WriteFile("argon.zep", "x");
    platform::FileInUseMark own;
    ASSERT_TRUE(own.Take(path));
    EXPECT_FALSE(platform::FileInUseMark::HeldElsewhere(path)) << "this process's own mark";

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        platform::FileInUseMark mark;
        const char ok = mark.Take(env.Path("./argon.zep")) ? 1 : 0;
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(other, 0);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, 1);
    EXPECT_TRUE(platform::FileInUseMark::HeldElsewhere(path));
    EXPECT_FALSE(platform::FileInUseMark::HeldElsewhere(env.WriteFile("other.zep", "y")));
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    EXPECT_FALSE(platform::FileInUseMark::HeldElsewhere(path)) << "the killed process's mark";
    ::close(ready[0]);
    ::close(ready[1]);
}
