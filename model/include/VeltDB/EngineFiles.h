#pragma once
#include "platform/File.h"

#include <cstdint>

#pragma GCC visibility push(default)

namespace velt::db {

// What the engine and the programs that read its files share: the file
// tails and the line of the status file that marks a normal end.

namespace EngineFiles {

// The main program's string 2001 must be this text: the status dialog
// finds a normal end by this substring.
inline constexpr const char kNormalEndMarker[] = "MD run ended normally.";
// The end of the status line of a run whose input the engine's checks
// refused before any step: the error file then says what in the input.
inline constexpr const char kInputRefusedMarker[] = "stopped: the engine input cannot be run.";
// The start of a check run's closing line, before its count of warnings
// ("Check finished with 2 warnings.").
inline constexpr const char kCheckFinishedPrefix[] = "Check finished with ";

inline constexpr const char kInputTail[] = ".exp";
inline constexpr const char kTrajectoryTail[] = ".sim";
inline constexpr const char kRestartTail[] = ".rst";
inline constexpr const char kStatusTail[] = ".sts";
inline constexpr const char kMessageTail[] = ".msg";
inline constexpr const char kWarningTail[] = ".kes";
inline constexpr const char kErrorTail[] = ".err";

// The status, message, warning and error files: lines the engine writes
// about a run; far more is no such file.
inline constexpr platform::ReadLimit kReportLimit {std::uint64_t(256) << 20, "an engine report file"};

} // namespace EngineFiles

} // namespace velt::db

#pragma GCC visibility pop
