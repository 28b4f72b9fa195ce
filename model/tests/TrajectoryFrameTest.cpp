// The one description of a trajectory frame: the records of each layout in
// file order, for the three readings of the extra-record word.
#include "VeltDB/TrajectoryFrame.h"

#include <gtest/gtest.h>

#include <string>

using namespace velt::db;

namespace {

// The kinds and contents' bytes of a frame's records, for a frame of atoms.
std::string Describe(const std::vector<FrameRecord>& records, std::int64_t atoms)
{
    static const char* const names[] = {"values", "extra", "skipped", "cell", "count", "molecules",
                                        "xyz",    "v",     "e",       "further"};
    std::string s;
    for (const FrameRecord& r : records)
        s += std::string(s.empty() ? "" : " ") + names[static_cast<int>(r.kind)] + ":" +
            std::to_string(r.Bytes(atoms));
    return s;
}

} // namespace

TEST(TrajectoryFrame, RecordsFollowTheStepLayoutAndTheExtraRule)
{
    struct Case {
        std::array<std::int32_t, 4> layout;
        bool changing;
        ExtraRule rule;
        const char* records; // for 10 atoms of 3 kinds
    };
    const Case cases[] = {
        // The engine's layout under each reading.
        {{21, 6, 0, 3}, false, ExtraRule::CountOfValues, "values:84 extra:24 cell:36 xyz:120 v:120 e:40"},
        {{21, 6, 0, 3}, false, ExtraRule::PositiveWord, "values:84 extra:24 cell:36 xyz:120 v:120 e:40"},
        {{21, 6, 0, 3}, false, ExtraRule::WordSix, "values:84 extra:24 cell:36 xyz:120 v:120 e:40"},
        // A word of 4: four values, six, or no record.
        {{21, 4, 0, 3}, false, ExtraRule::CountOfValues, "values:84 extra:16 cell:36 xyz:120 v:120 e:40"},
        {{21, 4, 0, 3}, false, ExtraRule::PositiveWord, "values:84 extra:24 cell:36 xyz:120 v:120 e:40"},
        {{21, 4, 0, 3}, false, ExtraRule::WordSix, "values:84 cell:36 xyz:120 v:120 e:40"},
        // The older layouts: six or eight values, nothing else before the cell.
        {{6, 0, 0, 3}, false, ExtraRule::CountOfValues, "values:24 cell:36 xyz:120 v:120 e:40"},
        {{8, 0, 0, 3}, true, ExtraRule::CountOfValues, "values:32 cell:36 count:4 molecules:12 xyz:120 v:120 e:40"},
        // Values no reader uses, and per-atom records beyond the three.
        {{21, 0, 5, 5}, false, ExtraRule::CountOfValues,
         "values:84 skipped:20 cell:36 xyz:120 v:120 e:40 further:-1 further:-1"},
    };
    for (const Case& c : cases) {
        const auto records = FrameRecords(c.layout, c.changing, 3, c.rule);
        EXPECT_EQ(Describe(records, 10), c.records);
    }
}

TEST(TrajectoryFrame, SizesAndOffsetsCountTheLengthWords)
{
    // The engine's frame: 28 bytes per atom and 192 besides.
    const auto engine = FrameRecords(TrajectoryHeader {}.stepLayout, false, 2, ExtraRule::CountOfValues);
    for (std::int64_t atoms : {0, 1, 1000})
        EXPECT_EQ(LeastFrameBytes(engine, atoms), 28 * atoms + 192) << atoms;
    EXPECT_EQ(FrameBytesBefore(engine, FrameRecordKind::Cell, 0), 84 + 8 + 24 + 8);
    EXPECT_EQ(FrameBytesBefore(engine, FrameRecordKind::Energies, 10), 92 + 32 + 44 + 2 * 128);
    // Where the count changes: its two records come before the atoms.
    const auto changing = FrameRecords(TrajectoryHeader {}.stepLayout, true, 3, ExtraRule::CountOfValues);
    EXPECT_EQ(LeastFrameBytes(changing, 5), 28 * 5 + 192 + (4 + 8) + (12 + 8));
    // A further record counts its length words only.
    const auto further = FrameRecords({6, 0, 0, 4}, false, 1, ExtraRule::CountOfValues);
    EXPECT_EQ(LeastFrameBytes(further, 1), (24 + 8) + (36 + 8) + (12 + 8) * 2 + (4 + 8) + 8);
}
