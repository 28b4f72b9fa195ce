#include "platform/EndingSteps.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Held while the steps run: an owner that goes meanwhile waits until its
// step is done, so that no step runs on what is gone.
std::recursive_mutex stepsLock;
std::vector<EndingStep::Step*>& Steps()
{
    static std::vector<EndingStep::Step*> steps;
    return steps;
}

} // namespace

EndingStep::EndingStep(Step step) : m_step(std::move(step))
{
    std::lock_guard<std::recursive_mutex> hold(stepsLock);
    Steps().push_back(&m_step);
}

EndingStep::~EndingStep()
{
    std::lock_guard<std::recursive_mutex> hold(stepsLock);
    std::erase(Steps(), &m_step);
}

void RunEndingSteps(const std::string& program)
{
    std::lock_guard<std::recursive_mutex> hold(stepsLock);
    const std::vector<EndingStep::Step*> steps = Steps();
    for (EndingStep::Step* step : steps) {
        try {
            if (*step)
                (*step)(program);
        } catch (...) {
            // The next step keeps its chance.
        }
    }
}

} // namespace platform
