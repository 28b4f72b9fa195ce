// Geometry on molecule records: Z-matrix and positions, reference choice,
// renumbering around a joining site and the head and tail files.
#include "MolFixtures.h"
#include "molrec/Geometry.h"
#include "molrec/RenumMolFile.h"

#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace velt::molrec;
using molrec_fixtures::Distance;
using molrec_fixtures::FromZmat;
using molrec_fixtures::Line;

namespace {

// Sets the name and the position, which is all these tests need from an atom.
rootatom At(const char* name, double x, double y, double z)
{
    rootatom a;
    a.name = name;
    a.x = x;
    a.y = y;
    a.z = z;
    return a;
}

// Planar dihedrals are computed 1e-12 away from their cosine of +-1, which
// moves an atom by about 1e-6 A: shapes agree to 1e-5.
void ExpectSameShape(const std::vector<rootatom>& a, const std::vector<rootatom>& b, const char* what,
                     double tolerance = 1e-5)
{
    // Must be fatal, because the loops index b by the size of a. It leaves only this helper,
    // though, and the calling test goes on. Distances between pairs do not change when a molecule
    // is moved or turned, so the two may lie in different frames; mirror images are not told
    // apart.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = i + 1; j < a.size(); ++j)
            EXPECT_NEAR(Distance(a[i], a[j]), Distance(b[i], b[j]), tolerance) << what << ": atoms " << i + 1 << ", " << j + 1;
}

Molecule Renumbered(const Molecule& m, renummolfile& prep)
{
    // An EXPECT, as the fatal form cannot be used in a function that returns a value. The
    // hydrogens in prep are renumbered along with the molecule.
    Molecule out(m.header.NameLength());
    EXPECT_EQ(prep.renumberMolecule(m, out), 0);
    return out;
}

} // namespace

TEST(GeometryTest, WaterToZmatrixAndBackKeepsItsShape)
{
    const std::vector<rootatom> water = {At("O   ", 0.3, -1.2, 2.0), At("H   ", 1.1, -0.7, 2.3),
                                         At("H   ", -0.4, -0.6, 2.5)};
    const BondGraph graph(3, {{1, 2, "1 "}, {1, 3, "1 "}});
    std::vector<rootzmat> zmat(3);
    // The first three atoms have fewer than three earlier ones to refer to, and their lines must
    // still succeed.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(freshZmatLine(water, graph, i, 0, 0, zmat[i - 1]));
    // Starts as a copy to bring the names along; its positions are replaced by zmatToCartesian.
    std::vector<rootatom> placed = water;
    ASSERT_EQ(zmatToCartesian(placed, zmat), 0);
    ExpectSameShape(water, placed, "water");
    // The frame that placing atoms uses: the first at the origin, the second on the x axis, the
    // third in the xy plane. These zeros are compared exactly, without a tolerance.
    EXPECT_EQ(placed[0].x, 0);
    EXPECT_EQ(placed[0].y, 0);
    EXPECT_EQ(placed[1].y, 0);
    EXPECT_EQ(placed[1].z, 0);
    EXPECT_EQ(placed[2].z, 0);
}

