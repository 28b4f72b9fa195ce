#pragma once
// The trajectory test of the analysis front ends: the few header fields
// they show (step range, time step, reference length) and whether the
// analysis program can read the file at all. Only the fixed-count layouts
// the analyses read pass: the oldest one (a 20-byte title first) and the
// current one (magic 0xcdb0b3bc, 256-byte title), with a step range that
// stores at least one frame.
#include <cstdint>
#include <string>
#include <string_view>

namespace velt::analysis {

// What CheckSimFormat answers.
enum SimFormat : int {
    SIM_USABLE = 0,
    SIM_CHANGING_COUNT = 1, // the atom or molecule count changes with time
    SIM_INCORRECT = 2 // missing, unreadable or no trajectory the analyses take
};

inline constexpr std::uint32_t kSimMagicFixed = 0xcdb0b3bcu;
inline constexpr std::uint32_t kSimMagicChanging = 0xcdb0b3bdu;
inline constexpr std::uint32_t kSimMagicChangingOld = 0xcdb0b2b2u;

struct SimHeaderInfo {
    std::uint32_t magic = 0; // 0 without a magic record
    std::int32_t totalSteps = 0, firstStep = 0, lastStep = 0, interval = 0;
    float timeStep = 0.0f; // fs
    float referenceLength = 0.0f; // Å, the default histogram range
    int frameCount = 0; // stored frames: steps i in 1..N, F <= i <= L, I | (i - F)

    // Reads the header records of the file's first bytes; a SimFormat. The
    // record stays zeroed unless the answer is SIM_USABLE.
    int Parse(std::string_view bytes);
    int Read(const std::string& path);
    void Clear() { *this = SimHeaderInfo(); }
};

// The first stored step, the first F + k·I from step 1 on (F itself when it
// is 1 or more); the interval must be at least 1.
std::int64_t FirstStoredStep(std::int64_t first, std::int64_t interval);

// The number of stored frames of a step range (0 for an interval below 1).
int StoredFrameCount(std::int64_t total, std::int64_t first, std::int64_t last, std::int64_t interval);

// SIM_USABLE when the analyses can read the file.
int CheckSimFormat(const char* path);

} // namespace velt::analysis
