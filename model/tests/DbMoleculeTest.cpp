#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "VeltBS/Calc.h"

using namespace velt::base;
using namespace velt::db;
using namespace model_test;

namespace {

// Four atoms of different masses: three distinct principal moments and a
// reference atom away from the axes.
DbMolecule Asymmetric()
{
    DbMolecule m("Asym");
    m.AppendAtom(NewAtom("C ", 0.1, 0.2, -0.3, 12.0));
    m.AppendAtom(NewAtom("O ", 1.4, 0.3, 0.2, 16.0));
    m.AppendAtom(NewAtom("N ", -0.6, 1.3, 0.4, 14.0));
    m.AppendAtom(NewAtom("H ", 0.2, -0.9, 1.1, 1.0));
    m.AppendBond(new DbBondV("1 ", 1, 2));
    return m;
}

std::vector<double> PairDistances(const DbMolecule& m)
{
    std::vector<double> d;
    for (int i = 0; i < m.GetAtomCount(); ++i)
        for (int j = i + 1; j < m.GetAtomCount(); ++j)
            d.push_back(Distance(m.GetAtomAt(i)->position, m.GetAtomAt(j)->position));
    return d;
}

TEST(DbMolecule, CentreOfMassAndAtZero)
{
    DbMolecule m;
    EXPECT_STREQ(m.name, "                ");
    m.AppendAtom(NewAtom("A", 0, 0, 0, 1.0));
    m.AppendAtom(NewAtom("B", 4, 0, 0, 3.0));
    EXPECT_TRUE(m.GetCenterOfMass() == Vertex3D(3, 0, 0));
    m.AtZero();
    EXPECT_TRUE(m.GetAtomAt(0)->position == Vertex3D(-3, 0, 0));
    EXPECT_TRUE(m.GetAtomAt(1)->position == Vertex3D(1, 0, 0));

    DbMolecule weightless;
    weightless.AppendAtom(NewAtom("X", 5, 6, 7, 0.0));
    EXPECT_TRUE(weightless.GetCenterOfMass() == Vertex3D(0, 0, 0));
    EXPECT_TRUE(DbMolecule().GetCenterOfMass() == Vertex3D(0, 0, 0));
}

TEST(DbMolecule, DeleteAtomWithBondRenumbersTheBonds)
{
    struct Case {
        int index;
        std::vector<std::pair<int, int>> bonds;
    } cases[] = {
        {0, {{1, 2}, {2, 3}, {3, 4}}}, // bonds (2,3), (3,4) of a chain 1-2-3-4-5
        {1, {{2, 3}, {3, 4}}},
        {2, {{1, 2}, {3, 4}}},
        {4, {{1, 2}, {2, 3}, {3, 4}}},
    };
    for (const Case& c : cases) {
        DbMolecule m("chain");
        for (int i = 0; i < 5; ++i)
            m.AppendAtom(NewAtom("C ", i, 0, 0));
        for (int i = 1; i < 5; ++i)
            m.AppendBond(new DbBondV("1 ", i, i + 1));
        m.DeleteAtomWithBond(c.index);
        EXPECT_EQ(m.GetAtomCount(), 4);
        ASSERT_EQ(m.GetBondCount(), static_cast<int>(c.bonds.size())) << "index " << c.index;
        for (size_t k = 0; k < c.bonds.size(); ++k) {
            EXPECT_EQ(m.GetBondAt(static_cast<int>(k))->atom1, c.bonds[k].first);
            EXPECT_EQ(m.GetBondAt(static_cast<int>(k))->atom2, c.bonds[k].second);
        }
        // Every remaining bond still joins the same atoms (by their x).
        for (int k = 0; k < m.GetBondCount(); ++k) {
            const DbBondV* b = m.GetBondAt(k);
            EXPECT_NEAR(Distance(m.GetAtomAt(b->atom1 - 1)->position, m.GetAtomAt(b->atom2 - 1)->position), 1.0, 1e-12);
        }
    }
    DbMolecule three("t");
    for (int i = 0; i < 3; ++i)
        three.AppendAtom(NewAtom("C ", i, 0, 0));
    three.AppendBond(new DbBondV("1 ", 1, 2));
    three.AppendBond(new DbBondV("1 ", 2, 3));
    three.DeleteAtomWithBond(1);
    EXPECT_EQ(three.GetAtomCount(), 2);
    EXPECT_EQ(three.GetBondCount(), 0);
}

TEST(DbMolecule, InertiaAxesFollowTheSignConvention)
{
    DbMolecule m = Asymmetric();
    const Vertex3D com = m.GetCenterOfMass();
    const std::vector<double> before = PairDistances(m);
    double r[3][3];
    m.GetInertiaMatrix(r);
    // A proper rotation.
    const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
        r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) + r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    EXPECT_NEAR(det, 1.0, 1e-9);

