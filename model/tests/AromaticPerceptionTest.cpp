/*
 * Checks the two directions between aromatic "AR" bonds and alternating single and double bonds.
 * BenBond is expected to turn the rings of a molecule into "1 " and "2 " bonds and to bring them
 * back, while PerceiveAromaticBonds starts from single and double bonds, finds aromatic rings and
 * labels the atoms. The tests build small molecules in code and compare bond names in stored
 * order. Bonds name their atoms from 1, whereas GetAtomAt and GetBondAt count from 0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormatFixtures.h"
#include "VeltDB/BenBond.h"
#include "VeltDB/TblAtom.h"

using namespace velt::db;

using namespace format_test;

namespace {

// Lists the names in stored order, so comparing two lists also shows that no bond was moved, added
// or lost.
std::vector<std::string> BondTypes(const DbMolecule& m)
{
    std::vector<std::string> types;
    for (int i = 0; i < m.GetBondCount(); ++i)
        types.push_back(m.GetBondAt(i)->name.str());
    return types;
}

// Rings of "AR" bonds given as atom cycles; atoms are placed nowhere in
// particular (the ring search looks at the bonds only).
KesDbMolecule FusedRings(const std::vector<std::vector<int>>& rings, int atoms)
{
    KesDbMolecule m("Fused");
    for (int i = 0; i < atoms; ++i)
        m.AppendAtom(Atom("C   ", i, 0, 0));
    // Remembers the bonds made so far, so that a bond shared by two rings is appended once. Two
    // six-rings with one common bond give 11 bonds, not 12.
    std::vector<std::pair<int, int>> seen;
    for (const auto& ring : rings)
        for (size_t k = 0; k < ring.size(); ++k) {
            // The modulo closes the cycle from the last atom to the first. Putting the smaller
            // number first makes a shared bond match whichever way a ring runs: 4 to 5 in one ring
            // and 5 to 4 in the next both become (4, 5).
            const int a = std::min(ring[k], ring[(k + 1) % ring.size()]);
            const int b = std::max(ring[k], ring[(k + 1) % ring.size()]);
            if (std::find(seen.begin(), seen.end(), std::make_pair(a, b)) != seen.end())
                continue;
            seen.emplace_back(a, b);
            m.AppendBond(new DbBondV("AR", a, b));
        }
    return m;
}

} // namespace

TEST(BenBond, BenzeneTakesTheAlternatingPatternAndComesBack)
{
    KesDbMolecule m = Benzene(false, false);
    BenBond ben(&m);
    EXPECT_EQ(ben.GetRingCount(), 1);
    EXPECT_EQ(ben.Convert(), 1);
    EXPECT_EQ(BondTypes(m), (std::vector<std::string> {"1 ", "2 ", "1 ", "2 ", "1 ", "2 "}));
    ben.Retrieve();
    EXPECT_EQ(BondTypes(m), std::vector<std::string>(6, "AR"));
}

TEST(BenBond, WithoutAromaticBondsNothingChanges)
{
    KesDbMolecule m = Benzene(true);
    const auto before = BondTypes(m);
    BenBond ben(&m);
    // Convert answers 1 here too, so that result does not mean that a bond was changed.
    EXPECT_EQ(ben.Convert(), 1);
    EXPECT_EQ(BondTypes(m), before);
}

TEST(BenBond, NaphthaleneGetsOneDoubleBondPerAtom)
{
    // Rings 1-2-3-4-5-6 and 5-4-7-8-9-10 share the bond 4–5.
    KesDbMolecule m = FusedRings({{1, 2, 3, 4, 5, 6}, {4, 7, 8, 9, 10, 5}}, 10);
    BenBond ben(&m);
    ASSERT_EQ(ben.GetRingCount(), 2);
    ASSERT_EQ(ben.Convert(), 1);
    // Indexed by atom number from 1 to 10, which is why there are 11 entries; entry 0 stays
    // unused.
    std::vector<int> doubles(11, 0);
    for (int i = 0; i < m.GetBondCount(); ++i) {
        const DbBondV* b = m.GetBondAt(i);
        ASSERT_TRUE(b->name == "1 " || b->name == "2 ") << b->name.str();
        if (b->name == "2 ") {
            ++doubles[b->atom1];
            ++doubles[b->atom2];
        }
    }
    // Several placements of the double bonds are valid, so the test does not ask for a particular
    // one. One double bond at each of the ten atoms means five in all.
    for (int a = 1; a <= 10; ++a)
        EXPECT_EQ(doubles[a], 1) << "atom " << a;
}

TEST(BenBond, MiddleRingOfThreeLinearRingsEndsWithoutChangingAnything)
{
    // Anthracene: the middle ring shares opposite bonds with both outer rings
    // and fits neither pattern.
    KesDbMolecule m = FusedRings({{1, 2, 3, 4, 5, 6}, {4, 7, 8, 9, 10, 5}, {8, 11, 12, 13, 14, 9}}, 14);
    BenBond ben(&m);
    ASSERT_EQ(ben.GetRingCount(), 3);
    EXPECT_EQ(ben.Convert(), 0);
    // Three rings of six bonds with two shared ones make 16. All must still be "AR", so a failed
    // Convert may not leave some rings already rewritten.
    EXPECT_EQ(BondTypes(m), std::vector<std::string>(16, "AR"));
}

TEST(PerceiveAromaticBonds, KekuleBenzeneBecomesAromatic)
{
    TblAtom::Reset();
    KesDbMolecule m = Benzene(true);
    EXPECT_EQ(PerceiveAromaticBonds(&m), 0);
    // The first six atoms and bonds are the carbon ring; the hydrogens and the bonds to them
    // follow at an offset of six.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(m.GetBondAt(i)->name.str(), "AR");
        EXPECT_EQ(m.GetAtomAt(i)->name.str(), "C R ");
        EXPECT_EQ(m.GetAtomAt(i + 6)->name.str(), "H   ");
        EXPECT_EQ(m.GetBondAt(i + 6)->name.str(), "1 ");
    }
}

TEST(PerceiveAromaticBonds, LabelsAndBondOrder)
{
    struct Case {
        const char* what;
        std::vector<const char*> names;
        std::vector<DbBondV> bonds;
        std::vector<const char*> labelled;
        std::vector<const char*> types;
    };
    // The digit in an expected label follows the highest bond order at the atom: the nitrogen with
    // a "3 " and a "1 " bond becomes "N 3 ". With nothing but a "PL" bond the digit is 1.
    const std::vector<Case> cases = {
        {"ethylene: no ring, both carbons double", {"C   ", "C   "}, {DbBondV("2 ", 1, 2)}, {"C 2 ", "C 2 "}, {"2 "}},
        {"Hg and He count as hydrogen",
         {"Hg  ", "He  ", "N   "},
         {DbBondV("3 ", 1, 3), DbBondV("1 ", 2, 3)},
         {"Hg  ", "He  ", "N 3 "},
         {"3 ", "1 "}},
        {"C, PL and R give no order", {"C   ", "O   "}, {DbBondV("PL", 1, 2)}, {"C 1 ", "O 1 "}, {"PL"}},
        {"short names are padded", {"C", "O"}, {DbBondV("2 ", 1, 2)}, {"C 2 ", "O 2 "}, {"2 "}},
    };
    for (const Case& c : cases) {
        KesDbMolecule m;
        for (size_t i = 0; i < c.names.size(); ++i)
            m.AppendAtom(Atom(c.names[i], 1.3 * i, 0, 0));
        // The cases are const and AppendBond takes a pointer, so each molecule gets its own copy
        // of the bond.
        for (const DbBondV& b : c.bonds)
            m.AppendBond(new DbBondV(b));
        EXPECT_EQ(PerceiveAromaticBonds(&m), 0) << c.what;
        for (size_t i = 0; i < c.labelled.size(); ++i)
            EXPECT_EQ(m.GetAtomAt(static_cast<int>(i))->name.str(), c.labelled[i]) << c.what;
        for (size_t i = 0; i < c.types.size(); ++i)
            EXPECT_EQ(m.GetBondAt(static_cast<int>(i))->name.str(), c.types[i]) << c.what;
    }
}

TEST(PerceiveAromaticBonds, RingBondStoredLargerFirstStaysAsItIs)
{
    KesDbMolecule m = Benzene(true);
    DbBondV* b = m.GetBondAt(1); // 2–3 "2 "
    // Turns the bond 2–3 into 3–2. The neighbouring bond must still become "AR", which shows that
    // the ring is recognised and the reversed bond alone keeps its type.
    std::swap(b->atom1, b->atom2);
    PerceiveAromaticBonds(&m);
    EXPECT_EQ(m.GetBondAt(1)->name.str(), "2 ");
    EXPECT_EQ(m.GetBondAt(0)->name.str(), "AR");
}

TEST(PerceiveAromaticBonds, CrowdedAtomsStayWithinTheirTables)
{
    // Atoms a, u, v doubly bonded in a row, thirty doubly bonded pairs on a
    // circle at para distance from all three and bonded to u and v: far more
    // neighbours, partners and records than a fixed table holds.
    KesDbMolecule m;
    m.AppendAtom(Atom("C   ", 0, 0, 0));
    m.AppendAtom(Atom("C   ", 0.5, 0, 0));
    m.AppendAtom(Atom("C   ", -0.5, 0, 0));
    m.AppendBond(new DbBondV("2 ", 1, 2));
    m.AppendBond(new DbBondV("2 ", 1, 3));
    for (int i = 0; i < 30; ++i) {
        const double t = i * 2 * M_PI / 30;
        // The circle has a radius of 2.7 in the plane x = 0. Its atoms are 2.7 from atom 1 and
        // about 2.75 from atoms 2 and 3, which sit 0.5 to either side.
        m.AppendAtom(Atom("C   ", 0, 2.7 * std::cos(t), 2.7 * std::sin(t)));
        const int n = m.GetAtomCount();
        // n is the number of the atom just added, and each odd i joins it to the one before: i = 1
        // gives n = 5 and the bond 4–5. Atoms 2 and 3 end up with 31 bonds each.
        if (i % 2)
            m.AppendBond(new DbBondV("2 ", n - 1, n));
        m.AppendBond(new DbBondV("1 ", 2, n));
        m.AppendBond(new DbBondV("1 ", 3, n));
    }
    m.AppendBond(new DbBondV("1 ", 0, 99)); // outside the molecule: ignored
    EXPECT_EQ(PerceiveAromaticBonds(&m), 0);
}

TEST(PerceiveAromaticBonds, RingsWithExocyclicDoubleBondsAreNotAromatic)
{
    // Two hexagons of side 1.40 Å sharing the bond 1–6: ring A is atoms
    // 1 … 6, ring B atoms 1, 7, 8, 9, 10, 6. Oxygens 11 and 12 sit 1.22 Å
    // out from atoms 2 and 5, para to each other in ring A.
    auto at = [](double cx, int i, double r) {
        const double t = M_PI / 6 + i * M_PI / 3;
        return std::pair<double, double> {cx + r * std::cos(t), r * std::sin(t)};
    };
    std::vector<std::pair<double, double>> xy;
    for (int i = 0; i < 6; ++i)
        xy.push_back(at(0.0, i, 1.40));
    // Ring B is centred √3 times the side further right, so its corners 2 and 3 fall on atoms 1
    // and 6 and are left out. The order 1, 0, 5, 4 numbers the others 7 to 10 around the ring.
    for (int i : {1, 0, 5, 4})
        xy.push_back(at(1.40 * std::sqrt(3.0), i, 1.40));
    // The radius 2.62 is the ring's 1.40 plus the 1.22 of the C–O bond, in the direction of atoms
    // 2 and 5.
    for (int i : {1, 4})
        xy.push_back(at(0.0, i, 2.62));
    struct Case {
        const char* what;
        std::vector<DbBondV> bonds;
        std::vector<const char*> types; // after perception, bond by bond
    };
    // In the last case the shared bond 1–6 becomes "AR" through ring B, while the other bonds of
    // ring A keep their types, among them the double bond 3–4.
    const std::vector<Case> cases = {
        {"naphthalene: both rings aromatic",
         {DbBondV("2 ", 1, 2), DbBondV("1 ", 2, 3), DbBondV("2 ", 3, 4), DbBondV("1 ", 4, 5), DbBondV("2 ", 5, 6),
          DbBondV("1 ", 1, 6), DbBondV("1 ", 1, 7), DbBondV("2 ", 7, 8), DbBondV("1 ", 8, 9), DbBondV("2 ", 9, 10),
          DbBondV("1 ", 6, 10)},
         {"AR", "AR", "AR", "AR", "AR", "AR", "AR", "AR", "AR", "AR", "AR"}},
        {"p-benzoquinone: no aromatic ring",
         {DbBondV("1 ", 1, 2), DbBondV("1 ", 2, 3), DbBondV("2 ", 3, 4), DbBondV("1 ", 4, 5), DbBondV("1 ", 5, 6),
          DbBondV("2 ", 1, 6), DbBondV("2 ", 2, 11), DbBondV("2 ", 5, 12)},
         {"1 ", "1 ", "2 ", "1 ", "1 ", "2 ", "2 ", "2 "}},
        {"1,4-naphthoquinone: the benzo ring alone is aromatic",
         {DbBondV("1 ", 1, 2), DbBondV("1 ", 2, 3), DbBondV("2 ", 3, 4), DbBondV("1 ", 4, 5), DbBondV("1 ", 5, 6),
          DbBondV("1 ", 1, 6), DbBondV("2 ", 1, 7), DbBondV("1 ", 7, 8), DbBondV("2 ", 8, 9), DbBondV("1 ", 9, 10),
          DbBondV("2 ", 6, 10), DbBondV("2 ", 2, 11), DbBondV("2 ", 5, 12)},
         {"1 ", "1 ", "2 ", "1 ", "1 ", "AR", "AR", "AR", "AR", "AR", "AR", "2 ", "2 "}},
    };
    for (const Case& c : cases) {
        KesDbMolecule m;
        // All twelve atoms are added in each case, so some have no bonds: the oxygens in
        // naphthalene, atoms 7 to 10 in p-benzoquinone.
        for (size_t i = 0; i < xy.size(); ++i)
            m.AppendAtom(Atom(i < 10 ? "C   " : "O   ", xy[i].first, xy[i].second, 0.0));
        for (const DbBondV& b : c.bonds)
            m.AppendBond(new DbBondV(b));
        EXPECT_EQ(PerceiveAromaticBonds(&m), 0) << c.what;
        // The expected names are made into strings so that the text is compared and not the
        // pointers.
        EXPECT_EQ(BondTypes(m), std::vector<std::string>(c.types.begin(), c.types.end())) << c.what;
    }
}
