#pragma once
// The run request "3DKesZepData2" and the progress figures of the dialog.
#include <ctime>
#include <optional>
#include <string>

namespace velt::runwatch {

inline constexpr char kRunRequestFormat[] = "3DKesZepData2";

enum class RunMode { Normal = 0, Estimate = 1, Check = 2 };

struct RunRequest {
    std::string folder; // the run folder
    std::string name; // the input name, no folder, no extension
    RunMode mode = RunMode::Normal;
};

// "folder/name", optionally followed by a tab and "-E" or "-C". Senders join
// folder and name with '/'; a backslash is a plain file-name character. None
// when there is no '/' or the name is empty.
std::optional<RunRequest> ParseRunRequest(const std::string& text);

// "%d sec.", "%d min. %d sec.", "%d hrs. %d min. %d sec."
std::string ElapsedText(long long seconds);
// As elapsed, but "%d hrs. %d min." past an hour and "%d min." from 30 minutes.
std::string RemainingText(long long seconds);
// The C library's asctime form of a local time, without its line end.
std::string AscTime(std::time_t t);

struct Progress {
    int percent = 0; // truncated
    bool reached = false; // 100 % or more: the run-ended mark
    std::string elapsed;
    std::string remaining; // the calculating text before any progress
    std::string endTime; // empty before any progress
};

// The figures of one timer tick. A maximum step of 0 or less shows 0 %.
Progress ComputeProgress(int maxStep, int currentStep, std::time_t start, std::time_t now);

} // namespace velt::runwatch