    m.OnInertiaAxis();
    EXPECT_TRUE(m.GetCenterOfMass() == com);
    const std::vector<double> after = PairDistances(m);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-9);

    // On its axes the inertia tensor is diagonal with the largest moment on x.
    double ixx = 0, iyy = 0, izz = 0, ixy = 0, ixz = 0, iyz = 0;
    double best = 0;
    Vertex3D reference;
    for (int i = 0; i < m.GetAtomCount(); ++i) {
        const DbAtomV* a = m.GetAtomAt(i);
        const Vertex3D p = a->position - com;
        ixx += a->mass * (p.y * p.y + p.z * p.z);
        iyy += a->mass * (p.x * p.x + p.z * p.z);
        izz += a->mass * (p.x * p.x + p.y * p.y);
        ixy += a->mass * p.x * p.y;
        ixz += a->mass * p.x * p.z;
        iyz += a->mass * p.y * p.z;
        if (a->mass * p.GetAbsolute2() > best) {
            best = a->mass * p.GetAbsolute2();
            reference = p;
        }
    }
    EXPECT_NEAR(ixy, 0, 1e-9);
    EXPECT_NEAR(ixz, 0, 1e-9);
    EXPECT_NEAR(iyz, 0, 1e-9);
    EXPECT_GT(ixx, iyy);
    EXPECT_GT(iyy, izz);
    EXPECT_GE(reference.x, -1e-6);
    EXPECT_GE(reference.y, -1e-6);

    // Once on its axes, the rotation is the identity.
    m.GetInertiaMatrix(r);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(r[i][j], i == j ? 1.0 : 0.0, 1e-9);
}

// Separation of two angles on the circle, degrees.
double TurnDifference(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

TEST(DbMolecule, EulerAnglesRoundTrip)
{
    struct Case {
        double set[3];
        double expected[3];
    } cases[] = {
        {{30, 40, 50}, {30, 40, 50}},     {{0, 0, 0}, {0, 0, 0}},      {{10, 100, 300}, {10, 100, 300}},
        {{250, 170, 20}, {250, 170, 20}}, {{359, 1, 1}, {359, 1, 1}},  {{360, 40, 360}, {0, 40, 0}},
        {{30, 0, 50}, {80, 0, 0}},        {{300, 0, 100}, {40, 0, 0}}, {{10, 180, 10}, {0, 180, 0}},
        {{50, 180, 20}, {30, 180, 0}},
    };
    for (const Case& c : cases) {
        DbMolecule m = Asymmetric();
        const Vertex3D com = m.GetCenterOfMass();
        m.SetEulerAngle(c.set[0], c.set[1], c.set[2]);
        EXPECT_TRUE(m.GetCenterOfMass() == com);
        double phi, theta, psi;
        m.GetEulerAngle(phi, theta, psi);
        EXPECT_GE(phi, 0.0);
        EXPECT_LT(phi, 360.0);
        EXPECT_GE(psi, 0.0);
        EXPECT_LT(psi, 360.0);
        EXPECT_NEAR(TurnDifference(phi, c.expected[0]), 0.0, 1e-6)
            << c.set[0] << " " << c.set[1] << " " << c.set[2] << ": phi " << phi;
        EXPECT_NEAR(theta, c.expected[1], 1e-6) << c.set[0] << " " << c.set[1] << " " << c.set[2];
        EXPECT_NEAR(TurnDifference(psi, c.expected[2]), 0.0, 1e-6)
            << c.set[0] << " " << c.set[1] << " " << c.set[2] << ": psi " << psi;
    }
}

TEST(DbMolecule, EulerResultDependsOnShapeNotOnStartingOrientation)
{
    DbMolecule a = Asymmetric();
    DbMolecule b = Asymmetric();
    const double turn[3][3] = {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
    b.Transform(turn);
    b.Transform(a.GetCenterOfMass() - b.GetCenterOfMass());
    a.SetEulerAngle(20, 60, 110);
    b.SetEulerAngle(20, 60, 110);
    for (int i = 0; i < a.GetAtomCount(); ++i)
        EXPECT_TRUE(a.GetAtomAt(i)->position == b.GetAtomAt(i)->position) << "atom " << i;

    DbMolecule c = Asymmetric();
    DbMolecule d = Asymmetric();
    c.SetEulerAngle(0, 0, 0);
    d.OnInertiaAxis();
    for (int i = 0; i < c.GetAtomCount(); ++i)
        EXPECT_TRUE(c.GetAtomAt(i)->position == d.GetAtomAt(i)->position);
}

TEST(DbMolecule, SingleAtomHasNoSignChange)
{
    DbMolecule m("one");
    m.AppendAtom(NewAtom("Ar", 1, 2, 3, 39.948));
    double r[3][3];
    m.GetInertiaMatrix(r);
    double zero[3][3] = {};
    double v[3][3];
    Calc::Jacobi(zero, v);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(r[i][j], v[i][j]);
    m.SetEulerAngle(10, 20, 30);
    EXPECT_TRUE(m.GetAtomAt(0)->position == Vertex3D(1, 2, 3));
}

TEST(DbMolecule, CopyAndAssignmentKeepClassesAndRebuildTypes)
{
    TestMolecule m("W");
    m.AppendAtom(new TestAtom("O ", Vertex3D(0, 0, 0), 16, 0, 0.6));
    m.AppendAtom(new TestAtom("H ", Vertex3D(1, 0, 0), 1, 0, 1.2));
    m.AppendBond(new DbBondV("1 ", 1, 2));
    std::unique_ptr<DbComp> copy(m.Copy());
    auto* tm = dynamic_cast<TestMolecule*>(copy.get());
    ASSERT_NE(tm, nullptr);
    EXPECT_STREQ(tm->name, "W");
    EXPECT_NE(dynamic_cast<TestAtom*>(tm->GetAtomAt(1)), nullptr);
    EXPECT_EQ(tm->GetBondCount(), 1);
    EXPECT_EQ(tm->GetAtomTypeCount(), 2);
    EXPECT_EQ(tm->GetBondTypeCount(), 1);

    DbMolecule long16("ABCDEFGHIJKLMNOPQRS");
    EXPECT_STREQ(long16.name, "ABCDEFGHIJKLMNOP");
}

} // namespace
