#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ModelFixtures.h"
#include "VeltBS/Calc.h"
#include "VeltDB/DbCrystal.h"

using namespace velt::base;
using namespace velt::db;
using namespace model_test;

namespace {

DbMolecule* Molecule(DbMolCrystal& c, const char* name, int atoms, int bonds)
{
    DbMolecule* m = c.CreateDbMolecule(name);
    for (int i = 0; i < atoms; ++i)
        m->AppendAtom(m->CreateDbAtomV("C ", Vertex3D(0.1 * i, 0.2, 0.3), 12.011, 0, 0.5));
    for (int i = 0; i < bonds; ++i)
        m->AppendBond(m->CreateDbBondV("1 ", i + 1, i + 2));
    m->UpdateAtomTypeList();
    c.AppendMol(m);
    return m;
}

// A water-like bonded molecule in Cartesian Å.
TestMolecule Water()
{
    TestMolecule w("Water");
    w.AppendAtom(new TestAtom("O ", Vertex3D(0, 0, 0), 15.999, -0.8, 0.6));
    w.AppendAtom(new TestAtom("H ", Vertex3D(0.9572, 0, 0), 1.008, 0.4, 1.2));
    w.AppendAtom(new TestAtom("H ", Vertex3D(-0.24, 0.9266, 0), 1.008, 0.4, 1.2));
    w.AppendBond(new DbBondV("1 ", 1, 2));
    w.AppendBond(new DbBondV("1 ", 1, 3));
    w.UpdateAtomTypeList();
    return w;
}

std::map<CString, int> Composition(const DbMolCrystal& c)
{
    std::map<CString, int> n;
    for (int i = 0; i < c.GetMolCount(); ++i)
        for (int k = 0; k < c.GetMolAt(i)->GetAtomCount(); ++k)
            ++n[c.GetMolAt(i)->GetAtomAt(k)->name];
    return n;
}

std::vector<Vertex3D> AllPositions(const DbMolCrystal& c)
{
    std::vector<Vertex3D> p;
    for (int i = 0; i < c.GetMolCount(); ++i)
        for (int k = 0; k < c.GetMolAt(i)->GetAtomCount(); ++k)
            p.push_back(c.GetMolAt(i)->GetAtomAt(k)->position);
    return p;
}

// Every kind name stands for one composition.
bool KindsAreConsistent(const DbMolCrystal& c)
{
    std::map<CString, std::pair<int, int>> seen;
    for (int i = 0; i < c.GetMolCount(); ++i) {
        const DbMolecule* m = c.GetMolAt(i);
        const std::pair<int, int> comp(m->GetAtomCount(), m->GetBondCount());
        auto [it, added] = seen.emplace(m->name, comp);
        if (!added && it->second != comp)
            return false;
    }
    return static_cast<int>(seen.size()) == c.GetMolTypeCount();
}

// Folded fractions of two atoms that are the same lattice point.
bool SamePeriodicPoint(const Vertex3D& a, const Vertex3D& b)
{
    const Vertex3D fa = a.PeriodicBoundary(1, 1, 1);
    const Vertex3D fb = b.PeriodicBoundary(1, 1, 1);
    for (double d : {fa.x - fb.x, fa.y - fb.y, fa.z - fb.z})
        if (!Calc::Neighbor(d, 0.0) && !Calc::Neighbor(std::fabs(d), 1.0))
            return false;
    return true;
}

TEST(DbMolCrystal, FccLatticeOfAnAtom)
{
    TestCrystal c("Argon", 7.2, 7.2, 7.2, 90, 90, 90);
    TestAtom ar("Ar", Vertex3D(), 39.948, 0, 1.88);
    ASSERT_EQ(c.CreateFcc(&ar, 2), 1);
    ASSERT_EQ(c.GetMolCount(), 1);
    const DbMolecule* m = c.GetMolAt(0);
    EXPECT_STREQ(m->name, "Ar");
    EXPECT_EQ(m->GetAtomTypeCount(), 1);
    ASSERT_EQ(m->GetAtomCount(), 32);
    EXPECT_EQ(c.a, 7.2) << "the caller sets the cell";
    EXPECT_TRUE(AllOfTestClasses(c));

    double sites[4][3];
    Calc::FccPos(sites);
    int n = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                for (auto& s : sites) {
                    const Vertex3D expected((i + s[0]) / 2, (j + s[1]) / 2, (k + s[2]) / 2);
                    EXPECT_TRUE(m->GetAtomAt(n)->position == expected) << "atom " << n;
                    ++n;
                }
}

TEST(DbMolCrystal, LatticeCountsOfEveryKind)
{
    struct Case {
        int (DbMolCrystal::*create)(DbAtomV*, int);
        int n;
        int atoms;
    } cases[] = {
        {&DbMolCrystal::CreateSc, 3, 27},  {&DbMolCrystal::CreateBcc, 2, 16}, {&DbMolCrystal::CreateFcc, 1, 4},
        {&DbMolCrystal::CreateDia, 2, 64}, {&DbMolCrystal::CreateDia, 1, 8},
    };
    for (const Case& c : cases) {
        DbMolCrystal x("x", 5, 5, 5, 90, 90, 90);
        DbAtomV si("Si", Vertex3D(), 28.086, 0, 2.1);
        (x.*c.create)(&si, c.n);
        EXPECT_EQ(x.GetAtomCount(), c.atoms);
        const std::vector<Vertex3D> p = AllPositions(x);
        for (size_t i = 0; i < p.size(); ++i)
            for (size_t j = i + 1; j < p.size(); ++j)
                EXPECT_FALSE(SamePeriodicPoint(p[i], p[j])) << "atoms " << i << ", " << j;
    }

    DbMolCrystal keep("keep");
    Molecule(keep, "W", 2, 1);
    DbAtomV si("Si", Vertex3D(), 28.086, 0, 2.1);
    EXPECT_EQ(keep.CreateSc(&si, 0), 0);
    EXPECT_EQ(keep.CreateFcc(&si, -1), 0);
    EXPECT_EQ(keep.GetMolCount(), 1);
}

TEST(DbMolCrystal, LatticeFromAnAtomOfItsOwnMolecules)
{
    DbMolCrystal c("c", 4, 4, 4, 90, 90, 90);
    Molecule(c, "W", 2, 1);
    c.CreateSc(c.GetMolAt(0)->GetAtomAt(0), 2);
    EXPECT_EQ(c.GetAtomCount(), 8);
}

TEST(DbMolCrystal, MoleculeLatticeFixedAndRandomOrientation)
{
    TestMolecule w = Water();
    TestCrystal fixed("ice", 10, 10, 10, 90, 90, 90);
    ASSERT_EQ(fixed.CreateBcc(&w, 2, 0, 0, 0), 1);
    ASSERT_EQ(fixed.GetMolCount(), 16);
    EXPECT_EQ(fixed.GetMolTypeCount(), 1);
    EXPECT_TRUE(AllOfTestClasses(fixed));
    TestMolecule onAxes = Water();
    onAxes.OnInertiaAxis();
    onAxes.AtZero();
    for (int i = 0; i < fixed.GetMolCount(); ++i) {
        const DbMolecule* m = fixed.GetMolAt(i);
        const Vertex3D g = m->GetCenterOfMass();
        for (int k = 0; k < 3; ++k) {
            const Vertex3D d = (m->GetAtomAt(k)->position - g);
            Vertex3D cart = d;
            cart *= 10.0;
            EXPECT_TRUE(cart == onAxes.GetAtomAt(k)->position) << "molecule " << i;
        }
    }
    // Molecule 1 sits on the body centre of the first of the 2×2×2 cubes.
    EXPECT_TRUE(fixed.GetMolAt(1)->GetCenterOfMass() == Vertex3D(0.25, 0.25, 0.25));

    Calc::SeedRandom(7);
    TestCrystal random("ice", 10, 10, 10, 90, 90, 90);
    random.CreateSc(&w, 2, -1, 0, 0);
    Calc::SeedRandom(7);
    TestCrystal again("ice", 10, 10, 10, 90, 90, 90);
    again.CreateSc(&w, 2, -1, 0, 0);
    ASSERT_EQ(random.GetMolCount(), 8);
    std::vector<double> phis;
    for (int i = 0; i < 8; ++i) {
        DbMolecule* m = random.GetMolAt(i);
        // Back in Å, the molecule keeps its shape.
        DbMolecule cart(*m);
        const double h[3][3] = {{10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
        cart.Transform(h);
        EXPECT_NEAR(Distance(cart.GetAtomAt(0)->position, cart.GetAtomAt(1)->position), 0.9572, 1e-9);
        double phi, theta, psi;
        cart.GetEulerAngle(phi, theta, psi);
        phis.push_back(phi);
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(m->GetAtomAt(k)->position == again.GetMolAt(i)->GetAtomAt(k)->position)
                << "the seeded generator repeats";
    }
    std::sort(phis.begin(), phis.end());
    EXPECT_GT(phis.back() - phis.front(), 1.0) << "orientations differ";
}

TEST(DbMolCrystal, SupercellTakesTheMoleculesIntoEveryImage)
{
    TestCrystal unit("unit", 2, 3, 4, 90, 90, 90);
    DbMolecule* m = unit.CreateDbMolecule("pair");
    m->AppendAtom(m->CreateDbAtomV("C ", Vertex3D(0.25, 0.5, 0.5), 12, 0, 0.5));
    m->AppendAtom(m->CreateDbAtomV("C ", Vertex3D(0.75, 0.5, 0.5), 12, 0, 0.5));
    m->AppendBond(m->CreateDbBondV("1 ", 1, 2));
    unit.AppendMol(m);
    unit.UpdateMolTypeList();

    TestCrystal super;
    ASSERT_EQ(super.CreateStructure(&unit, 2, 1, 1), 1);
    EXPECT_DOUBLE_EQ(super.a, 4);
    EXPECT_DOUBLE_EQ(super.b, 3);
    EXPECT_DOUBLE_EQ(super.c, 4);
    ASSERT_EQ(super.GetMolCount(), 2);
    EXPECT_TRUE(super.GetMolAt(0)->GetCenterOfMass() == Vertex3D(0.25, 0.5, 0.5));
    EXPECT_TRUE(super.GetMolAt(1)->GetCenterOfMass() == Vertex3D(0.75, 0.5, 0.5));
    EXPECT_TRUE(AllOfTestClasses(super));
    // Bond length stays 1 Å: 0.5 of a = 2 in the unit, 0.25 of a = 4 here.
    const DbMolecule* first = super.GetMolAt(0);
    EXPECT_NEAR(
        Distance(ToCartesian(super, first->GetAtomAt(0)->position), ToCartesian(super, first->GetAtomAt(1)->position)),
        1.0, 1e-12);
}

// The guard on supercells, for both ways of building one, on a triclinic cell
// holding a bonded molecule that crosses the cell face and unbonded atoms on
// the faces.
TEST(DbMolCrystal, SupercellGuard)
{
    TestCrystal unit("unit", 5.1, 6.2, 7.3, 80, 95, 110);
    DbMolecule* w = unit.CreateDbMolecule("Water");
    w->AppendAtom(w->CreateDbAtomV("O ", Vertex3D(0.95, 0.1, 0.2), 15.999, 0, 0.6));
    w->AppendAtom(w->CreateDbAtomV("H ", Vertex3D(1.1, 0.12, 0.21), 1.008, 0, 1.2));
    w->AppendAtom(w->CreateDbAtomV("H ", Vertex3D(0.93, 0.25, 0.2), 1.008, 0, 1.2));
    w->AppendBond(w->CreateDbBondV("1 ", 1, 2));
    w->AppendBond(w->CreateDbBondV("1 ", 1, 3));
    w->UpdateAtomTypeList();
    unit.AppendMol(w);
    DbMolecule* salt = unit.CreateDbMolecule("NaCl");
    salt->AppendAtom(salt->CreateDbAtomV("Na", Vertex3D(0, 0, 0), 22.99, 1, 2.27));
    salt->AppendAtom(salt->CreateDbAtomV("Cl", Vertex3D(0.5, 0, 0), 35.453, -1, 1.75));
    salt->AppendAtom(salt->CreateDbAtomV("Na", Vertex3D(0, 0.5, 0.5), 22.99, 1, 2.27));
    salt->UpdateAtomTypeList();
    unit.AppendMol(salt);
    unit.UpdateMolTypeList();

    double unitBonds[2];
    for (int k = 0; k < 2; ++k)
        unitBonds[k] =
            Distance(ToCartesian(unit, w->GetAtomAt(0)->position), ToCartesian(unit, w->GetAtomAt(k + 1)->position));

    const int images[][3] = {{1, 1, 1}, {2, 3, 1}, {3, 2, 2}};
    for (const auto& n : images) {
        const int count = n[0] * n[1] * n[2];
        TestCrystal built;
        ASSERT_EQ(built.CreateStructure(&unit, n[0], n[1], n[2]), 1);
        std::unique_ptr<DbComp> copied(unit.CopySymmetry(n[0], n[1], n[2]));
        const auto* symmetric = dynamic_cast<const TestCrystal*>(copied.get());
        ASSERT_NE(symmetric, nullptr) << "CopySymmetry keeps the crystal's class";

        for (const DbMolCrystal* s :
             {static_cast<const DbMolCrystal*>(&built), static_cast<const DbMolCrystal*>(symmetric)}) {
            SCOPED_TRACE(testing::Message() << n[0] << "x" << n[1] << "x" << n[2]);
            EXPECT_TRUE(AllOfTestClasses(*s));
            EXPECT_NEAR(s->a, n[0] * 5.1, 1e-12);
            EXPECT_NEAR(s->b, n[1] * 6.2, 1e-12);
            EXPECT_NEAR(s->c, n[2] * 7.3, 1e-12);
            EXPECT_EQ(s->gamma, 110);
            EXPECT_EQ(s->GetAtomCount(), count * unit.GetAtomCount());
            std::map<CString, int> expected = Composition(unit);
            for (auto& [name, k] : expected)
                k *= count;
            EXPECT_EQ(Composition(*s), expected);
            EXPECT_NEAR(s->GetDensity(), unit.GetDensity(), 1e-9 * unit.GetDensity());
            EXPECT_TRUE(KindsAreConsistent(*s));

            const std::vector<Vertex3D> p = AllPositions(*s);
            for (size_t i = 0; i < p.size(); ++i)
                for (size_t j = i + 1; j < p.size(); ++j)
                    EXPECT_FALSE(SamePeriodicPoint(p[i], p[j])) << "atoms " << i << ", " << j;

            int waters = 0;
            for (int i = 0; i < s->GetMolCount(); ++i) {
                const DbMolecule* m = s->GetMolAt(i);
                if (m->GetBondCount() == 0)
                    continue;
                ++waters;
                for (int k = 0; k < 2; ++k)
                    EXPECT_NEAR(Distance(ToCartesian(*s, m->GetAtomAt(0)->position),
                                         ToCartesian(*s, m->GetAtomAt(k + 1)->position)),
                                unitBonds[k], 1e-9);
            }
            EXPECT_EQ(waters, count);
        }
    }
}

TEST(DbMolCrystal, SupercellOfItselfAndRefusals)
{
    DbMolCrystal c("c", 3, 3, 3, 90, 90, 90);
    DbAtomV ar("Ar", Vertex3D(), 39.948, 0, 1.88);
    c.CreateFcc(&ar, 1);
    ASSERT_EQ(c.CreateStructure(&c, 2, 2, 2), 1);
    EXPECT_EQ(c.GetAtomCount(), 32);
    EXPECT_EQ(c.a, 6);

    const double before = c.a;
    EXPECT_EQ(c.CreateStructure(&c, 0, 1, 1), 0);
    EXPECT_EQ(c.CreateStructure(&c, -2, 1, 1), 0);
    EXPECT_EQ(c.a, before);
    EXPECT_EQ(c.GetAtomCount(), 32);
}

TEST(DbMolCrystal, OperationsLeaveTheModelAloneOnACellWithoutMatrix)
{
    for (double gamma : {0.0, 180.0}) {
        SCOPED_TRACE(gamma);
        DbMolCrystal unit("flat", 3, 3, 3, 90, 90, gamma);
        DbAtomV ar("Ar", Vertex3D(), 39.948, 0, 1.88);
        unit.CreateSc(&ar, 2);
        TestMolecule w = Water();

        DbMolCrystal c("c", 3, 3, 3, 90, 90, 90);
        c.CreateSc(&ar, 1);
        EXPECT_EQ(c.CreateStructure(&unit, 2, 2, 2), 0);
        EXPECT_EQ(c.a, 3);
        EXPECT_EQ(c.GetAtomCount(), 1);

        const std::vector<Vertex3D> before = AllPositions(unit);
        EXPECT_EQ(unit.CreateSc(&w, 2, 0, 0, 0), 0);
        unit.ReplaceMolTypeOf(CString("Ar"), &w);
        EXPECT_EQ(unit.GetMolCount(), 1);
        EXPECT_STREQ(unit.GetMolAt(0)->name, "Ar");
        const std::vector<Vertex3D> after = AllPositions(unit);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i)
            EXPECT_TRUE(after[i] == before[i]);
    }
}

TEST(DbMolCrystal, UpdateMolTypeListRenamesChangedMolecules)
{
    DbMolCrystal c;
    Molecule(c, "W", 2, 1);
    Molecule(c, "W", 3, 1);
    Molecule(c, "W", 4, 1);
    Molecule(c, "W", 2, 1);
    Molecule(c, "W", 2, 0);
    EXPECT_EQ(c.UpdateMolTypeList(), 1);
    const char* expected[] = {"W", "W~1", "W~2", "W", "W~3"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(c.GetMolAt(i)->name, expected[i]) << "molecule " << i;
    EXPECT_EQ(c.GetMolTypeCount(), 4);
    EXPECT_TRUE(KindsAreConsistent(c));
}

TEST(DbMolCrystal, UpdateMolTypeListReportsExhaustedCopyNamesAndStaysConsistent)
{
    DbMolCrystal c;
    Molecule(c, "ABCDEFGHIJKLMN~9", 2, 1);
    Molecule(c, "ABCDEFGHIJKLMN~9", 3, 1);
    Molecule(c, "ABCDEFGHIJKLMN~9", 4, 1);
    Molecule(c, "ABCDEFGHIJKLMN~9", 3, 1);
    Molecule(c, "ABCDEFGHIJKLMN~1", 5, 0); // holds the first numbered name
    EXPECT_EQ(c.UpdateMolTypeList(), 0);
    EXPECT_TRUE(KindsAreConsistent(c));
    EXPECT_STREQ(c.GetMolAt(0)->name, "ABCDEFGHIJKLMN~9");
    EXPECT_STREQ(c.GetMolAt(1)->name, "ABCDEFGHIJKLMN~2");
    EXPECT_STREQ(c.GetMolAt(3)->name, c.GetMolAt(1)->name) << "alike molecules share a name";
    EXPECT_NE(c.GetMolAt(2)->name, c.GetMolAt(1)->name);
    for (int i = 0; i < c.GetMolCount(); ++i)
        EXPECT_LE(c.GetMolAt(i)->name.GetLength(), 16);
}

TEST(DbMolCrystal, Densities)
{
    DbMolCrystal empty;
    EXPECT_EQ(empty.GetDensity(), 0.0);

    DbMolCrystal c;
    DbAtomV carbon("C ", Vertex3D(), 12.011, 0, 0.5);
    c.CreateSc(&carbon, 1);
    EXPECT_NEAR(c.GetDensity(), 1.99452e-23, 1e-28);
    EXPECT_NEAR(c.GetDensity() * 1e24, 19.9452, 1e-4);

    DbMolCrystal two("two", 10, 10, 10, 90, 90, 90);
    TestMolecule w = Water();
    two.CreateSc(&w, 1, 0, 0, 0);
    DbMolecule* ar = two.CreateDbMolecule("Ar");
    ar->AppendAtom(NewAtom("Ar", 0.5, 0.5, 0.5, 39.948));
    ar->UpdateAtomTypeList();
    two.AppendMol(ar);
    two.UpdateMolTypeList();
    const double unit = 1.6605778811026236e-24 / 1000.0;
    EXPECT_NEAR(two.GetDensity(0), 18.015 * unit, 1e-30);
    EXPECT_NEAR(two.GetDensity(1), 39.948 * unit, 1e-30);
    EXPECT_NEAR(two.GetDensity(0, 0), 15.999 * unit, 1e-30) << "oxygen of the water";
    EXPECT_NEAR(two.GetDensity(0, 1), 2.016 * unit, 1e-30) << "hydrogens of the water";
    EXPECT_EQ(two.GetDensity(0, 5), 0.0);
    EXPECT_EQ(two.GetDensity(7), 0.0);

    DbCrystal crystal("C", 1, 1, 1, 90, 90, 90);
    crystal.AppendAtom(NewAtom("C ", 0, 0, 0, 12.011));
    EXPECT_NEAR(crystal.GetDensity(), 1.99452e-23, 1e-28);
    EXPECT_EQ(DbCrystal().GetDensity(), 0.0);
}

TEST(DbMolCrystal, MirrorReflectsChosenAxes)
{
    DbMolCrystal c;
    Molecule(c, "W", 1, 0)->GetAtomAt(0)->position = Vertex3D(0.2, 0.3, 0.4);
    c.Mirror(1, 0, 0);
    EXPECT_TRUE(c.GetMolAt(0)->GetAtomAt(0)->position == Vertex3D(0.8, 0.3, 0.4));
    c.Mirror(0, 1, 1);
    EXPECT_TRUE(c.GetMolAt(0)->GetAtomAt(0)->position == Vertex3D(0.8, 0.7, 0.6));
}

DbMolecule* Salt(DbMolCrystal& c, const char* kind, double shift)
{
    DbMolecule* m = c.CreateDbMolecule(kind);
    m->AppendAtom(m->CreateDbAtomV("Na", Vertex3D(shift, 0, 0), 22.99, 1, 2.27));
    m->AppendAtom(m->CreateDbAtomV("Cl", Vertex3D(shift, 0.5, 0), 35.453, -1, 1.75));
    m->AppendAtom(m->CreateDbAtomV("Na", Vertex3D(shift, 0, 0.5), 22.99, 1, 2.27));
    m->AppendAtom(m->CreateDbAtomV("Cl", Vertex3D(shift, 0.5, 0.5), 35.453, -1, 1.75));
    m->UpdateAtomTypeList();
    c.AppendMol(m);
    return m;
}

TEST(DbMolCrystal, ReconstructSplitsEveryMoleculeOfTheKindAndKeepsAllAtoms)
{
    TestCrystal c;
    Salt(c, "NaCl", 0.0);
    Salt(c, "NaCl", 0.5);
    Molecule(c, "W", 3, 2);
    c.UpdateMolTypeList();
    const std::map<CString, int> before = Composition(c);
    c.Reconstruct();
    EXPECT_EQ(Composition(c), before) << "no atom is dropped";
    ASSERT_EQ(c.GetMolCount(), 3);
    EXPECT_STREQ(c.GetMolAt(0)->name, "W");
    EXPECT_STREQ(c.GetMolAt(1)->name, "Na");
    EXPECT_STREQ(c.GetMolAt(2)->name, "Cl");
    EXPECT_EQ(c.GetMolAt(1)->GetAtomCount(), 4);
    EXPECT_EQ(c.GetMolAt(2)->GetAtomCount(), 4);
    EXPECT_TRUE(c.GetMolAt(2)->GetAtomAt(3)->position == Vertex3D(0.5, 0.5, 0.5));
    EXPECT_TRUE(AllOfTestClasses(c));
    EXPECT_TRUE(KindsAreConsistent(c));
}

TEST(DbMolCrystal, ReconstructStopsAtTheFirstBondedOrSingleElementKind)
{
    DbMolCrystal bondedFirst;
    Molecule(bondedFirst, "W", 3, 2);
    Salt(bondedFirst, "NaCl", 0.0);
    bondedFirst.UpdateMolTypeList();
    bondedFirst.Reconstruct();
    ASSERT_EQ(bondedFirst.GetMolCount(), 2);
    EXPECT_STREQ(bondedFirst.GetMolAt(1)->name, "NaCl");

    DbMolCrystal later;
    Salt(later, "NaCl", 0.0);
    Molecule(later, "Ar", 2, 0);
    Salt(later, "NaCl2", 0.0);
    later.UpdateMolTypeList();
    later.Reconstruct();
    std::vector<CString> names;
    for (int i = 0; i < later.GetMolCount(); ++i)
        names.push_back(later.GetMolAt(i)->name);
    EXPECT_EQ(names, (std::vector<CString> {"Ar", "NaCl2", "Na", "Cl"}));
}

TEST(DbMolCrystal, ReplaceKindByAnAtom)
{
    TestCrystal c("c", 10, 10, 10, 90, 90, 90);
    TestMolecule w = Water();
    c.CreateSc(&w, 2, 0, 0, 0);
    Molecule(c, "Ar", 2, 0);
    c.UpdateMolTypeList();
    std::vector<Vertex3D> centres;
    for (int i = 0; i < 8; ++i)
        centres.push_back(c.GetMolAt(i)->GetCenterOfMass());

    TestAtom xe("Xe", Vertex3D(), 131.3, 0, 2.16);
    c.ReplaceMolTypeOf(CString("Water"), &xe);
    ASSERT_EQ(c.GetMolCount(), 2);
    EXPECT_STREQ(c.GetMolAt(0)->name, "Ar");
    const DbMolecule* n = c.GetMolAt(1);
    EXPECT_STREQ(n->name, "Xe");
    ASSERT_EQ(n->GetAtomCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(n->GetAtomAt(i)->position == centres[static_cast<size_t>(i)]);
    EXPECT_TRUE(AllOfTestClasses(c));

    // Unbonded: atom for atom, at the old positions.
    c.ReplaceMolTypeOf(CString("Ar"), c.GetMolAt(1)->GetAtomAt(0));
    ASSERT_EQ(c.GetMolCount(), 2);
    EXPECT_EQ(c.GetMolAt(1)->GetAtomCount(), 2);
    EXPECT_STREQ(c.GetMolAt(1)->GetAtomAt(0)->name, "Xe");

    // An atom of the very molecules being replaced.
    ASSERT_STREQ(c.GetMolAt(1)->name, "Xe~1");
    c.GetMolAt(1)->GetAtomAt(1)->SetName("Kr");
    c.ReplaceMolTypeOf(CString("Xe~1"), c.GetMolAt(1)->GetAtomAt(1));
    EXPECT_STREQ(c.GetMolAt(1)->name, "Kr");
    ASSERT_EQ(c.GetMolCount(), 2);
    EXPECT_EQ(c.GetMolAt(1)->GetAtomCount(), 2);

    // No molecule of the kind: nothing is added.
    c.ReplaceMolTypeOf(CString("None"), &xe);
    EXPECT_EQ(c.GetMolCount(), 2);
    c.ReplaceMolTypeAt(5, &xe);
    EXPECT_EQ(c.GetMolCount(), 2);
}

TEST(DbMolCrystal, ReplaceKindByAMoleculeKeepsItsShapeInAngstrom)
{
    TestCrystal c("c", 8, 9, 10, 85, 95, 100);
    DbAtomV ar("Ar", Vertex3D(), 39.948, 0, 1.88);
    c.CreateSc(&ar, 2);
    Molecule(c, "Chain", 3, 2);
    c.UpdateMolTypeList();
    TestMolecule w = Water();
    c.ReplaceMolTypeAt(0, &w);
    ASSERT_EQ(c.GetMolCount(), 9);
    EXPECT_STREQ(c.GetMolAt(0)->name, "Chain");
    int placed = 0;
    for (int i = 1; i < c.GetMolCount(); ++i) {
        const DbMolecule* m = c.GetMolAt(i);
        ASSERT_STREQ(m->name, "Water");
        EXPECT_NEAR(Distance(ToCartesian(c, m->GetAtomAt(0)->position), ToCartesian(c, m->GetAtomAt(1)->position)),
                    0.9572, 1e-9);
        ++placed;
    }
    EXPECT_EQ(placed, 8);
    EXPECT_TRUE(c.GetMolAt(8)->GetCenterOfMass() == Vertex3D(0.5, 0.5, 0.5));
    EXPECT_TRUE(AllOfTestClasses(c));
}

TEST(DbCrystal, CopySymmetryAndAssignment)
{
    DbCrystal c("NaCl", 5.64, 5.64, 5.64, 90, 90, 90);
    c.upperCorner = Vertex3D(2, 2, 2);
    c.AppendAtom(new TestAtom("Na", Vertex3D(0, 0, 0), 22.99, 1, 2.27));
    c.AppendAtom(new TestAtom("Cl", Vertex3D(0.5, 0.5, 0.5), 35.453, -1, 1.75));
    std::unique_ptr<DbComp> s(c.CopySymmetry(2, 1, 3));
    auto* big = dynamic_cast<DbCrystal*>(s.get());
    ASSERT_NE(big, nullptr);
    EXPECT_NEAR(big->a, 11.28, 1e-12);
    EXPECT_NEAR(big->c, 16.92, 1e-12);
    ASSERT_EQ(big->GetAtomCount(), 12);
    EXPECT_EQ(big->GetAtomTypeCount(), 2);
    EXPECT_NE(dynamic_cast<TestAtom*>(big->GetAtomAt(11)), nullptr);
    EXPECT_TRUE(big->GetAtomAt(11)->position == Vertex3D(0.75, 0.5, 2.5 / 3));
    EXPECT_TRUE(big->upperCorner == Vertex3D(1, 1, 1)) << "a copy is assigned";
    EXPECT_NEAR(big->GetDensity(), c.GetDensity(), 1e-30);
}

} // namespace
