#include <gtest/gtest.h>

#include "ModelFixtures.h"
#include "VeltDB/DbHmatCell.h"

using namespace velt::base;
using namespace velt::db;
using namespace model_test;

namespace {

void ExpectMatrix(const double h[3][3], const double expected[3][3], double tol = 1e-9)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(h[i][j], expected[i][j], tol) << "row " << i << " column " << j;
}

TEST(DbCell, DefaultCellIsTheUnitCube)
{
    DbCell cell;
    double h[3][3];
    ASSERT_EQ(cell.GetHmatrix(h), 1);
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ExpectMatrix(h, identity);
    EXPECT_NEAR(cell.GetVolume(), 1.0, 1e-12);
    EXPECT_TRUE(cell.GetCenter() == Vertex3D(0.5, 0.5, 0.5));

    Vertex3D corners[8];
    cell.GetCoord(corners);
    const Vertex3D drawing[8] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0},
                                 {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(corners[i] == drawing[i]) << "corner " << i;

    Vertex3D p[8];
    cell.GetCoord(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(p[i] == Vertex3D((i >> 2) & 1, (i >> 1) & 1, i & 1)) << "corner " << i;
}

TEST(DbCell, HexagonalMatrixFollowsTheConvention)
{
    DbCell cell(2, 3, 4, 90, 90, 120);
    double h[3][3];
    ASSERT_EQ(cell.GetHmatrix(h), 1);
    const double expected[3][3] = {{2, -1.5, 0}, {0, 2.598076211353316, 0}, {0, 0, 4}};
    ExpectMatrix(h, expected);
    double a, b, c, alpha, beta, gamma;
    ASSERT_EQ(DbCell::GetLatticeConstants(h, a, b, c, alpha, beta, gamma), 1);
    EXPECT_NEAR(a, 2, 1e-9);
    EXPECT_NEAR(b, 3, 1e-9);
    EXPECT_NEAR(c, 4, 1e-9);
    EXPECT_NEAR(alpha, 90, 1e-9);
    EXPECT_NEAR(beta, 90, 1e-9);
    EXPECT_NEAR(gamma, 120, 1e-9);
}

TEST(DbCell, MatrixRoundTripsGiveBackTheSixValues)
{
    const double cells[][6] = {
        {1, 1, 1, 90, 90, 90},        {5.4, 5.4, 5.4, 90, 90, 90},  {3, 4, 5, 90, 100, 90},
        {4.9, 4.9, 5.4, 90, 90, 120}, {5.1, 6.2, 7.3, 80, 95, 110}, {7.0, 7.5, 8.1, 104.3, 71.2, 99.9},
        {2, 2, 2, 60, 60, 60},        {10, 0.5, 3, 30, 150, 140},
    };
    for (const auto& v : cells) {
        DbCell cell(v[0], v[1], v[2], v[3], v[4], v[5]);
        double h[3][3];
        ASSERT_EQ(cell.GetHmatrix(h), 1);
        EXPECT_NEAR(h[1][0], 0.0, 0.0) << "a lies along x";
        EXPECT_NEAR(h[2][0], 0.0, 0.0);
        EXPECT_NEAR(h[2][1], 0.0, 0.0) << "b lies in the xy plane";
        // The volume is the determinant of h.
        const double det = h[0][0] * h[1][1] * h[2][2];
        EXPECT_NEAR(det, cell.GetVolume(), 1e-9 * cell.GetVolume());

        DbCell back(h);
        EXPECT_NEAR(back.a, v[0], 1e-9);
        EXPECT_NEAR(back.b, v[1], 1e-9);
        EXPECT_NEAR(back.c, v[2], 1e-9);
        EXPECT_NEAR(back.alpha, v[3], 1e-9);
        EXPECT_NEAR(back.beta, v[4], 1e-9);
        EXPECT_NEAR(back.gamma, v[5], 1e-9);

        double inverse[3][3];
        ASSERT_EQ(cell.GetInverseHmatrix(inverse), 1);
        const Vertex3D f(0.3, -0.7, 1.9);
        const Vertex3D r = f.Transform(h).Transform(inverse);
        EXPECT_TRUE(r == f) << "fractions -> Å -> fractions";
    }
}

TEST(DbCell, CellWithoutMatrixIsRefusedAndLeavesOutputsAlone)
{
    // sin(180°) is not exactly 0 in doubles; both flat angles must be refused,
    // as must angles that no cell can have.
    const double angles[][3] = {{90, 90, 0}, {90, 90, 180}, {90, 90, -180}, {10, 10, 170}};
    for (const auto& v : angles) {
        DbCell cell(2, 3, 4, v[0], v[1], v[2]);
        cell.lowerCorner = Vertex3D(0.5, 0, 0);
        double h[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
        EXPECT_EQ(cell.GetHmatrix(h), 0) << "gamma " << v[2];
        EXPECT_EQ(cell.GetInverseHmatrix(h), 0);
        EXPECT_EQ(h[1][1], 7.0);
        EXPECT_TRUE(cell.GetCenter() == Vertex3D(0, 0, 0));
        Vertex3D corners[8];
        for (auto& c : corners)
            c = Vertex3D(-5, -5, -5);
        cell.GetCoord(corners);
        for (auto& c : corners)
            EXPECT_TRUE(c == Vertex3D(-5, -5, -5));
    }
}

TEST(DbCell, ZeroColumnLeavesTheValues)
{
    DbCell cell(2, 3, 4, 80, 85, 95);
    const double h[3][3] = {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}};
    cell.SetHmatrix(h);
    EXPECT_EQ(cell.a, 2);
    EXPECT_EQ(cell.b, 3);
    EXPECT_EQ(cell.gamma, 95);
}

TEST(DbCell, AssignmentKeepsTheTargetsBoxCopyTakesIt)
{
    DbCell source(2, 3, 4, 80, 85, 95);
    source.lowerCorner = Vertex3D(0.1, 0.2, 0.3);
    source.upperCorner = Vertex3D(2, 2, 2);
    DbCell target;
    target = source;
    EXPECT_EQ(target.b, 3);
    EXPECT_TRUE(target.lowerCorner == Vertex3D(0, 0, 0));
    EXPECT_TRUE(target.upperCorner == Vertex3D(1, 1, 1));
    DbCell copy(source);
    EXPECT_TRUE(copy.lowerCorner == Vertex3D(0.1, 0.2, 0.3));
}

TEST(DbCell, CentreIsHalfTheBoxExtent)
{
    DbCell cell;
    cell.lowerCorner = Vertex3D(0.5, 0, 0);
    EXPECT_TRUE(cell.GetCenter() == Vertex3D(0.25, 0.5, 0.5));
}

TEST(DbHmatCell, KeepsTheGivenMatrix)
{
    DbHmatCell cell;
    double h[3][3];
    EXPECT_EQ(cell.GetHmatrix(h), 1);
    EXPECT_EQ(h[0][0], 1.0);
    EXPECT_EQ(h[0][1], 0.0);

    // A cubic cell of 2 Å turned by 90° about z: a along y.
    const double rotated[3][3] = {{0, -2, 0}, {2, 0, 0}, {0, 0, 2}};
    cell.SetHmatrix(rotated);
    ASSERT_EQ(cell.GetHmatrix(h), 1);
    ExpectMatrix(h, rotated, 0.0);
    EXPECT_NEAR(cell.a, 2, 1e-12);
    EXPECT_NEAR(cell.gamma, 90, 1e-12);

    double inverse[3][3];
    ASSERT_EQ(cell.GetInverseHmatrix(inverse), 1);
    EXPECT_NEAR(inverse[0][1], 0.5, 1e-12);

    DbHmatCell copy(cell);
    DbHmatCell assigned;
    assigned = cell;
    copy.GetHmatrix(h);
    ExpectMatrix(h, rotated, 0.0);
    assigned.GetHmatrix(h);
    ExpectMatrix(h, rotated, 0.0);
}

} // namespace
