// The 3×3 helper: pivoting solves, determinant, element access and the
// Jacobi rotation.
#include "analysis/Mat3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace velt::analysis;

namespace {
// Checks Mat3 on small matrices whose results are known, comparing element by element within a
// tolerance. Most operations write to an output argument, so the tests chain them through named
// temporaries and use a default Mat3, the identity, as the expected product.
void ExpectNear(const Mat3& a, const Mat3& b, double tol)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}
} // namespace

TEST(Mat3Test, InverseAndSolvePivotPastZeroLeadingElements)
{
    // Regular matrices with zeros where an unpivoted LU divides.
    Mat3 cases[4];
    cases[0].FromRows({{2, 0, 0}, {0, 4, 0}, {0, 0, 5}});
    cases[1].FromRows({{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}); // a00 = 0 (fcc neighbours)
    cases[2].FromRows({{1, 1, 0}, {1, 1, 1}, {0, 1, 1}}); // u11 = 0 without pivoting
    cases[3].FromRows({{0, 0, 3}, {0, 2, 0}, {1, 0, 0}});
    for (const Mat3& a : cases) {
        Mat3 inv, product;
        a.Inverse(inv);
        a.Multiply(product, inv);
        ExpectNear(product, Mat3(), 1e-14);
        Vec3 x;
        // The solution is multiplied back by the matrix, so no solution has to be worked out by
        // hand for each case.
        a.Solve(x, 1.0, 2.0, 3.0);
        Vec3 b;
        a.Transform(b, x);
        EXPECT_NEAR(b.x, 1.0, 1e-14);
        EXPECT_NEAR(b.y, 2.0, 1e-14);
        EXPECT_NEAR(b.z, 3.0, 1e-14);
    }
    Mat3 inv;
    cases[0].Inverse(inv);
    EXPECT_EQ(inv.m[0], 0.5);
    EXPECT_EQ(inv.m[4], 0.25);
    EXPECT_EQ(inv.m[8], 0.2);
    // Singular: non-finite, no crash.
    Mat3 singular;
    singular.FromRows({{1, 2, 3}, {2, 4, 6}, {0, 0, 1}});
    Vec3 x;
    // The second row is twice the first, so elimination meets a zero pivot. Solve reports this
    // only through non-finite components; a caller has to test for them.
    singular.Solve(x, 1, 1, 1);
    EXPECT_FALSE(std::isfinite(x.x) && std::isfinite(x.y) && std::isfinite(x.z));
}

TEST(Mat3Test, DeterminantAccessTransposeAndProducts)
{
    EXPECT_EQ(Mat3().Determinant(), 1.0L);
    Mat3 a, swapped;
    a.FromRows({{1, 2, 3}, {0, 4, 5}, {1, 0, 6}});
    swapped.FromRows({{0, 4, 5}, {1, 2, 3}, {1, 0, 6}});
    // By hand: 1·(4·6 − 0) − 2·(0 − 5) + 3·(0 − 4) = 22. Swapping two rows turns the sign, which a
    // pivoting determinant has to keep track of.
    EXPECT_EQ(a.Determinant(), 22.0L);
    EXPECT_EQ(swapped.Determinant(), -22.0L);
    EXPECT_EQ(&a.At(1, 2), &a.m[5]);
    // A row or column index of 3 does not run on into neighbouring elements: both calls give the
    // last one, m[8].
    EXPECT_EQ(&a.At(0, 3), &a.m[8]);
    EXPECT_EQ(&a.At(3, 0), &a.m[8]);
    Mat3 t, back, diff, scaled;
    a.Transpose(t);
    EXPECT_EQ(t.At(0, 2), 1.0);
    EXPECT_EQ(t.At(2, 0), 3.0);
    t.Transpose(back);
    back.Subtract(diff, a);
    for (double v : diff.m)
        EXPECT_EQ(v, 0.0);
    Scale(scaled, 2.0, a);
    EXPECT_EQ(scaled.At(2, 2), 12.0);
    // In-place product: out may be an operand.
    Mat3 p;
    p.Assign(a);
    p.Multiply(p, Mat3());
    ExpectNear(p, a, 0.0);
}

TEST(Mat3Test, JacobiRotatesToEigenpairs)
{
    Mat3 a, v;
    a.FromRows({{2, 1, 0}, {1, 2, 0}, {0, 0, 3}});
    // Jacobi overwrites the matrix with its diagonal form and puts the eigenvectors into the
    // columns of v. Column 0, (h, −h, 0), belongs to eigenvalue 1.
    a.Jacobi(v);
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(a.At(0, 0), 1.0, 1e-15);
    EXPECT_NEAR(a.At(1, 1), 3.0, 1e-15);
    EXPECT_NEAR(a.At(2, 2), 3.0, 1e-15);
    Mat3 expected;
    expected.FromRows({{0, 0, 0}, {0, 0, 0}, {0, 0, 1}});
    expected.At(0, 0) = h;
    expected.At(1, 0) = -h;
    expected.At(0, 1) = h;
    expected.At(1, 1) = h;
    ExpectNear(v, expected, 1e-15);

    // Diagonal and zero matrices stay; eigenvectors are the unit axes.
    for (float d : {0.0f, 1.0f}) {
        Mat3 diag, vectors;
        diag.FromRows({{d, 0, 0}, {0, 2 * d, 0}, {0, 0, 3 * d}});
        Mat3 before;
        before.Assign(diag);
        diag.Jacobi(vectors);
        ExpectNear(diag, before, 0.0);
        ExpectNear(vectors, Mat3(), 0.0);
    }

    // A random symmetric matrix: V D Vᵀ gives it back.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    Mat3 s;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j)
            s.At(i, j) = s.At(j, i) = u(rng);
    Mat3 d, vectors, vt, tmp, back;
    // Works on a copy, since s is needed afterwards for the comparison.
    d.Assign(s);
    d.Jacobi(vectors);
    vectors.Transpose(vt);
    // Multiply returns its output, so the second call multiplies tmp = V·D by Vᵀ.
    vectors.Multiply(tmp, d).Multiply(back, vt);
    ExpectNear(back, s, 1e-8);
}
