#pragma once
// Writer of the trajectory file (.sim): big-endian framed records, a header
// that describes the system, then one block of records per stored step.
// A step is built in memory and written with one call, so a reader of the
// growing file finds whole steps only, whatever happens to the writer later.
#include "VeltBS/ByteCodec.h"
#include "VeltDB/MagicNo.h"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {

class TrajectoryWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TrajectoryKind {
    std::string name; // cut or zero-padded to 16 bytes
    std::int32_t value = 0;
    std::int32_t molecules = 0;
    std::int32_t distinctNames = 0;
    std::vector<std::int32_t> atomValue; // one per atom of a molecule
    std::vector<std::string> atomNames; // 4 bytes each
    std::vector<float> masses; // atomic mass units
    std::vector<float> charges; // elementary charges
    std::vector<std::int32_t> bond1; // 1-based within the molecule
    std::vector<std::int32_t> bond2;
    std::vector<std::string> bondTypes; // 4 bytes each
};

struct TrajectoryHeader {
    static constexpr std::int32_t kBulkMagic = MagicNo::GetSimMagicNo4Bk();
    static constexpr int kMonitorCount = 21;
    static constexpr int kExtraCount = 6;

    std::int32_t magic = kBulkMagic;
    std::string title; // 256 bytes, zero-padded
    std::string text46; // 46 bytes, zero-padded
    std::string text80; // 80 bytes, zero-padded
    // Leading word of the step-range record: 0 from the engine, 1 from a merge.
    std::int32_t rangeWord = 0;
    std::int32_t totalSteps = 0, firstStep = 0, lastStep = 0, interval = 1;
    float timeStep = 0.0f; // fs
    std::int32_t runInt1 = 0, runInt2 = 0, runInt3 = 0;
    float runFloat = 0.0f;
    std::vector<TrajectoryKind> kinds;
    // Initial configuration: fractional coordinates centred on the cell, and
    // the cell vectors a, b, c one after another (Å).
    std::vector<float> initX, initY, initZ;
    std::array<float, 9> initCell {};
    // Values in the first, second and third record of a step and the number
    // of per-atom records: what our writer's steps hold, unless a merge
    // carries another file's layout.
    std::array<std::int32_t, 4> stepLayout {kMonitorCount, kExtraCount, 0, 3};

    std::int32_t AtomCount() const;
};

// One stored step. The per-atom arrays hold AtomCount() values each; in a
// trajectory whose atom count changes (MagicNo::IsSimSp) they hold atoms
// values, and moleculeCounts one count per kind, in kind order.
struct TrajectoryStep {
    std::int32_t atoms = -1; // changing count only; -1: the header's
    const std::int32_t* moleculeCounts = nullptr; // changing count only
    std::array<float, TrajectoryHeader::kMonitorCount> monitor {};
    std::array<float, TrajectoryHeader::kExtraCount> extra {};
    std::array<float, 9> cell {};
    const float* x = nullptr;
    const float* y = nullptr;
    const float* z = nullptr;
    const float* vx = nullptr; // displacement per time step, fractional
    const float* vy = nullptr;
    const float* vz = nullptr;
    const float* energy = nullptr; // per atom, units of 1e7 J (g·Å²/fs²)
};

class TrajectoryWriter {
public:
    // Creates (truncates) the file. Throws TrajectoryWriteError.
    explicit TrajectoryWriter(const std::string& path);
    ~TrajectoryWriter();
    TrajectoryWriter(const TrajectoryWriter&) = delete;
    TrajectoryWriter& operator=(const TrajectoryWriter&) = delete;

    void WriteHeader(const TrajectoryHeader& header);
    // The header's bytes as WriteHeader writes them. Throws
    // TrajectoryWriteError when the tables disagree.
    static std::vector<unsigned char> EncodeHeader(const TrajectoryHeader& header);
    void WriteStep(const TrajectoryStep& step);
    // Puts every step written so far on the disk; false (and why) when the
    // system cannot.
    bool Sync(std::string* why = nullptr);
    void Close();

    int StepsWritten() const { return stepsWritten; }
    std::int64_t HeaderBytes() const { return headerBytes; }
    // The bytes of a step of the header's atom count.
    std::int64_t StepBytes() const;

private:
    void WriteAll(const std::vector<unsigned char>& bytes);

    int fd = -1;
    std::string path;
    std::int32_t atomCount = 0;
    std::int32_t kindCount = 0;
    bool changingCount = false;
    std::int64_t stepBytesWritten = 0;
    bool headerWritten = false;
    int stepsWritten = 0;
    std::int64_t headerBytes = 0;
    velt::base::ByteWriter buffer; // reused from step to step
};

} // namespace velt::db

#pragma GCC visibility pop