TEST(GeometryTest, PositionsFromAZmatrixGiveItsValuesBack)
{
    const struct {
        const char* what;
        // A line holds the name, then each reference followed by its value: {"C", 3, 1.5, 2, 110,
        // 1, 60} is 1.5 from atom 3, at 110 degrees with atom 2 and a dihedral of 60 with atom 1.
        // In the second case atom 4 stands at right angles to the plane of the first three, so the
        // lines after it start from a bond along z.
        std::vector<Line> lines;
    } cases[] = {
        {"chain with dihedrals of both signs",
         {{"C", 0, 0, 0, 0, 0, 0},
          {"C", 1, 1.5, 0, 0, 0, 0},
          {"C", 2, 1.5, 1, 110, 0, 0},
          {"C", 3, 1.5, 2, 110, 1, 60},
          {"C", 4, 1.5, 3, 110, 2, -170},
          {"O", 5, 1.4, 4, 120, 3, -45},
          {"N", 5, 1.3, 4, 95, 3, 135}}},
        {"bond along z (turned frame)",
         {{"C", 0, 0, 0, 0, 0, 0},
          {"C", 1, 1.5, 0, 0, 0, 0},
          {"C", 2, 1.5, 1, 90, 0, 0},
          {"C", 1, 1.5, 2, 90, 3, 90},
          {"C", 4, 1.5, 1, 100, 2, 30},
          {"C", 5, 1.5, 4, 100, 1, -80},
          {"C", 1, 1.2, 4, 60, 2, -120}}},
    };
    for (const auto& c : cases) {
        const Molecule m = FromZmat("z", c.lines, {});
        // Starts at 4, the first atom with all three references; the lines before it have no
        // dihedral to give back.
        for (int i = 4; i <= m.AtomCount(); ++i) {
            const rootzmat& z = m.zmat.records[i - 1];
            const InternalCoordinates ic = internalCoordinates(m.atoms.records, i, z.ref1, z.ref2, z.ref3);
            EXPECT_NEAR(ic.length, z.length, 1e-9) << c.what << ", atom " << i;
            EXPECT_NEAR(ic.angle, z.angle, 1e-7) << c.what << ", atom " << i;
            EXPECT_NEAR(ic.dihedral, z.dihedral, 1e-7) << c.what << ", atom " << i;
        }
    }
}

TEST(GeometryTest, LinearLinesAndBrokenReferences)
{
    // A 180 degree line needs no third reference.
    Molecule linear = FromZmat("l", {{"C", 0, 0, 0, 0, 0, 0},
                                     {"C", 1, 1.5, 0, 0, 0, 0},
                                     {"C", 2, 1.5, 1, 120, 0, 0},
                                     {"N", 3, 1.2, 2, 180, 0, 0}},
                               {});
    // Atom 4 continues the bond from 2 to 3 in a straight line, so the distance is 1.5 + 1.2 =
    // 2.7. At 180 degrees a dihedral would change nothing, which is why the third reference may be
    // 0.
    EXPECT_NEAR(Distance(linear.atoms.records[1], linear.atoms.records[3]), 2.7, 1e-9);

    const struct {
        const char* what;
        Line fourth;
        // A second length of 0 puts atom 2 on top of atom 1, the two atoms the fourth line uses as
        // its first references.
        double secondLength;
        int code;
    } cases[] = {
        {"first two references on one point", {"C", 2, 1.5, 1, 110, 3, 60}, 0.0, kCoincidingReferences},
        {"no third reference", {"C", 3, 1.5, 2, 110, 0, 60}, 1.5, kNoReferenceTriple},
        {"reference to a later atom", {"C", 5, 1.5, 2, 110, 1, 60}, 1.5, kNoReferenceTriple},
        {"reference to atom 0", {"C", 0, 1.5, 2, 110, 1, 60}, 1.5, kNoReferenceTriple},
    };
    for (const auto& c : cases) {
        // A fifth line is there so that a fourth line referring to atom 5 names an atom that
        // exists but has not been placed yet.
        Molecule m = FromZmat("b", {{"C", 0, 0, 0, 0, 0, 0}, {"C", 1, c.secondLength, 0, 0, 0, 0},
                                    {"C", 2, 1.5, 1, 110, 0, 0}, c.fourth, {"C", 4, 1.5, 3, 110, 2, 60}},
                              {});
        EXPECT_EQ(zmatToCartesian(m.atoms.records, m.zmat.records), c.code) << c.what;
    }
}

TEST(GeometryTest, DihedralOfExactlyPlanarAtomsIsTinyNotNan)
{
    const std::vector<rootatom> cis = {At("H   ", 0, 1, 0), At("C   ", 0, 0, 0), At("C   ", 1, 0, 0),
                                       At("H   ", 1, 1, 0)};
    // The true dihedral is 0. Held 1e-12 away from a cosine of 1, it comes out near the square
    // root of 2e-12, about 1.4e-6 radians or 8e-5 degrees, which lies between the two bounds. Its
    // sign is left open.
    const double dihedral = internalCoordinates(cis, 1, 2, 3, 4).dihedral;
    EXPECT_TRUE(std::isfinite(dihedral));
    EXPECT_GT(std::fabs(dihedral), 0.0);
    EXPECT_LT(std::fabs(dihedral), 1e-3);
    // Collinear atoms span no plane.
    const std::vector<rootatom> line = {At("C   ", 0, 0, 0), At("C   ", 1, 0, 0), At("C   ", 2, 0, 0),
                                        At("C   ", 2, 1, 0)};
    // Atoms 1, 2 and 3 lie on one line, so the dihedral has no meaning and is given as exactly 0,
    // while the angle at atom 2 is exactly 180.
    EXPECT_EQ(internalCoordinates(line, 1, 2, 3, 4).dihedral, 0.0);
    EXPECT_EQ(internalCoordinates(line, 1, 2, 3, 4).angle, 180.0);
}

