// The sample molecules and crystals shipped beside the programs read
// through their readers and are neutral.
#include "FormatFixtures.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/TblAtom.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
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

// Standard atomic weights (IUPAC 2021, abridged to five figures) of the
// elements that have one, and the atomic masses of deuterium and tritium.
// The element table keeps some values of older editions (S 32.064,
// Ge 72.59): they lie within 0.1 % of today's. An isotope's mass is exact.
TEST(ShippedSamples, ElementMassesAreTheStandardValues)
{
    struct Mass {
        const char* name;
        double value;
    };
    // clang-format off
    const Mass elements[] = {
        {"H", 1.008}, {"He", 4.0026}, {"Li", 6.94}, {"Be", 9.0122}, {"B", 10.81}, {"C", 12.011}, {"N", 14.007},
        {"O", 15.999}, {"F", 18.998}, {"Ne", 20.180}, {"Na", 22.990}, {"Mg", 24.305}, {"Al", 26.982},
        {"Si", 28.085}, {"P", 30.974}, {"S", 32.06}, {"Cl", 35.45}, {"Ar", 39.95}, {"K", 39.098}, {"Ca", 40.078},
        {"Sc", 44.956}, {"Ti", 47.867}, {"V", 50.942}, {"Cr", 51.996}, {"Mn", 54.938}, {"Fe", 55.845},
        {"Co", 58.933}, {"Ni", 58.693}, {"Cu", 63.546}, {"Zn", 65.38}, {"Ga", 69.723}, {"Ge", 72.630},
        {"As", 74.922}, {"Se", 78.971}, {"Br", 79.904}, {"Kr", 83.798}, {"Rb", 85.468}, {"Sr", 87.62},
        {"Y", 88.906}, {"Zr", 91.224}, {"Nb", 92.906}, {"Mo", 95.95}, {"Ru", 101.07}, {"Rh", 102.91},
        {"Pd", 106.42}, {"Ag", 107.87}, {"Cd", 112.41}, {"In", 114.82}, {"Sn", 118.71}, {"Sb", 121.76},
        {"Te", 127.60}, {"I", 126.90}, {"Xe", 131.29}, {"Cs", 132.91}, {"Ba", 137.33}, {"La", 138.91},
        {"Ce", 140.12}, {"Pr", 140.91}, {"Nd", 144.24}, {"Sm", 150.36}, {"Eu", 151.96}, {"Gd", 157.25},
        {"Tb", 158.93}, {"Dy", 162.50}, {"Ho", 164.93}, {"Er", 167.26}, {"Tm", 168.93}, {"Yb", 173.05},
        {"Lu", 174.97}, {"Hf", 178.49}, {"Ta", 180.95}, {"W", 183.84}, {"Re", 186.21}, {"Os", 190.23},
        {"Ir", 192.22}, {"Pt", 195.08}, {"Au", 196.97}, {"Hg", 200.59}, {"Tl", 204.38}, {"Pb", 207.2},
        {"Bi", 208.98}, {"Th", 232.04}, {"Pa", 231.04}, {"U", 238.03},
    };
    // clang-format on
    const Mass isotopes[] = {{"D", 2.0141018}, {"T", 3.0160493}};

    // The masses the shipped defaults file sets at start-up, by table name.
    std::map<std::string, double> shipped;
    std::istringstream ini(FileText(fs::path(VELT_SOURCE_DIR) / "data" / "DefVelt.ini"));
    for (std::string line; std::getline(ini, line);) {
        std::istringstream fields(line);
        std::string key;
        int r, g, b;
        double radius, mass;
        if (!(fields >> key >> r >> g >> b >> radius >> mass))
            continue;
        if (key.rfind("ATOM_", 0) == 0 || key.rfind("DATOM_", 0) == 0)
            shipped[key.substr(key.find('_') + 1)] = mass;
    }

    velt::db::TblAtom::Reset();
    auto check = [&](const Mass& m, double tolerance) {
        const int index = velt::db::TblAtom::FindIndex(m.name);
        ASSERT_GE(index, 0) << m.name;
        EXPECT_NEAR(velt::db::TblAtom::GetMass(index), m.value, tolerance * m.value) << m.name << " in the table";
        ASSERT_EQ(shipped.count(m.name), 1u) << m.name;
        EXPECT_NEAR(shipped[m.name], m.value, tolerance * m.value) << m.name << " in DefVelt.ini";
    };
    for (const Mass& m : elements)
        check(m, 1e-3);
    for (const Mass& m : isotopes)
        check(m, 1e-4);
}

// Every atom of a shipped molecule has the valence of its element, counting
// an aromatic bond as one and a half.
TEST(ShippedSamples, MoleculesCarryTheirBondOrders)
{
    const std::map<std::string, double> valence = {{"H", 1.0}, {"C", 4.0}, {"N", 3.0}, {"O", 2.0}};
    const std::map<std::string, double> order = {{"1 ", 1.0}, {"2 ", 2.0}, {"3 ", 3.0}, {"AR", 1.5}};
    for (const fs::path& path : FilesUnder(fs::path(VELT_SOURCE_DIR) / "data" / "MolDB", ".mol")) {
        velt::db::KesDbMolecule m;
        ASSERT_NO_THROW(format_test::ReadText(FileText(path), [&](FileStream& f) { m.ReadMoldb(f); })) << path;
        std::vector<double> sum(static_cast<size_t>(m.GetAtomCount()), 0.0);
        for (int i = 0; i < m.GetBondCount(); ++i) {
            const velt::db::DbBondV* b = m.GetBondAt(i);
            ASSERT_EQ(order.count(b->name.str()), 1u) << path << " bond " << i + 1;
            sum[static_cast<size_t>(b->atom1 - 1)] += order.at(b->name.str());
            sum[static_cast<size_t>(b->atom2 - 1)] += order.at(b->name.str());
        }
        for (int i = 0; i < m.GetAtomCount(); ++i) {
            // The element as the engine reads a name: its capital, and the
            // small letter after it where there is one; a force field's name
            // such as HO (a hydroxyl hydrogen) is a hydrogen.
            const std::string name = m.GetAtomAt(i)->name.str();
            std::string element = name.substr(0, 1);
            if (name.size() > 1 && std::islower(static_cast<unsigned char>(name[1])))
                element += name[1];
            ASSERT_EQ(valence.count(element), 1u) << path << " atom " << i + 1;
            EXPECT_EQ(sum[static_cast<size_t>(i)], valence.at(element)) << path << " atom " << i + 1 << " " << element;
        }
    }
}

} // namespace shipped_samples_test
