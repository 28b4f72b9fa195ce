/*
 * Describes a trajectory step as an ordered list of records and derives byte offsets and sizes
 * from it. FrameRecords builds the list from the header's layout words; FrameBytesBefore and
 * LeastFrameBytes add up its entries, with two length words of framing per record. The order of
 * the list is the order in the file, so offsets depend on it.
 */
#include "VeltDB/TrajectoryFrame.h"

#include "VeltDB/MagicNo.h"

namespace velt::db {

namespace {

constexpr std::int64_t kFrameWord = 4;
constexpr std::int64_t kCellValues = 9;

bool HasExtraRecord(std::int32_t word, ExtraRule rule)
{
    switch (rule) {
    case ExtraRule::CountOfValues:
    case ExtraRule::PositiveWord: return word > 0;
    case ExtraRule::WordSix: return word == TrajectoryHeader::kExtraCount;
    }
    return false;
}

} // namespace

// The middle number of an entry is its fixed byte count, the last its bytes per atom. Coordinates
// take 3 * 4 = 12 bytes per atom, the cell 9 * 4 = 36 in total.
std::vector<FrameRecord> FrameRecords(const std::array<std::int32_t, 4>& layout, bool changingCount,
                                      std::int32_t kindCount, ExtraRule rule)
{
    std::vector<FrameRecord> records;
    if (layout[0] > 0)
        records.push_back({FrameRecordKind::StepValues, kFrameWord * layout[0], 0});
    if (HasExtraRecord(layout[1], rule)) {
        // Only CountOfValues takes the word as the size: a word of 8 gives 32 bytes. Under the
        // other rules the word merely tells that the record is there.
        const std::int64_t values = rule == ExtraRule::CountOfValues ? layout[1] : TrajectoryHeader::kExtraCount;
        records.push_back({FrameRecordKind::ExtraValues, kFrameWord * values, 0});
    }
    if (layout[2] > 0)
        records.push_back({FrameRecordKind::SkippedValues, kFrameWord * layout[2], 0});
    records.push_back({FrameRecordKind::Cell, kFrameWord * kCellValues, 0});
    if (changingCount) {
        records.push_back({FrameRecordKind::AtomCount, kFrameWord, 0});
        records.push_back({FrameRecordKind::MoleculeCounts, kFrameWord * kindCount, 0});
    }
    records.push_back({FrameRecordKind::Coordinates, 0, 3 * kFrameWord});
    records.push_back({FrameRecordKind::Velocities, 0, 3 * kFrameWord});
    records.push_back({FrameRecordKind::Energies, 0, kFrameWord});
    // The three per-atom records above are listed whatever layout[3] says; a value of 5 adds two
    // more, whose length is unknown and marked -1.
    for (std::int32_t r = 3; r < layout[3]; ++r)
        records.push_back({FrameRecordKind::Further, -1, 0});
    return records;
}

std::vector<FrameRecord> FrameRecords(const TrajectoryHeader& h, ExtraRule rule)
{
    return FrameRecords(h.stepLayout, MagicNo::IsSimSp(h.magic) != 0, static_cast<std::int32_t>(h.kinds.size()), rule);
}

// If the list has no record of this kind, the sum runs to the end and gives the whole step.
std::int64_t FrameBytesBefore(const std::vector<FrameRecord>& records, FrameRecordKind kind, std::int64_t atoms)
{
    std::int64_t bytes = 0;
    for (const FrameRecord& r : records) {
        if (r.kind == kind)
            break;
        bytes += 2 * kFrameWord + (r.fixedBytes < 0 ? 0 : r.Bytes(atoms));
    }
    return bytes;
}

// A lower bound: a record of unknown length counts with its 8 framing bytes alone.
std::int64_t LeastFrameBytes(const std::vector<FrameRecord>& records, std::int64_t atoms)
{
    std::int64_t bytes = 0;
    for (const FrameRecord& r : records)
        bytes += 2 * kFrameWord + (r.fixedBytes < 0 ? 0 : r.Bytes(atoms));
    return bytes;
}

} // namespace velt::db