TEST(GeometryTest, AtomKindsAreNumberedByFirstAppearance)
{
    roothead header(kChainforgeNameLength);
    std::vector<rootatom> atoms = {At("C   ", 0, 0, 0), At("H   ", 0, 0, 0), At("H   ", 0, 0, 0),
                                   At("O   ", 0, 0, 0), At("H   ", 0, 0, 0)};
    numberAtomKinds(header, atoms);
    // The second and third hydrogens take the number 2 that the first one was given, and the
    // oxygen gets the next free number, 3.
    const int expected[] = {1, 2, 2, 3, 2};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(atoms[i].kind, expected[i]) << "atom " << i + 1;
    EXPECT_EQ(header.kindCount, 3);
}

TEST(GeometryTest, ReferencesComeFromBondsAndSkipExcludedHydrogensAsThird)
{
    // Atoms 2, 3 and 4 all hang on atom 1: the third reference of atom 4 is
    // found beside the first, not beside the second.
    const BondGraph star(4, {{1, 2, "1 "}, {1, 3, "1 "}, {1, 4, "1 "}});
    const struct {
        int excluded;
        int ref1, ref2, ref3;
    } cases[] = {{0, 1, 2, 3}, {3, 1, 3, 2}};
    // Excluding atom 3 bars it only from third place. It then becomes the second reference, which
    // leaves atom 2 free to be the third.
    for (const auto& c : cases) {
        int r1 = 0, r2 = 0, r3 = 0;
        ASSERT_TRUE(findZmatReferences(star, 4, c.excluded, 0, r1, r2, r3)) << c.excluded;
        EXPECT_EQ(r1, c.ref1);
        EXPECT_EQ(r2, c.ref2);
        EXPECT_EQ(r3, c.ref3);
    }
    const BondGraph chain(4, {{1, 2, "1 "}, {2, 3, "1 "}, {3, 4, "1 "}});
    int r1 = 0, r2 = 0, r3 = 0;
    ASSERT_TRUE(findZmatReferences(chain, 4, 0, 0, r1, r2, r3));
    // Packs the three references into one number: 3, 2 and 1, walking back along the chain.
    EXPECT_EQ(r1 * 100 + r2 * 10 + r3, 321);
    // Atom 1 is the only possible third reference in this chain, so excluding it leaves none.
    EXPECT_FALSE(findZmatReferences(chain, 4, 1, 0, r1, r2, r3));
    // Atom 3 has only two atoms before it, too few for three references.
    EXPECT_FALSE(findZmatReferences(chain, 3, 0, 0, r1, r2, r3));
}

