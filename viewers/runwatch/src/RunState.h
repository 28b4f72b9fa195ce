#pragma once
// What one run shares between the engine's thread and the user-interface
// thread: the figures the engine sets and the switches it reads (atomics),
// and the hand-over of live blocks, which the engine's thread passes to the
// viewers' senders, so that neither thread waits for a viewer.
#include "platform/GlobalMemory.h"
#include "platform/LocalServer.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>

namespace velt::runwatch {

// The engine's entry: input name and its length; returns when the run ended,
// with one of the results below.
using EngineEntry = int (*)(const char* name, int length);
inline constexpr int kEngineNormalEnd = 0;
inline constexpr int kEngineFailed = 1;
inline constexpr int kEngineCancelled = 2;

struct RunState {
    std::atomic<int> maxStep {100};
    std::atomic<int> currentStep {0};
    std::atomic<int> canceled {0};
    std::atomic<int> display3d {0};
    std::atomic<int> displayGraph {0};
    // The engine is inside its entry: from just before it is called until it
    // has returned.
    std::atomic<bool> engineRunning {false};
    // Set by the progress dialog while it exists; called on the engine's
    // thread. Without one, blocks are freed at once.
    std::function<platform::HRESULT(HGLOBAL)> dataChange;
    std::function<void()> dataRemain;
    // The engine's sentence on why the run failed; set on its thread, read
    // once the engine has returned.
    std::string failure;
    // The clock of the progress figures (tests set their own).
    std::function<std::time_t()> clock = [] { return std::time(nullptr); };
};

// The one run of this process.
RunState& CurrentRun();

// At an end Runwatch did not choose (a shutdown, the display gone): a run
// still going ends as a cancel that keeps a restart file where it stops, so
// that it can be continued from the step it reached. Waits for the engine
// to return, kKeepRestartSeconds at most.
void EndRunKeepingRestart();
inline constexpr int kKeepRestartSeconds = 45;

// The callbacks' work, on the thread that calls.
platform::HRESULT HandOverBlock(HGLOBAL block);
void HandOverRemain();

} // namespace velt::runwatch
