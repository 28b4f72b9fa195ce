// Replays the committed seeds of the analysis fuzz targets, so the normal
// test run keeps every seed a clean input for the readers.
#include "FuzzBodies.h"
#include "analysis/SimReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::size_t Replay(const std::string& folder, int (*body)(const std::uint8_t*, std::size_t))
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0) << entry.path();
        ++count;
    }
    return count;
}

} // namespace

TEST(FuzzSeedTest, TrajectorySeedsReplay)
{
    EXPECT_GT(Replay(VELT_ANALYSIS_SEEDS "/sim", velt::analysis::fuzz::FuzzSimReader), 3u);
}

TEST(FuzzSeedTest, ConditionSeedsReplay)
{
    EXPECT_GT(Replay(VELT_ANALYSIS_SEEDS "/condition", velt::analysis::fuzz::FuzzCondition), 3u);
}

TEST(FuzzSeedTest, ValidSeedsReadToTheirLastFrame)
{
    // The seeds that stand for good files must stay good, or the fuzzer
    // starts from nothing but refusals.
    const struct {
        const char* name;
        int frames;
    } seeds[] = {{"argon-engine.sim", 3}, {"argon-oldest.sim", 2}, {"water-skewed.sim", 2}};
    for (const auto& s : seeds) {
        velt::analysis::SimReader reader((std::string(VELT_ANALYSIS_SEEDS "/sim/") + s.name).c_str());
        ASSERT_EQ(reader.ReadHeader(), 0) << s.name << ": " << reader.Error();
        for (int f = 0; f < s.frames; ++f)
            EXPECT_EQ(reader.ReadStep(), 0) << s.name << ": " << reader.Error();
        EXPECT_NE(reader.ReadStep(), 0) << s.name;
    }
}