TEST(GeometryTest, RenumberingPutsThePathAndItsBranchesFirst)
{
    // C1 carries H2; C3 carries C4 (with H6) and O5 (with H7).
    const Molecule m = FromZmat("branch",
                                {{"C", 0, 0, 0, 0, 0, 0},
                                 {"H", 1, 1.09, 0, 0, 0, 0},
                                 {"C", 1, 1.54, 2, 109.5, 0, 0},
                                 {"C", 3, 1.54, 1, 109.5, 2, 180},
                                 {"O", 3, 1.43, 1, 109.5, 2, 60},
                                 {"H", 4, 1.09, 3, 109.5, 1, 180},
                                 {"H", 5, 0.96, 3, 109.5, 1, 180}},
                                {{1, 2}, {1, 3}, {3, 4}, {3, 5}, {4, 6}, {5, 7}});
    renummolfile prep;
    prep.secondHydrogen = 6;
    // Hydrogen 6 hangs on atom 4, which becomes the end of the path; the start is atom 3, the
    // heavy neighbour of atom 4.
    prep.findHeadAnchors(m);
    EXPECT_EQ(prep.pathEnd, 4);
    EXPECT_EQ(prep.pathStart, 3);
    const Molecule out = Renumbered(m, prep);
    // The path 3, 4 comes first, then its branches 1 and 5, then the hydrogens in their old order.
    // Positions are copied, so a distance of exactly 0 shows which old atom became which new one.
    const int oldOf[] = {3, 4, 1, 5, 2, 6, 7};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(Distance(out.atoms.records[k], m.atoms.records[oldOf[k] - 1]), 0) << "new atom " << k + 1;
    EXPECT_EQ(prep.secondHydrogen, 6);
    // The bonds in the new numbers, sorted by their first atom only. The input bond 1-3 becomes
    // 3-1 and is stored as 1-3; it stays ahead of 1-2 because it came earlier in the input.
    const std::pair<int, int> bonds[] = {{1, 3}, {1, 2}, {1, 4}, {2, 6}, {3, 5}, {4, 7}};
    // Fatal, as the loop reads six bonds by index.
    ASSERT_EQ(out.bonds.records.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(out.bonds.records[k].first, bonds[k].first) << "bond " << k + 1;
        EXPECT_EQ(out.bonds.records[k].second, bonds[k].second) << "bond " << k + 1;
    }
    // Placing the atoms from the new Z-matrix must give the same shape as the positions it was
    // measured from.
    std::vector<rootatom> rebuilt = out.atoms.records;
    ASSERT_EQ(zmatToCartesian(rebuilt, out.zmat.records), 0);
    ExpectSameShape(out.atoms.records, rebuilt, "fresh Z-matrix");

    // Head hydrogen and connection hydrogen on one carbon: a path of that
    // one atom, which the numbering starts with.
    const Molecule propane = molrec_fixtures::Propane();
    renummolfile tail;
    tail.firstHydrogen = 9;
    tail.secondHydrogen = 10;
    tail.findTailAnchors(propane);
    EXPECT_EQ(tail.pathStart, 3);
    EXPECT_EQ(tail.pathEnd, 3);
    const Molecule fromC3 = Renumbered(propane, tail);
    EXPECT_EQ(Distance(fromC3.atoms.records[0], propane.atoms.records[2]), 0);
    // Only the heavy atoms change places among themselves, so this hydrogen keeps its number.
    EXPECT_EQ(tail.firstHydrogen, 9);
}

