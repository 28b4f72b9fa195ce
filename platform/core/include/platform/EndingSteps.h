#pragma once
// What a program does at an end its user did not choose (a shutdown's
// signal, the display gone, a fault past every guard), once the unsaved
// documents are kept: ends a run it holds keeping a restart file, records
// what the next start should say, removes a folder of its own from the
// temporary folder. A step counts while the object that registers it
// lives; the ending road runs every step then counting, in the order
// registered, on its own thread.
#include <functional>
#include <string>

#pragma GCC visibility push(default)

namespace platform {

class EndingStep {
public:
    // program: the name the ending program records its work under.
    using Step = std::function<void(const std::string& program)>;
    explicit EndingStep(Step step);
    ~EndingStep();
    EndingStep(const EndingStep&) = delete;
    EndingStep& operator=(const EndingStep&) = delete;

private:
    Step m_step;
};

// How long the steps may take together before the end comes without them;
// a step that waits (for a run to keep its restart file) waits less.
inline constexpr unsigned kEndingStepsSeconds = 60;

// Runs every step that counts now; nothing a step throws escapes. Only the
// road that ends the program calls it, once.
void RunEndingSteps(const std::string& program);

} // namespace platform

#pragma GCC visibility pop
