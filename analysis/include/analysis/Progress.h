#pragma once
// Progress of the running analysis, shared between the worker thread that
// computes and the dialog that shows it: a count, a total and a cancel flag
// per analysis, read by the dialog's timer. The worker also waits while the
// dialog asks whether to stop, so that nothing is finished behind the
// question.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

namespace velt::analysis {

class Progress {
public:
    // Called by an analysis when its loop starts.
    void Start(int total);
    // A later pass of the same run: count and total anew, the cancel flag
    // kept, so that a stop asked for between the passes still holds.
    void Restart(int total)
    {
        total_.store(total, std::memory_order_relaxed);
        count_.store(0, std::memory_order_relaxed);
    }
    void Step() { count_.fetch_add(1, std::memory_order_relaxed); }
    void SetCount(int count) { count_.store(count, std::memory_order_relaxed); }

    int Count() const { return count_.load(std::memory_order_relaxed); }
    int Total() const { return total_.load(std::memory_order_relaxed); }
    void Cancel() { cancel_.store(1, std::memory_order_relaxed); }
    bool Cancelled() const { return cancel_.load(std::memory_order_relaxed) != 0; }

    // A failure the analysis explains itself (result ANALYSIS_FAILED);
    // cleared by Start. Set and read on the worker's side of the run.
    void Fail(std::string message) { message_ = std::move(message); }
    const std::string& Message() const { return message_; }

    // The worker's poll between steps: waits while paused, then answers
    // whether the run was cancelled.
    bool Poll();

    // Held by the dialog while its question is open.
    static void Pause();
    static void Resume();

private:
    std::atomic<int> count_ {0};
    std::atomic<int> total_ {0};
    std::atomic<int> cancel_ {0};
    std::string message_;
};

// The result of an analysis that failed with its own message.
constexpr int ANALYSIS_FAILED = 8;

// Per cent done, count ÷ total × 100; 0 while the total is 0.
double ProgressPercent(const Progress& progress);

// Remaining seconds, (int)((100 ÷ p − 1) × elapsed); meaningful for p > 0.
int RemainingSeconds(double percent, long long elapsedSeconds);

} // namespace velt::analysis
