#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "VeltDB/DbZmatVSet.h"

using namespace velt::base;
using namespace velt::db;
using namespace model_test;

namespace {

struct Row {
    int bond, angle, torsion;
    double length, angleValue, torsionValue;
};

DbMolecule Build(const std::vector<Vertex3D>& atoms, const std::vector<std::pair<int, int>>& bonds)
{
    DbMolecule m("z");
    for (const Vertex3D& p : atoms)
        m.AppendAtom(NewAtom("C ", p.x, p.y, p.z));
    for (auto [a, b] : bonds)
        m.AppendBond(new DbBondV("1 ", a, b));
    return m;
}

void ExpectRows(DbMolecule& m, const std::vector<Row>& rows)
{
    DbZmatVSet z;
    z.CreateZmat(m);
    ASSERT_EQ(z.GetZmatCount(), static_cast<int>(rows.size()));
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "row " << k + 1);
        const DbZmatV* r = z.GetZmatAt(static_cast<int>(k));
        EXPECT_EQ(r->bondAtom, rows[k].bond);
        EXPECT_EQ(r->angleAtom, rows[k].angle);
        EXPECT_EQ(r->torsionAtom, rows[k].torsion);
        EXPECT_NEAR(r->bondLength, rows[k].length, 1e-9);
        EXPECT_NEAR(r->angle, rows[k].angleValue, 1e-9);
        EXPECT_NEAR(r->torsion, rows[k].torsionValue, 1e-9);
    }
}

TEST(DbZmatVSet, ThreeAtomsAlongTheirBonds)
{
    DbMolecule m = Build({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{1, 2}, {2, 3}});
    ExpectRows(m, {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}, {2, 1, 0, 1, 90, 0}});
}

TEST(DbZmatVSet, FourAtomsWithoutBondsTakeThePrecedingAtoms)
{
    DbMolecule m = Build({{0, 0, 0}, {1.5, 0, 0}, {1.5, 1.5, 0}, {1.5, 1.5, 1.5}}, {});
    ExpectRows(m, {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 1.5, 0, 0}, {2, 1, 0, 1.5, 90, 0}, {3, 2, 1, 1.5, 90, 90}});
}

TEST(DbZmatVSet, FourAtomsAroundACentreFollowTheBonds)
{
    // Atom 1 bonded to 2, 3 and 4.
    DbMolecule m = Build({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}}, {{1, 2}, {1, 3}, {1, 4}});
    ExpectRows(m, {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 0, 0}, {1, 2, 0, 2, 90, 0}, {1, 3, 2, 3, 90, 90}});
}

TEST(DbZmatVSet, SmallMolecules)
{
    DbMolecule one = Build({{1, 2, 3}}, {});
    ExpectRows(one, {{0, 0, 0, 0, 0, 0}});
    DbMolecule two = Build({{0, 0, 0}, {0, 0, 1.2}}, {{1, 2}});
    ExpectRows(two, {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 1.2, 0, 0}});
}

TEST(DbZmatV, AnglesAndTorsions)
{
    DbZmatV z;
    z.SetTorsion(Vertex3D(1, 1, 0), Vertex3D(0, 0, 0), Vertex3D(1, 0, 0), Vertex3D(1, 0, 1));
    EXPECT_NEAR(z.torsion, 90, 1e-12);
    z.SetTorsion(Vertex3D(1, 1, 0), Vertex3D(0, 0, 0), Vertex3D(1, 0, 0), Vertex3D(1, 0, -1));
    EXPECT_NEAR(z.torsion, -90, 1e-12);
    z.SetTorsion(Vertex3D(1, 1, 0), Vertex3D(0, 0, 0), Vertex3D(1, 0, 0), Vertex3D(1, -1, 0));
    EXPECT_NEAR(std::fabs(z.torsion), 180, 1e-12);
    z.SetTorsion(Vertex3D(0, 0, 0), Vertex3D(0, 0, 0), Vertex3D(1, 0, 0), Vertex3D(1, 0, 1));
    EXPECT_NEAR(z.torsion, 90, 1e-12) << "a zero normal gives 90";

    z.SetAngle(Vertex3D(1, 0, 0), Vertex3D(1, 0, 0), Vertex3D(0, 3, 0));
    EXPECT_NEAR(z.angle, 90, 1e-12);
    z.SetAngle(Vertex3D(1, 0, 0), Vertex3D(0, 0, 0), Vertex3D(-2, 0, 0));
    EXPECT_NEAR(z.angle, 180, 1e-12);
    z.SetAngle(Vertex3D(1, 0, 0), Vertex3D(0, 0, 0), Vertex3D(1, 1.7320508075688772, 0));
    EXPECT_NEAR(z.angle, 60, 1e-9);

    DbZmatV copy;
    copy.SetName("x");
    copy = z;
    EXPECT_STREQ(copy.name, "x") << "the name is not copied";
    EXPECT_EQ(copy.angle, z.angle);
}

} // namespace
