// The committed seeds of the trajectory fuzz target that stand for good
// files must stay good, or the fuzzer starts from nothing but refusals.
#include "analysis/SimFrameReader.h"
#include "analysis/SimReader.h"

#include <gtest/gtest.h>

#include <string>

// Reads committed seed trajectories through SimReader and SimFrameReader and checks that each
// gives its listed number of frames and then ends. Both tables pair a file name with a frame
// count, so a seed that gains or loses a frame needs its count changed here too.
TEST(FuzzSeedTest, ValidSeedsReadToTheirLastFrame)
{
    const struct {
        const char* name;
        int frames;
    } seeds[] = {{"argon-engine.sim", 3}, {"argon-oldest.sim", 2}, {"water-skewed.sim", 2}};
    for (const auto& s : seeds) {
        velt::analysis::SimReader reader((std::string(VELT_ANALYSIS_SEEDS "/FuzzAnalysisSim/") + s.name).c_str());
        ASSERT_EQ(reader.ReadHeader(), 0) << s.name << ": " << reader.Error();
        for (int f = 0; f < s.frames; ++f)
            EXPECT_EQ(reader.ReadStep(), 0) << s.name << ": " << reader.Error();
        // One read past the count has to fail, so a seed with more frames than its table entry is
        // caught as well.
        EXPECT_NE(reader.ReadStep(), 0) << s.name;
    }
}

TEST(FuzzSeedTest, FrameReaderSeedsReadToTheirLastFrame)
{
    const struct {
        const char* name;
        int frames;
    } seeds[] = {{"argon-engine.sim", 3}, {"changing-count.sim", 3}, {"old-changing.sim", 2}, {"water-skewed.sim", 2}};
    for (const auto& s : seeds) {
        velt::analysis::SimFrameReader reader(std::string(VELT_ANALYSIS_SEEDS "/FuzzAnalysisFrames/") + s.name);
        ASSERT_EQ(reader.ReadHeader(), 0) << s.name << ": " << reader.Error();
        EXPECT_EQ(reader.SkipFrames(s.frames), 0) << s.name << ": " << reader.Error();
        // Only the code for a regular end passes here.
        EXPECT_EQ(reader.ReadFrame(), velt::analysis::SIM_NO_MORE_FRAMES) << s.name;
    }
}
