// Result files: layouts of the pair files for several types, and a file
// that cannot be written leaves the earlier one in place.
#include "AnalysisFixtures.h"
#include "analysis/AnalysisRun.h"

#include <gtest/gtest.h>

using namespace velt::analysis;

TEST(ResultFileTest, PairFilesOfTwoTypesWithoutMolecules)
{
    fixtures::TempDir dir;
    fixtures::WriteSim(dir / "p.sim", {fixtures::Kind("Salt", 2, {"Na", "Cl"}, {23, 35.5f})},
                       {fixtures::MakeFrame(fixtures::Cube(10), {0, 0.15f, 0.5f, 0.85f}, {0, 0, 0, 0}, {0, 0, 0, 0})});
    const std::string condition = dir / "p.ipar";
    fixtures::WriteBytes(
        condition, "1\n1\n1\n5.0\n1.0\n3\n" + (dir / "p.sim") + "\n" + (dir / "p.par") + "\n" + (dir / "p.rin") + "\n");
    AnalysisRun run(FindAnalysisType(condition), condition);
    ASSERT_TRUE(run.Prepare()) << run.Message();
    ASSERT_EQ(run.Execute(), 0);
    ASSERT_TRUE(run.WriteResults());
    const auto par = fixtures::Lines(fixtures::ReadText(dir / "p.par"));
    EXPECT_EQ(par[6], "4");
    EXPECT_EQ(par[7], "5");
    std::vector<std::string> titles;
    for (std::size_t i = 8; i < par.size(); i += 6)
        titles.push_back(par[i]);
    EXPECT_EQ(titles, (std::vector<std::string> {"Na - Na", "Na - Cl", "Cl - Cl", "total"}));
    const auto rin = fixtures::Lines(fixtures::ReadText(dir / "p.rin"));
    EXPECT_EQ(rin[6], "5");
    titles.clear();
    for (std::size_t i = 8; i < rin.size(); i += 6)
        titles.push_back(rin[i]);
    EXPECT_EQ(titles, (std::vector<std::string> {"Na - Na", "Na - Cl", "Cl - Na", "Cl - Cl", "total"}));
    // Na at 0 and 0.5, Cl at 0.15 and 0.85: the first Na has both Cl at
    // 1.5 Å, the second both at 3.5 Å.
    EXPECT_EQ(rin[8 + 6 + 2], "1.000000     1");
    EXPECT_EQ(rin[8 + 6 + 4], "3.000000     2");
    EXPECT_EQ(rin[8 + 12 + 4], "3.000000     2");
}

TEST(ResultFileTest, AResultThatCannotBePutInPlaceLeavesEveryResultOld)
{
    // The .par comes first and is put in place before the .rin fails.
    struct Case {
        const char* what;
        const char* rin; // below the run's folder
        bool rinIsFolder;
        bool parBefore; // an earlier .par exists
        const char* cause;
    };
    const Case cases[] = {
        {"the .rin's folder does not exist", "missing/p.rin", false, true, ": file not found"},
        {"a folder stands at the .rin's name, so its rename fails", "p.rin", true, true,
         ": a folder of that name is in the way"},
        {"the rename fails and the .par is new", "p.rin", true, false, ": a folder of that name is in the way"},
    };
    for (const Case& c : cases) {
        fixtures::TempDir dir;
        fixtures::WriteSim(dir / "p.sim", {fixtures::Kind("Argon", 2, {"Ar"}, {39.948f})},
                           {fixtures::MakeFrame(fixtures::Cube(16), {0.0f, 0.2f}, {0, 0}, {0, 0})});
        if (c.parBefore)
            fixtures::WriteBytes(dir / "p.par", "earlier result\n");
        if (c.rinIsFolder)
            std::filesystem::create_directories(dir / c.rin + "/inside");
        const std::string condition = dir / "p.ipar";
        fixtures::WriteBytes(condition,
                             "1\n1\n1\n5.0\n1.0\n3\n" + (dir / "p.sim") + "\n" + (dir / "p.par") + "\n" + (dir / c.rin) +
                                 "\n");
        AnalysisRun run(FindAnalysisType(condition), condition);
        ASSERT_TRUE(run.Prepare()) << run.Message();
        ASSERT_EQ(run.Execute(), 0);
        EXPECT_FALSE(run.WriteResults()) << c.what;
        if (c.parBefore)
            EXPECT_EQ(fixtures::ReadText(dir / "p.par"), "earlier result\n") << c.what;
        else
            EXPECT_FALSE(std::filesystem::exists(dir / "p.par")) << c.what << ": a new result is taken back";
        EXPECT_EQ(run.Message().rfind("Cannot write " + (dir / c.rin) + c.cause, 0), 0u) << c.what << ": " << run.Message();
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
            ++entries;
        EXPECT_EQ(entries, (c.rinIsFolder ? 4u : 3u) - (c.parBefore ? 0u : 1u)) << c.what << ": no temporary file is left beside the results";
    }
}
