#include "VeltBS/Vertex3D.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace velt::base;

namespace {

void ExpectNear(const Vertex3D& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
    EXPECT_NEAR(v.z, z, 1e-12);
}

TEST(Vertex3D, EqualityUsesInclusiveToleranceAndInequalityIsItsNegation)
{
    struct Case {
        Vertex3D a, b;
        int equal;
    } cases[] = {
        {{0, 0, 0}, {1e-6, -1e-6, 0}, 1},
        {{0, 0, 0}, {1.1e-6, 0, 0}, 0},
        {{1, 2, 3}, {1, 2, 3.000002}, 0},
        {{1, 2, 3}, {1, 2.0000005, 3}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.b.x << " " << c.b.y << " " << c.b.z;
        EXPECT_EQ(c.a != c.b, 1 - c.equal);
    }
}

TEST(Vertex3D, ArithmeticAndLengths)
{
    Vertex3D a(1, 2, 3), b(4, -5, 6);
    ExpectNear(a + b, 5, -3, 9);
    ExpectNear(a - b, -3, 7, -3);
    Vertex3D c = a;
    c += b;
    c -= Vertex3D(1, 1, 1);
    c *= 2;
    c /= 4;
    ExpectNear(c, 2, -2, 4);
    EXPECT_DOUBLE_EQ(Vertex3D(3, 4, 12).GetAbsolute(), 13.0);
    EXPECT_DOUBLE_EQ(Vertex3D(3, 4, 12).GetAbsolute2(), 169.0);
    c.Zero();
    ExpectNear(c, 0, 0, 0);
}

TEST(Vertex3D, NormalizeLeavesZeroVectorAlone)
{
    Vertex3D z;
    z.Normalize();
    ExpectNear(z, 0, 0, 0);
    EXPECT_FALSE(std::isnan(z.x));
    Vertex3D v(0, 3, 4);
    v.Normalize();
    ExpectNear(v, 0, 0.6, 0.8);
}

TEST(Vertex3D, TransformIsMatrixTimesColumnVector)
{
    double m[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
    ExpectNear(Vertex3D(1, 0, -1).Transform(m), -2, -2, -3);
}

TEST(Vertex3D, PeriodicBoundaryFoldsFlaggedComponents)
{
    ExpectNear(Vertex3D(-0.25, 7.0, 0.9999995).PeriodicBoundary(1, 0, 1), 0.75, 7.0, 0.0);
    ExpectNear(Vertex3D(2.5, 3.0, -1.0).PeriodicBoundary(1, 1, 1), 0.5, 0.0, 0.0);
}

TEST(Vertex3D, IsInsideIncludesTheFaces)
{
    Vertex3D lo(0, 0, 0), hi(1, 2, 3);
    EXPECT_EQ(Vertex3D(1, 2, 3).IsInside(lo, hi), 1);
    EXPECT_EQ(Vertex3D(0, 1, 1.5).IsInside(lo, hi), 1);
    EXPECT_EQ(Vertex3D(0.5, 1, 3.0000001).IsInside(lo, hi), 0);
    EXPECT_EQ(Vertex3D(-1e-12, 1, 1).IsInside(lo, hi), 0);
}

TEST(Vertex3D, ProductsNormalsAndPlaneDistance)
{
    ExpectNear(Vertex3D::CalcVectorProduct({1, 0, 0}, {0, 1, 0}), 0, 0, 1);
    EXPECT_DOUBLE_EQ(Vertex3D::CalcScalarProduct({1, 2, 3}, {4, 5, 6}), 32.0);

    Vertex3D plane[3] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}};
    Vertex3D n;
    n.NormalVector(plane);
    ExpectNear(n, 0, 0, 1);

    Vertex3D d;
    d.VectorFromPointToSurface(Vertex3D(5, -3, 7), plane);
    ExpectNear(d, 0, 0, -5);
    d.VectorFromPointToSurface(Vertex3D(1, 1, 1), Vertex3D(0, 0, 0), Vertex3D(0, 0, 0));
    ExpectNear(d, 0, 0, 0);
}

TEST(Vertex3D, CalcAngleInDegrees)
{
    struct Case {
        Vertex3D a, b;
        double degrees;
    } cases[] = {
        {{1, 1, 0}, {2, 2, 0}, 0.0}, {{1, 1, 0}, {-3, -3, 0}, 180.0}, {{1, 0, 0}, {0, 5, 0}, 90.0},
        {{0, 0, 0}, {1, 0, 0}, 0.0}, {{1, 0, 0}, {0, 0, 0}, 0.0},     {{1, 0, 0}, {1, 1, 0}, 45.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Vertex3D::CalcAngle(c.a, c.b), c.degrees, 1e-5);
    // Parallel vectors whose rounded cosine exceeds 1 still give 0, not NaN.
    EXPECT_NEAR(Vertex3D::CalcAngle({0.1, 0.2, 0.3}, {0.1, 0.2, 0.3}), 0.0, 1e-5);
}

TEST(Vertex3D, ArraysStartAtTheOrigin)
{
    std::unique_ptr<Vertex3D[]> v(new Vertex3D[3]);
    for (int i = 0; i < 3; ++i)
        ExpectNear(v[i], 0, 0, 0);
}

} // namespace
