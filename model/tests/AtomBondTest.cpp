#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "VeltDB/DbBondVSet.h"

using namespace velt::base;
using namespace velt::db;
using namespace model_test;

namespace {

TEST(DbAtom, NamesAreCutToTheirWidthAndNeverPadded)
{
    EXPECT_STREQ(DbAtom("Carbon", 12.0, 0.0, 0.5).name, "Carb");
    EXPECT_STREQ(DbAtom().name, "    ");
    EXPECT_STREQ(DbBond("ARX").name, "AR");
    EXPECT_STREQ(DbBond("1").name, "1");
    EXPECT_STREQ(DbBond().name, "  ");
    DbBondV b("2 ", 3, 4);
    EXPECT_EQ(b.atom1, 3);
    EXPECT_EQ(b.atom2, 4);
    DbAtomV a;
    a.SetName("Sodium");
    EXPECT_STREQ(a.name, "Sodi");
}

TEST(DbAtomV, AssignmentAndCopyTakeEveryField)
{
    DbAtomV a("O ", Vertex3D(1, 2, 3), 15.999, -0.8, 0.6);
    a.velocity = Vertex3D(4, 5, 6);
    a.flag = 3;
    a.vectorA = Vertex3D(7, 8, 9);
    a.vectorB = Vertex3D(-1, -2, -3);
    DbAtomV b;
    b = a;
    std::unique_ptr<DbComp> c(a.Copy());
    for (const DbAtomV* x : {static_cast<const DbAtomV*>(&b), static_cast<const DbAtomV*>(c.get())}) {
        EXPECT_STREQ(x->name, "O ");
        EXPECT_DOUBLE_EQ(x->mass, 15.999);
        EXPECT_DOUBLE_EQ(x->charge, -0.8);
        EXPECT_DOUBLE_EQ(x->radius, 0.6);
        EXPECT_TRUE(x->position == Vertex3D(1, 2, 3));
        EXPECT_TRUE(x->velocity == Vertex3D(4, 5, 6));
        EXPECT_EQ(x->flag, 3);
        EXPECT_TRUE(x->vectorA == Vertex3D(7, 8, 9));
        EXPECT_TRUE(x->vectorB == Vertex3D(-1, -2, -3));
    }
}

TEST(DbAtomV, TransformTurnsThePositionOnly)
{
    DbAtomV a("C ", Vertex3D(1, 0, 0), 12.011, 0, 0.5);
    a.velocity = Vertex3D(1, 0, 0);
    const double m[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    a.Transform(m);
    EXPECT_TRUE(a.position == Vertex3D(0, 1, 0));
    EXPECT_TRUE(a.velocity == Vertex3D(1, 0, 0));
}

TEST(DbAtomVSet, MassCentreAndTranslation)
{
    DbAtomVSet set;
    set.AppendAtom(NewAtom("H ", 0, 0, 0, 1.008));
    set.AppendAtom(NewAtom("O ", 2, 0, 0, 15.999));
    set.AppendAtom(NewAtom("H ", 4, 3, 0, 1.008));
    EXPECT_NEAR(set.GetMass("H "), 2.016, 1e-12);
    EXPECT_NEAR(set.GetMass(), 18.015, 1e-12);
    EXPECT_EQ(set.GetMass("N "), 0.0);
    EXPECT_EQ(DbAtomVSet().GetMass(), 0.0);
    EXPECT_TRUE(set.GetCenter() == Vertex3D(2, 1, 0)) << "the centre is unweighted";
    set.Transform(Vertex3D(1, 1, 1));
    EXPECT_TRUE(set.GetAtomAt(2)->position == Vertex3D(5, 4, 1));
}

TEST(Factories, CreateTheOwnersClasses)
{
    DbAtomVSet atoms;
    std::unique_ptr<DbAtomV> a(atoms.CreateDbAtomV("Fe", Vertex3D(1, 2, 3), 55.847, 0, 1.24));
    EXPECT_STREQ(a->name, "Fe");
    EXPECT_TRUE(a->position == Vertex3D(1, 2, 3));
    DbBondVSet bonds;
    std::unique_ptr<DbBondV> b(bonds.CreateDbBondV("AR", 1, 2));
    EXPECT_STREQ(b->name, "AR");
    EXPECT_EQ(b->atom2, 2);

    TestMolecule m("W");
    DbAtomVSet& asSet = m;
    std::unique_ptr<DbAtomV> t(asSet.CreateDbAtomV("C ", Vertex3D(), 12, 0, 0.5));
    EXPECT_NE(dynamic_cast<TestAtom*>(t.get()), nullptr);
}

} // namespace
