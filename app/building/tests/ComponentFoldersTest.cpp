// The pickers' folder listings and the reading of their building blocks.
#include "VeltBuilding/ComponentFiles.h"
#include "VeltBuilding/ComponentFolders.h"

#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace velt::building;
using Rows = std::vector<std::string>;

namespace building_test {

namespace {

std::string SourceFile(const std::string& relative)
{
    return std::string(VELT_SOURCE_DIR) + "/" + relative;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(ComponentFolders, ListsSortedTitlesWithCaselessTailsThenFolderRows)
{
    testing_support::TempEnvironment env;
    for (const char* name : {"water.mol", "Benzene.MOL", "argon.Mol", "notes.txt", "mol", "b.mol.bak"})
        env.WriteFile(std::string("lib/") + name, "x");
    std::filesystem::create_directories(env.Path("lib/zeta"));
    std::filesystem::create_directories(env.Path("lib/alpha"));
    std::filesystem::create_directories(env.Path("lib/dir.mol")); // a folder is never a file row
    const std::string lib = env.Path("lib");

    EXPECT_EQ(ListFileTitles(lib, ".mol"), (Rows {"Benzene", "argon", "water"}));
    EXPECT_EQ(ListFolderRows(lib, ".mol", true),
              (Rows {"Benzene", "argon", "water", "<..>", "<alpha>", "<dir.mol>", "<zeta>"}));
    EXPECT_EQ(ListFolderRows(lib, ".mol", false), (Rows {"Benzene", "argon", "water"}));
    EXPECT_EQ(ListFolderRows(env.Path("missing"), ".mol", true), Rows {"<..>"});
    EXPECT_TRUE(ListFileTitles("", ".mol").empty());
}

TEST(ComponentFolders, FolderRowsOpenTheParentOrTheSubfolder)
{
    const struct {
        const char* folder;
        const char* row;
        const char* opened;
    } cases[] = {
        {"/A/B", "<..>", "/A"},
        {"/A/B", "<C>", "/A/B/C"},
        {"/A/B/", "<..>", "/A"},
        {"/A/B/", "<C>", "/A/B/C"},
        {"/A", "<..>", "/"},
        {"/", "<..>", "/"},
        {"/", "<usr>", "/usr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenFolderRow(c.folder, c.row), c.opened) << c.folder << " " << c.row;

    EXPECT_TRUE(IsFolderRow("<..>"));
    EXPECT_FALSE(IsFolderRow("water"));
    EXPECT_FALSE(IsFolderRow(""));
    EXPECT_EQ(ComponentFilePath("/A/B", "water", ".mol"), "/A/B/water.mol");
    EXPECT_EQ(ComponentFilePath("/A/B/", "water", ".mol"), "/A/B/water.mol");
}

TEST(ComponentFiles, ADamagedFileNeverReplacesTheChoice)
{
    testing_support::TempEnvironment env;
    const std::string good = env.WriteFile("water.mol", Slurp(SourceFile("model/fuzz/seeds/FuzzMoldb/water.mol")));
    const std::string cut = env.WriteFile("cut.mol", Slurp(SourceFile("model/fuzz/seeds/FuzzMoldb/cut-water.mol")));

    velt::db::KesDbMolecule chosen;
    ASSERT_TRUE(LoadComponentMolecule(good, "water", chosen));
    EXPECT_EQ(chosen.GetAtomCount(), 3);
    EXPECT_EQ(std::string(chosen.GetName().GetString()).substr(0, 5), "Water");

    // A cut file and a missing one: the water stays the choice.
    EXPECT_FALSE(LoadComponentMolecule(cut, "cut", chosen));
    EXPECT_FALSE(LoadComponentMolecule(env.Path("none.mol"), "none", chosen));
    EXPECT_EQ(chosen.GetAtomCount(), 3);
    EXPECT_EQ(std::string(chosen.GetName().GetString()).substr(0, 5), "Water");

    const std::string bdl = env.WriteFile("two.bdl", Slurp(SourceFile("model/fuzz/seeds/FuzzBdl/twokinds.bdl")));
    const std::string badBdl =
        env.WriteFile("cut.bdl", Slurp(SourceFile("model/fuzz/seeds/FuzzBdl/cut-twokinds.bdl")));
    velt::db::KesDbMolCrystal crystal;
    ASSERT_TRUE(LoadCrystalFile(bdl, crystal));
    const int molecules = crystal.GetMolCount();
    EXPECT_GT(molecules, 0);
    EXPECT_FALSE(LoadCrystalFile(badBdl, crystal));
    EXPECT_EQ(crystal.GetMolCount(), molecules);
    EXPECT_DOUBLE_EQ(crystal.a, 12.5);
}

} // namespace building_test
