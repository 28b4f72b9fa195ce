#pragma once
// One frame (a stored step) of a trajectory as its records stand in the
// file, from the header's step layout: the one description that the
// readers of frames, the merge and the writer walk. In order:
//   the step values (the layout's first word counts them; none when 0),
//   the extra values (the second word, read by the reader's rule),
//   values no reader uses (the third word counts them; none when 0),
//   the cell (its vectors a, b, c one after another),
//   where the atom count changes from frame to frame, the frame's atom
//   count and its molecules per kind,
//   the per-atom records, as many as the fourth word says (at least 3):
//   coordinates x, y, z; velocities; energies; then records no reader uses,
//   each as long as its length word says.
#include "VeltDB/TrajectoryWriter.h"

#include <array>
#include <cstdint>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {

enum class FrameRecordKind : unsigned char {
    StepValues,
    ExtraValues,
    SkippedValues,
    Cell,
    AtomCount,
    MoleculeCounts,
    Coordinates,
    Velocities,
    Energies,
    Further,
};

// The readings of the layout's second word that the suite's readers take.
enum class ExtraRule : unsigned char {
    CountOfValues, // the word counts the record's values; none when 0
    PositiveWord, // a positive word means a record of six values
    WordSix, // only the word 6 means a record, of six values
};

struct FrameRecord {
    FrameRecordKind kind;
    // The contents hold fixedBytes + perAtomBytes × the frame's atoms;
    // fixedBytes -1: as many as the record's length word says.
    std::int64_t fixedBytes;
    std::int64_t perAtomBytes;

    std::int64_t Bytes(std::int64_t atoms) const { return fixedBytes < 0 ? -1 : fixedBytes + perAtomBytes * atoms; }
};

// The frame's records in file order. stepLayout: the header's four words;
// changingCount: the atom count changes from frame to frame
// (MagicNo::IsSimSp); kindCount: the header's molecule kinds.
std::vector<FrameRecord> FrameRecords(const std::array<std::int32_t, 4>& stepLayout, bool changingCount,
                                      std::int32_t kindCount, ExtraRule rule);
std::vector<FrameRecord> FrameRecords(const TrajectoryHeader& header, ExtraRule rule);

// The bytes, length words included, of the records before the first one of
// the kind (all of them when there is none), in a frame of atoms atoms;
// records of unknown length count their length words only.
std::int64_t FrameBytesBefore(const std::vector<FrameRecord>& records, FrameRecordKind kind, std::int64_t atoms);
// The bytes of a whole frame, length words included; records of unknown
// length count their length words only, so that this is the least a frame
// of atoms atoms takes.
std::int64_t LeastFrameBytes(const std::vector<FrameRecord>& records, std::int64_t atoms);

} // namespace velt::db

#pragma GCC visibility pop
