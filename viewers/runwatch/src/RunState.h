#pragma once
// What one run shares between the engine's thread and the user-interface
// thread: the figures the engine sets and the switches it reads (atomics),
// and the hand-over of live blocks, which run on the user-interface thread
// while the engine waits.
#include "platform/GlobalMemory.h"
#include "platform/LocalServer.h"

#include <atomic>
#include <ctime>
#include <functional>

namespace velt::runwatch {

// The engine's entry: input name and its length; returns when the run ended.
using EngineEntry = int (*)(const char* name, int length);

struct RunState {
    std::atomic<int> maxStep {100};
    std::atomic<int> currentStep {0};
    std::atomic<int> canceled {0};
    std::atomic<int> display3d {0};
    std::atomic<int> displayGraph {0};
    // Set by the progress dialog while it exists; called on the
    // user-interface thread. Without one, blocks are freed at once.
    std::function<platform::HRESULT(HGLOBAL)> dataChange;
    std::function<void()> dataRemain;
    // The clock of the progress figures (tests set their own).
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
};

// The one run of this process.
RunState& CurrentRun();

// The callbacks' work, on the user-interface thread whatever thread calls.
platform::HRESULT HandOverBlock(HGLOBAL block);
void HandOverRemain();

} // namespace velt::runwatch
