// The sample molecules and crystals shipped beside the programs read
// through their readers and are neutral.
#include "FormatFixtures.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace shipped_samples_test {

namespace fs = std::filesystem;
using velt::base::FileStream;

std::string FileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<fs::path> FilesUnder(const fs::path& folder, const std::string& extension)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == extension)
            found.push_back(entry.path());
    return found;
}

TEST(ShippedSamples, MoleculesAndCrystalsReadWholeAndAreNeutral)
{
    const fs::path data = fs::path(VELT_SOURCE_DIR) / "data";
    const auto molecules = FilesUnder(data / "MolDB", ".mol");
    const auto crystals = FilesUnder(data / "McrDB", ".bdl");
    EXPECT_GE(molecules.size(), 5u);
    EXPECT_GE(crystals.size(), 5u);
    for (const fs::path& path : molecules) {
        velt::db::KesDbMolecule m;
        ASSERT_NO_THROW(format_test::ReadText(FileText(path), [&](FileStream& f) { m.ReadMoldb(f); }))
            << path;
        EXPECT_GT(m.GetAtomCount(), 1) << path;
        EXPECT_GT(m.GetBondCount(), 0) << path;
        double charge = 0.0;
        for (int i = 0; i < m.GetAtomCount(); ++i)
            charge += m.GetAtomAt(i)->charge;
        EXPECT_NEAR(charge, 0.0, 1e-9) << path;
    }
    for (const fs::path& path : crystals) {
        velt::db::KesDbMolCrystal c;
        ASSERT_NO_THROW(format_test::ReadText(FileText(path), [&](FileStream& f) { c.ReadBdl(f); })) << path;
        EXPECT_GT(c.GetMolCount(), 0) << path;
        EXPECT_GT(c.a, 2.0) << path;
        double charge = 0.0;
        for (int m = 0; m < c.GetMolCount(); ++m)
            for (int i = 0; i < c.GetMolAt(m)->GetAtomCount(); ++i)
                charge += c.GetMolAt(m)->GetAtomAt(i)->charge;
        EXPECT_NEAR(charge, 0.0, 1e-9) << path;
    }
}

} // namespace shipped_samples_test
