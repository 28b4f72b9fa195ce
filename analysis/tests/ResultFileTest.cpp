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

TEST(ResultFileTest, UnwritableResultKeepsNothingHalfWritten)
{
    fixtures::TempDir dir;
    fixtures::WriteSim(dir / "p.sim", {fixtures::Kind("Argon", 2, {"Ar"}, {39.948f})},
                       {fixtures::MakeFrame(fixtures::Cube(16), {0.0f, 0.2f}, {0, 0}, {0, 0})});
    fixtures::WriteBytes(dir / "p.par", "earlier result\n");
    const std::string condition = dir / "p.ipar";
    fixtures::WriteBytes(condition,
                         "1\n1\n1\n5.0\n1.0\n3\n" + (dir / "p.sim") + "\n" + (dir / "p.par") + "\n" +
                             (dir / "missing/p.rin") + "\n");
    AnalysisRun run(FindAnalysisType(condition), condition);
    ASSERT_TRUE(run.Prepare()) << run.Message();
    ASSERT_EQ(run.Execute(), 0);
    // The .rin's folder does not exist: the .par is not replaced either.
    EXPECT_FALSE(run.WriteResults());
    EXPECT_EQ(fixtures::ReadText(dir / "p.par"), "earlier result\n");
    EXPECT_EQ(run.Message(), "Cannot write " + (dir / "missing/p.rin") + ".");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 3u) << "no temporary file is left beside the results";
}
