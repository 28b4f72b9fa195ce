// The lines of the component list and the choice of lines by name.
#include "VeltBuilding/ComponentListLines.h"

#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velt::base::Vertex3D;
using namespace velt::building;
using namespace velt::db;

namespace building_test {

namespace {

// A two-atom molecule with one bond, masses 1 and 3: its centre of mass
// lies three quarters of the way to the second atom.
void AddBondedPair(DbMolCrystal& system, const char* name, Vertex3D a, Vertex3D b)
{
    DbMolecule* molecule = system.CreateDbMolecule(name);
    molecule->AppendAtom(molecule->CreateDbAtomV("H", a, 1.0, 0.0, 0.3));
    molecule->AppendAtom(molecule->CreateDbAtomV("C", b, 3.0, 0.0, 0.7));
    molecule->AppendBond(molecule->CreateDbBondV("1", 1, 2));
    system.AppendMol(molecule);
}

void AddFreeAtoms(DbMolCrystal& system, const char* name, int count)
{
    DbMolecule* molecule = system.CreateDbMolecule(name);
    for (int i = 0; i < count; ++i)
        molecule->AppendAtom(molecule->CreateDbAtomV(name, Vertex3D(i * 0.001, 0.25, 0.5), 39.948, 0.0, 1.9));
    system.AppendMol(molecule);
}

} // namespace

TEST(ComponentListLines, BondedMoleculeByCentreThenEveryFreeAtom)
{
    KesDbMolCrystal system;
    AddBondedPair(system, "CH", Vertex3D(0.1, 0.2, 0.3), Vertex3D(0.5, 0.2, 0.3));
    AddFreeAtoms(system, "Ar", 500);
    ComponentListLines lines;
    lines.Build(system);

    ASSERT_EQ(501, lines.GetCount());
    EXPECT_EQ("1. CH (0.400000, 0.200000, 0.300000)", lines.Text(0));
    EXPECT_EQ("2. Ar (0.000000, 0.250000, 0.500000)", lines.Text(1));
    EXPECT_EQ("501. Ar (0.499000, 0.250000, 0.500000)", lines.Text(500));
    EXPECT_EQ(-1, lines.GetLine(0).atom);
    EXPECT_EQ(1, lines.GetLine(500).molecule);
    EXPECT_EQ(499, lines.GetLine(500).atom);
    const std::vector<std::string> texts = lines.Texts();
    ASSERT_EQ(501u, texts.size());
    EXPECT_EQ(lines.Text(250), texts[250]);
}

TEST(ComponentListLines, ChoiceByNameKeepsOnlyThatNameAndWithNarrowOnlyTheSelected)
{
    KesDbMolCrystal system;
    AddBondedPair(system, "CH", Vertex3D(0.1, 0.1, 0.1), Vertex3D(0.2, 0.1, 0.1));
    AddFreeAtoms(system, "Ar", 3);
    AddBondedPair(system, "CH", Vertex3D(0.6, 0.1, 0.1), Vertex3D(0.7, 0.1, 0.1));
    ComponentListLines lines;
    lines.Build(system);
    ASSERT_EQ(5, lines.GetCount());

    struct Case {
        const char* name;
        bool narrow;
        std::vector<char> selected;
        std::vector<char> chosen;
    };
    const Case cases[] = {
        {"CH", false, {0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}},
        {"CH", true, {0, 1, 0, 0, 1}, {0, 0, 0, 0, 1}},
        {"Ar", true, {1, 1, 0, 1, 1}, {0, 1, 0, 1, 0}},
        {"Ar", false, {1, 0, 0, 0, 1}, {0, 1, 1, 1, 0}},
        // Names are padded fields: trailing blanks do not count.
        {"Ar  ", false, {}, {0, 1, 1, 1, 0}},
        {"Kr", false, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.chosen, lines.SelectByName(c.selected, c.name, c.narrow))
            << c.name << (c.narrow ? " with narrow" : "");
}

} // namespace building_test