TEST(GeometryTest, HeadFileLeavesTheJoiningSiteToTheRecord)
{
    testing_support::TempEnvironment env;
    std::filesystem::create_directories(env.Path("monomer/head"));
    const Molecule propane = molrec_fixtures::Propane();
    renummolfile prep;
    // No first hydrogen is set, so only the site the head gives up is marked.
    prep.secondHydrogen = 9;
    prep.outputName = "propane1";
    prep.findHeadAnchors(propane);
    const Molecule out = Renumbered(propane, prep);
    rootcl record;
    // The folder is passed with a separator at its end here and without one in the tail test; both
    // forms must work.
    ASSERT_EQ(prep.writeHeadFile(out, record, env.Root() + "\\"), 0);

    std::ifstream in(env.Path("monomer/head/head_propane1.mol"));
    Molecule head(kArborgenNameLength);
    ASSERT_EQ(ReadMolecule(in, head), kReadOk);
    EXPECT_EQ(head.header.name, "propane_h");
    EXPECT_EQ(head.AtomCount(), 10);
    EXPECT_EQ(head.bonds.records.size(), 9u);
    // Hydrogen 9 sits on old atom 3. The path starts at its neighbour, old atom 2, so the carrier
    // becomes new atom 2.
    EXPECT_EQ(record.headAtom, 2) << "the carbon that carried hydrogen 9, numbered after renumbering";
    EXPECT_EQ(record.tailAtom, 1);
    EXPECT_EQ(record.kind, "1 ");
    EXPECT_EQ(record.ref[3], record.ref[0]);
    EXPECT_EQ(record.ref[4], record.ref[1]);
    EXPECT_EQ(record.ref[5], record.ref[0]);

    // A new atom placed by the record lies where the hydrogen was, moved
    // out to the joining bond length.
    std::vector<rootatom> before = out.atoms.records;
    // Places the full molecule in the same frame as the joined one below, which lets single
    // coordinates be compared and not just distances.
    ASSERT_EQ(zmatToCartesian(before, out.zmat.records), 0);
    std::vector<rootatom> joined = head.atoms.records;
    std::vector<rootzmat> lines = head.zmat.records;
    // The position given here is only a filler; the line added next decides where the atom goes.
    joined.push_back(At("X   ", 0, 0, 0));
    lines.push_back({"X   ", record.ref[0], record.ref[1], record.ref[2], record.value[0], record.value[1], record.value[2]});
    ASSERT_EQ(zmatToCartesian(joined, lines), 0);
    // The first eight atoms come before the removed hydrogen 9 and so have the same numbers in
    // both molecules.
    ExpectSameShape(std::vector<rootatom>(before.begin(), before.begin() + 8), std::vector<rootatom>(joined.begin(), joined.begin() + 8),
                    "head part", 1e-3);
    const rootatom& carrier = before[1];
    const rootatom& hydrogen = before[8];
    // Stretches the old bond to the joining length along its own direction. For a bond of 1.09 the
    // factor would be about 1.284.
    const double s = 1.4 / Distance(carrier, hydrogen);
    // The head file holds its values to 4 decimals.
    EXPECT_NEAR(joined[10].x, carrier.x + s * (hydrogen.x - carrier.x), 1e-3);
    EXPECT_NEAR(joined[10].y, carrier.y + s * (hydrogen.y - carrier.y), 1e-3);
    EXPECT_NEAR(joined[10].z, carrier.z + s * (hydrogen.z - carrier.z), 1e-3);
}

TEST(GeometryTest, TailFileTakesTheAnglesAroundItsHeadHydrogen)
{
    testing_support::TempEnvironment env;
    std::filesystem::create_directories(env.Path("monomer/tail"));
    const Molecule propane = molrec_fixtures::Propane();
    renummolfile prep;
    prep.firstHydrogen = 4;
    prep.secondHydrogen = 9;
    prep.outputName = "propane1";
    // Hydrogen 4 is on atom 1 and hydrogen 9 on atom 3, so the path runs along the whole carbon
    // chain and the carrier of the head hydrogen becomes atom 1.
    prep.findTailAnchors(propane);
    const Molecule out = Renumbered(propane, prep);
    rootcl record;
    ASSERT_EQ(prep.writeTailFile(out, record, env.Root()), 0);
    EXPECT_NEAR(record.value[3], 109.47, 1e-6);
    EXPECT_EQ(record.value[4], 180.0);
    // The sign of a planar dihedral may fall either way. The tolerance has to be wider than the
    // roughly 8e-5 degrees by which planar atoms miss 180.
    EXPECT_NEAR(std::fabs(record.value[5]), 180.0, 1e-4);
    std::ifstream in(env.Path("monomer/tail/tail_propane1.mol"));
    Molecule tail(kArborgenNameLength);
    ASSERT_EQ(ReadMolecule(in, tail), kReadOk);
    EXPECT_EQ(tail.header.name, "propane_t");
    EXPECT_EQ(tail.AtomCount(), 10);
    // With 10 atoms left, a bond still naming atom 11 would show that the numbers were not moved
    // down. Looking at the second atom is enough, as renumbering stores the larger number there.
    for (const rootbond& b : tail.bonds.records)
        EXPECT_LE(b.second, 10);
}

TEST(GeometryTest, HydrogenListedFirstInItsBondHasNoCarrier)
{
    Molecule propane = molrec_fixtures::Propane();
    // Turns the bond of hydrogen 9 around. A carrier is looked for only where the hydrogen is the
    // second atom, so no anchor is found, pathStart stays 0 and renumbering refuses the molecule.
    propane.bonds.records[7] = {9, 3, "1 "};
    renummolfile prep;
    prep.secondHydrogen = 9;
    prep.findHeadAnchors(propane);
    Molecule out(kArborgenNameLength);
    EXPECT_EQ(prep.renumberMolecule(propane, out), kNoAnchor);
}
