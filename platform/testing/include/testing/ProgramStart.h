#pragma once
// One of the suite's programs started as a user starts it: a process of its
// own, with no screen (its message boxes then print to standard error and
// answer themselves), watched until it has said something or time is up,
// and then ended.
#include <string>
#include <vector>

namespace testing_support {

// What a program started on one file may take to answer and how much
// resident memory: 3 s and 200 MB, or in the test build what the address
// sanitizer adds (its shadow memory, and a start some ten times slower on
// a loaded machine). A program that waits on a FIFO never answers, and one
// that reads a device without end passes any bound.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double kProgramAnswerSeconds = 30.0;
inline constexpr long kProgramStartMemoryKb = (200 + 200) * 1024;
#else
inline constexpr double kProgramAnswerSeconds = 3.0;
inline constexpr long kProgramStartMemoryKb = 200 * 1024;
#endif

struct ProgramAnswer {
    bool said = false; // the words waited for came within the time
    double seconds = 0.0; // from the start until they came (or the time)
    std::string output; // what it wrote to standard output and error
    long peakKb = -1; // its largest resident memory (VmHWM) before it was ended
    bool running = false; // still there when it was ended: it stayed up
    int exitCode = -1; // how it ended by itself (128 + the signal's number for one)
};

// Starts program with args in the test's environment (its home,
// configuration and program folders), waits up to seconds for words in
// its output, then ends it.
ProgramAnswer StartProgramAndWaitFor(const std::string& program, const std::vector<std::string>& args,
                                     const std::string& words, double seconds);
// The same, waiting up to seconds for the program to end by itself.
ProgramAnswer StartProgramAndWaitForEnd(const std::string& program, const std::vector<std::string>& args,
                                        double seconds);

// Starts program on a FIFO and on a link to /dev/zero named name under
// folder, and expects it to say within kProgramAnswerSeconds which file it
// is and what stands there, to stay up, and to stay within memoryKb of
// resident memory.
void ExpectSpecialFilesNamedAtStart(const std::string& program, const std::string& folder, const std::string& name,
                                    long memoryKb);

// Starts program on a sparse 4 GB file named name under folder, and
// expects it to say within kProgramAnswerSeconds, in one line, the file's
// name and cause (the words of its refusal), to stay up, and to stay
// within memoryKb of resident memory: the file is judged by its head, not
// read.
void ExpectSparseFileNamedAtStart(const std::string& program, const std::string& folder, const std::string& name,
                                  const std::string& cause, long memoryKb);

} // namespace testing_support
