/*
 * Tests a collection of static numeric helpers: comparisons, angles, small matrices, lattice
 * sites, integers, random numbers and lists of connected atoms. Most tests feed a table of inputs
 * with known answers; the rotation, inverse and eigenvector tests instead put the result back into
 * the defining equation. The random functions share one generator state, so tests that depend on
 * its sequence seed it first. Functions that build connection lists allocate the result with new[]
 * and leave it to the caller, and on a result of 0 they do not touch the output pointer.
 */
#include "VeltBS/Calc.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

using namespace velt::base;

namespace {

// Reaches the protected angle helpers.
struct CalcProbe : Calc {
    using Calc::AbsSubAngle;
    using Calc::TuneAngle;
};

using Conn = Calc::Conn;

// Sets only the leading slots. The rest keep what a fresh Conn holds, which the sort test at the
// end expects to be 0.
Conn Make(std::initializer_list<int> atoms)
{
    Conn c;
    int i = 0;
    for (int a : atoms)
        c[i++] = a;
    return c;
}

// Copies the first slots of each entry into vectors, which compare and print easily and stay valid
// after the list is deleted.
std::vector<std::vector<int>> Chains(const Conn* list, int count, int length)
{
    std::vector<std::vector<int>> r;
    for (int i = 0; i < count; ++i)
        r.emplace_back(list[i].atom, list[i].atom + length);
    return r;
}

TEST(CalcCompare, NeighborWithinAndRoundToNear)
{
    EXPECT_EQ(Calc::Neighbor(1.0, 1.000001), 1);
    EXPECT_EQ(Calc::Neighbor(1.0, 1.0000011), 0);
    // The tolerance of 1e-6 includes the limit itself.
    EXPECT_EQ(Calc::Neighbor(-1e-6, 0), 1);
    EXPECT_EQ(Calc::Within(-2, -1, 1), -1);
    EXPECT_EQ(Calc::Within(2, -1, 1), 1);
    EXPECT_EQ(Calc::Within(0.5, -1, 1), 0.5);

    struct Case {
        double x;
        // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, where rounding to even would
        // give 2 and -2.
        int rounded;
    } cases[] = {{-2.5, -3}, {2.4999, 2}, {0.5, 1}, {2.5, 3}, {-0.4999, 0}, {-1.5, -2}, {0.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Calc::RoundToNear(c.x), c.rounded) << c.x;
    // Values beyond the int range saturate instead of being undefined.
    EXPECT_EQ(Calc::RoundToNear(1e20), 2147483647);
    EXPECT_EQ(Calc::RoundToNear(-1e20), -2147483647 - 1);
}

TEST(CalcAngles, TuneAngleAndAbsSubAngle)
{
    struct Case {
        double in, out;
    } cases[] = {{0, 0}, {-90, 270}, {360, 0}, {-360, 0}, {359.9999996, 0}, {123.4567891, 123.456789}, {400, 0}};
    for (const auto& c : cases) {
        double a = c.in;
        CalcProbe::TuneAngle(a);
        EXPECT_NEAR(a, c.out, 1e-9) << c.in;
    }
    // The plain difference is 340; the shorter way round is 360 - 340 = 20. The result therefore
    // never exceeds 180.
    EXPECT_DOUBLE_EQ(CalcProbe::AbsSubAngle(10, 350), 20);
    EXPECT_DOUBLE_EQ(CalcProbe::AbsSubAngle(350, 10), 20);
    EXPECT_DOUBLE_EQ(CalcProbe::AbsSubAngle(0, 180), 180);
}

// The view rotation Rz(z) * Ry(y) * Rx(x), stored column after column as
// OpenGL keeps it.
void RotationFromAngles(double xDeg, double yDeg, double zDeg, double m[16])
{
    const double k = 3.14159265358979323846 / 180;
    double ca = std::cos(xDeg * k), sa = std::sin(xDeg * k);
    double cb = std::cos(yDeg * k), sb = std::sin(yDeg * k);
    double cc = std::cos(zDeg * k), sc = std::sin(zDeg * k);
    double rx[3][3] = {{1, 0, 0}, {0, ca, -sa}, {0, sa, ca}};
    double ry[3][3] = {{cb, 0, sb}, {0, 1, 0}, {-sb, 0, cb}};
    double rz[3][3] = {{cc, -sc, 0}, {sc, cc, 0}, {0, 0, 1}};
    double t[3][3], r[3][3];
    // The order matters: z times y first, then times x, so the x rotation acts on a vector first.
    Calc::MultMatrix(rz, ry, t);
    Calc::MultMatrix(t, rx, r);
    for (int i = 0; i < 16; ++i)
        m[i] = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[4 * j + i] = r[i][j];
    m[15] = 1;
}

// Two angle triples give the same rotation: (x, y, z) and (x + 180, 180 - y, z + 180). For 30, 20,
// 10 the twin is 210, 160, 190. The angles passed in decide which one comes back, so starting from
// the true angles must return them.
TEST(CalcAngles, RotationAngleRecoversTheNearestSolution)
{
    struct Case {
        double x, y, z;
    } cases[] = {{30, 20, 10}, {350, 300, 45}, {90, 45, 180}, {0, 0, 0}};
    for (const auto& c : cases) {
        double m[16];
        RotationFromAngles(c.x, c.y, c.z, m);
        double ang[3] = {c.x, c.y, c.z};
        Calc::RotationAngle(m, ang);
        double back[16];
        RotationFromAngles(ang[0], ang[1], ang[2], back);
        // Comparing the rebuilt matrices holds for either twin; the angle checks below then pin
        // down which one was chosen.
        for (int k = 0; k < 16; ++k)
            ASSERT_NEAR(back[k], m[k], 1e-6) << c.x << " " << c.y << " " << c.z << " element " << k;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(ang[i], 0.0);
            EXPECT_LT(ang[i], 360.0);
        }
        // This is a plain difference, not one taken round the circle, so an answer of 359.999999
        // where 0 is expected would fail.
        EXPECT_NEAR(ang[0], std::fmod(c.x + 360, 360), 1e-5);
        EXPECT_NEAR(ang[1], std::fmod(c.y + 360, 360), 1e-5);
        EXPECT_NEAR(ang[2], std::fmod(c.z + 360, 360), 1e-5);
    }
}

// At y = 90 the x and z rotations turn about the same line, and only z - x, here 10 - 40 = -30,
// can be told from the matrix. The function keeps the incoming x of 40, and the matrix comparison
// then forces z to 10. The incoming y of 80 is only a starting value and must be replaced by 90.
TEST(CalcAngles, RotationAngleAtGimbalLockKeepsTheFirstAngle)
{
    double m[16];
    RotationFromAngles(40, 90, 10, m);
    double ang[3] = {40, 80, 0};
    Calc::RotationAngle(m, ang);
    double back[16];
    RotationFromAngles(ang[0], ang[1], ang[2], back);
    EXPECT_NEAR(ang[0], 40, 1e-6);
    EXPECT_NEAR(ang[1], 90, 1e-6);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(back[k], m[k], 1e-6) << k;
}

TEST(CalcMatrix, MultiplyAndInvert)
{
    double a[3][3] = {{2, 0, 1}, {1, 3, 2}, {1, 1, 2}};
    double inv[3][3], prod[3][3];
    ASSERT_EQ(Calc::InverseMatrix(a, inv), 0);
    // Uses a again after the inversion, so InverseMatrix must leave its input unchanged.
    Calc::MultMatrix(a, inv, prod);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(prod[i][j], i == j ? 1.0 : 0.0, 1e-12);

    // Needs a row exchange: the first pivot is 0.
    double b[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 2}, {0, 0, 4, 0}};
    double binv[4][4], bprod[4][4];
    ASSERT_EQ(Calc::InverseMatrix(b, binv), 0);
    Calc::MultMatrix(b, binv, bprod);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(bprod[i][j], i == j ? 1.0 : 0.0, 1e-12);

    // The identity needs no rounding, hence the exact comparison.
    double id[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ASSERT_EQ(Calc::InverseMatrix(id, inv), 0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(inv[i][j], id[i][j]);

    // The middle column is zero, so no row exchange can supply a pivot for it.
    double singular[3][3] = {{1, 0, 2}, {3, 0, 4}, {5, 0, 6}};
    EXPECT_EQ(Calc::InverseMatrix(singular, inv), -1);
    // Row 1 is twice row 0. No zero is visible at the start; it appears only after one row is
    // subtracted from the other.
    double dependent[3][3] = {{1, 2, 3}, {2, 4, 6}, {1, 0, 1}};
    EXPECT_EQ(Calc::InverseMatrix(dependent, inv), -1);
}

TEST(CalcMatrix, ConversionsBetweenShapes)
{
    double m16[16];
    for (int i = 0; i < 16; ++i)
        m16[i] = i + 1;
    double m3[3][3], m4[4][4];
    Calc::Mat16To3X3(m16, m3);
    EXPECT_EQ(m3[1][2], 7);
    EXPECT_EQ(m3[2][0], 9);
    Calc::Mat16To4X4(m16, m4);
    EXPECT_EQ(m4[3][2], 15);
    double back[16];
    Calc::Mat3X3To16(m3, back);
    // The added row and column are zero, the corner included. A caller who needs a homogeneous
    // transform has to set element 15 to 1.
    const double expected[16] = {1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0, 0};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(back[i], expected[i]) << i;
    Calc::Mat3X3To4X4(m3, m4);
    // m4 still held 16 here from the earlier conversion, so this shows that the corner is
    // overwritten.
    EXPECT_EQ(m4[3][3], 0);
    EXPECT_EQ(m4[2][2], 11);
}

TEST(CalcMatrix, JacobiStaysInBoundsOnUnorderedDiagonals)
{
    // NaN compares false both ways; the axis order must still be a permutation.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double a[3][3] = {{nan, 0, 0}, {0, nan, 0}, {0, 0, nan}};
    double v[3][3];
    Calc::Jacobi(a, v);
    // No order can be told: the axes stay as given, the identity rotation.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(v[i][j], i == j ? 1.0 : 0.0) << i << "," << j;

    // All equal: the largest-first order reverses the axes, one turned to
    // keep a proper rotation.
    double equal[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    Calc::Jacobi(equal, v);
    // Reversing the three axes alone gives determinant -1, a mirror image. Negating the middle one
    // brings it back to +1.
    const double expected[3][3] = {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(v[i][j], expected[i][j]) << i << "," << j;
}

// Row r of the result is an axis, and the rows are ordered by decreasing eigenvalue. Diagonal 1,
// 3, 2 gives the order y, z, x, which is already a proper rotation. Diagonal 3, 1, 2 gives x, z,
// y, which is a mirror image, so the middle row becomes (0, 0, -1).
TEST(CalcMatrix, JacobiOrdersAxesAndKeepsAProperRotation)
{
    struct Case {
        double a[3][3];
        double v[3][3];
    } cases[] = {
        {{{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
        {{{3, 0, 0}, {0, 1, 0}, {0, 0, 2}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
    };
    for (auto& c : cases) {
        double v[3][3];
        Calc::Jacobi(c.a, v);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(v[i][j], c.v[i][j], 1e-12) << i << "," << j;
    }

    double a[3][3] = {{4, 1, 0.5}, {1, 3, 0.25}, {0.5, 0.25, 1}};
    double v[3][3];
    Calc::Jacobi(a, v);
    // Larger than any eigenvalue here, so the first comparison passes.
    double last = 1e300;
    for (int r = 0; r < 3; ++r) {
        // a v_r = lambda v_r, with decreasing lambda.
        double av[3];
        for (int i = 0; i < 3; ++i)
            av[i] = a[i][0] * v[r][0] + a[i][1] * v[r][1] + a[i][2] * v[r][2];
        // Gives the eigenvalue as v * (a v), which is right only for a unit vector; the check on
        // the next lines therefore also fails if a row is not normalised. Matrix a must have
        // survived the Jacobi call for this to work.
        double lambda = av[0] * v[r][0] + av[1] * v[r][1] + av[2] * v[r][2];
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(av[i], lambda * v[r][i], 1e-7);
        // Strictly less is correct because this matrix has three different eigenvalues.
        EXPECT_LT(lambda, last);
        last = lambda;
    }
    double det = v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) - v[0][1] * (v[1][0] * v[2][2] - v[1][2] * v[2][0]) +
        v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
    // A determinant of +1, not merely of size 1, rules out a mirrored set of axes.
    EXPECT_NEAR(det, 1.0, 1e-9);
}

TEST(CalcMatrix, MaxDistanceIsHalfTheLongestDiagonal)
{
    double cube[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    // The diagonal of the cube is sqrt(4 + 4 + 4) = 2 * sqrt(3), and half of it is sqrt(3).
    EXPECT_NEAR(Calc::MaxDistance(cube), std::sqrt(3.0), 1e-12);
    double sheared[3][3] = {{1, 1, 0}, {0, 1, 0}, {0, 0, 1}};
    // The three rows add up to (1, 2, 1), the longest diagonal of this cell, with length sqrt(6).
    EXPECT_NEAR(Calc::MaxDistance(sheared), std::sqrt(4.0 + 1 + 1) / 2, 1e-12);
}

TEST(CalcLattice, SiteTables)
{
    // Sized for the eight diamond sites, the largest table; the others overwrite only the front of
    // the same array.
    double s[8][3];
    Calc::DiaPos(s);
    EXPECT_EQ(s[4][0], 0.25);
    EXPECT_EQ(s[7][2], 0.25);
    EXPECT_EQ(s[6][1], 0.25);
    Calc::FccPos(s);
    EXPECT_EQ(s[1][0], 0.0);
    EXPECT_EQ(s[1][1], 0.5);
    Calc::BccPos(s);
    EXPECT_EQ(s[1][2], 0.5);
    // Site 0 may already be 0 from the call before, so a wrong value is planted to prove that
    // ScPos writes it.
    s[0][0] = 9;
    Calc::ScPos(s);
    EXPECT_EQ(s[0][0], 0.0);
}

TEST(CalcIntegers, GcdAndLcm)
{
    struct Case {
        int a, b, gcd;
    } cases[] = {{12, 8, 4}, {0, 7, 7}, {7, 7, 7}, {7, 0, 7}, {-12, 8, 4}, {12, -18, 6}, {0, 0, 0}, {1, 2147483647, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Calc::Gcd(c.a, c.b), c.gcd) << c.a << " " << c.b;
    EXPECT_EQ(Calc::Lcm(4, 6), 12);
    EXPECT_EQ(Calc::Lcm(-4, 6), 12);
    // The gcd is 0 here, so dividing by it has to be avoided.
    EXPECT_EQ(Calc::Lcm(0, 0), 0);
    // The product is 2^31, one more than an int holds, although the result fits. Multiplying in
    // int before dividing by the gcd would overflow.
    EXPECT_EQ(Calc::Lcm(65536, 32768), 65536);
    // Both are odd and differ by 2, so they share no factor and the result is their product, about
    // 4.3e9.
    EXPECT_THROW(Calc::Lcm(65537, 65539), std::overflow_error);
    // The gcd would be 2^31, the size of the smallest int, which has no positive int counterpart.
    EXPECT_THROW(Calc::Gcd(-2147483647 - 1, 0), std::overflow_error);
}

TEST(CalcIntegers, DispFileSize)
{
    struct Case {
        long long bytes;
        double value;
        const char* unit;
        int result;
    } cases[] = {
        {-1, 0.0, "Byte", 0},          {0, 0.0, "byte", 1},          {1023, 1023.0, "byte", 1},
        {1024, 1.0, "KByte", 1},       {1536, 1.5, "KByte", 1},      {1048576, 1.0, "MByte", 1},
        {1073741824, 1.0, "GByte", 1}, {1LL << 40, 1.0, "TByte", 1}, {3LL << 41, 6.0, "TByte", 1},
    };
    for (const auto& c : cases) {
        // A value that no case expects, so an output left unwritten is noticed.
        double value = -5;
        CString unit;
        EXPECT_EQ(Calc::DispFileSize(c.bytes, value, unit), c.result) << c.bytes;
        EXPECT_DOUBLE_EQ(value, c.value) << c.bytes;
        EXPECT_EQ(unit, c.unit) << c.bytes;
    }
}

TEST(CalcRandom, FifteenBitGeneratorIsSeededAndRepeatable)
{
    Calc::SeedRandom(1);
    // The first values of s = s * 214013 + 2531011, (s >> 16) & 0x7FFF.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(Calc::Rand(), e);
    Calc::SeedRandom(1);
    // The divisor is the largest draw, 32767, so Random can return exactly 1.0.
    EXPECT_DOUBLE_EQ(Calc::Random(), 41 / 32767.0);
    // That largest draw comes up about three times in 100000 on average, so the loop is likely to
    // meet the case where scaling to 360 would give 360 itself.
    for (int i = 0; i < 100000; ++i) {
        double a = Calc::RandomAngle();
        ASSERT_GE(a, 0.0);
        ASSERT_LT(a, 360.0);
    }
}

// When count equals n, passing means that out is a permutation of 0 to n - 1. The ASSERT macros
// end only this helper, not the test that calls it.
void ExpectDistinctInRange(const std::vector<int>& out, int n, int count)
{
    std::set<int> seen;
    for (int i = 0; i < count; ++i) {
        ASSERT_GE(out[i], 0);
        ASSERT_LT(out[i], n);
        ASSERT_TRUE(seen.insert(out[i]).second) << "duplicate " << out[i];
    }
}

TEST(CalcRandom, GetRandomArrayStaysInRangeAndRefusesImpossibleCounts)
{
    struct Case {
        int n, count;
    } cases[] = {{1, 1}, {5, 5}, {100, 30}, {32767, 32767}, {32768, 32768}, {32769, 32769}, {100000, 70000}};
    for (const auto& c : cases) {
        Calc::SeedRandom(12345);
        // One guard slot on each side shows a write outside 0..count-1.
        std::vector<int> out(c.count + 2, -7);
        ASSERT_EQ(Calc::GetRandomArray(c.n, c.count, out.data() + 1), 1);
        EXPECT_EQ(out.front(), -7);
        EXPECT_EQ(out.back(), -7);
        ExpectDistinctInRange(std::vector<int>(out.begin() + 1, out.end() - 1), c.n, c.count);
    }
    int out[4] = {-7, -7, -7, -7};
    // Four distinct values out of three cannot exist. The call returns 0 before writing anything;
    // it must not loop in search of a fourth.
    EXPECT_EQ(Calc::GetRandomArray(3, 4, out), 0);
    EXPECT_EQ(out[0], -7);
    EXPECT_EQ(Calc::GetRandomArray(0, 1, out), 0);
}

TEST(CalcRandom, GetRandomArrayMapsTheLargestDrawIntoRange)
{
    // Find a seed whose first draw is 32767.
    std::uint32_t seed = 0;
    // Starts from 0 and so finds the same seed on each run.
    for (;; ++seed) {
        Calc::SeedRandom(seed);
        if (Calc::Rand() == 32767)
            break;
    }
    // The search consumed the draw, so the generator is set back to make 32767 come first again.
    Calc::SeedRandom(seed);
    int out[1] = {-1};
    ASSERT_EQ(Calc::GetRandomArray(10, 1, out), 1);
    // Scaling by 32767 / 32767 would give index 10, one past the last valid one.
    EXPECT_EQ(out[0], 9);
}

// The pairwise joining rules, written the plain way, as the reference.
std::vector<std::vector<int>> ReferenceJoin(int n, const std::vector<Conn>& in)
{
    std::vector<std::vector<int>> made;
    // Each pair is tried once, with i before j. Two chains join when they share n - 1 atoms at
    // their ends, and the first matching rule wins, so a pair gives at most one result. Nothing
    // removes duplicates: the bond (1,2) listed twice yields 1, 2, 1.
    for (size_t i = 0; i < in.size(); ++i)
        for (size_t j = i + 1; j < in.size(); ++j) {
            const Conn &A = in[i], &B = in[j];
            auto all = [n](auto f) {
                for (int k = 0; k <= n - 2; ++k)
                    if (!f(k))
                        return false;
                return true;
            };
            std::vector<int> c;
            // The end of A is the start of B: (1,2) and (2,3) give 1, 2, 3.
            if (all([&](int k) { return A[k + 1] == B[k]; })) {
                c.assign(A.atom, A.atom + n);
                c.push_back(B[n - 1]);
            } else if (all([&](int k) { return A[1 + k] == B[n - 1 - k]; })) {
                c.assign(A.atom, A.atom + n);
                c.push_back(B[0]);
            } else if (all([&](int k) { return A[k] == B[n - 2 - k]; })) {
                c.push_back(B[n - 1]);
                c.insert(c.end(), A.atom, A.atom + n);
            } else if (all([&](int k) { return A[k] == B[k + 1]; })) {
                c.push_back(B[0]);
                c.insert(c.end(), A.atom, A.atom + n);
            } else {
                continue;
            }
            // The smaller end atom goes first, so a chain has one form whichever way it was
            // joined.
            if (c.front() >= c.back())
                std::reverse(c.begin(), c.end());
            made.push_back(c);
        }
    std::sort(made.begin(), made.end());
    return made;
}

TEST(CalcConnections, GenConnectionListJoinsChains)
{
    Conn bonds[] = {Make({1, 2}), Make({2, 3})};
    Conn* out = nullptr;
    ASSERT_EQ(Calc::GenConnectionList(2, 2, bonds, &out), 1);
    EXPECT_EQ(Chains(out, 1, 3), (std::vector<std::vector<int>> {{1, 2, 3}}));
    delete[] out;

    Conn reversed[] = {Make({3, 2}), Make({2, 1})};
    ASSERT_EQ(Calc::GenConnectionList(2, 2, reversed, &out), 1);
    EXPECT_EQ(Chains(out, 1, 3), (std::vector<std::vector<int>> {{1, 2, 3}}));
    delete[] out;

    // A marker address that is only compared, never read through. It shows that neither an empty
    // result nor a refused argument changes the pointer.
    Conn* untouched = reinterpret_cast<Conn*>(0x1);
    Conn apart[] = {Make({1, 2}), Make({3, 4})};
    EXPECT_EQ(Calc::GenConnectionList(2, 2, apart, &untouched), 0);
    EXPECT_EQ(Calc::GenConnectionList(1, 2, apart, &untouched), 0);
    EXPECT_EQ(Calc::GenConnectionList(10, 2, apart, &untouched), 0);
    EXPECT_EQ(Calc::GenConnectionList(2, 1, apart, &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<Conn*>(0x1));
}

TEST(CalcConnections, GenConnectionListMatchesThePairwiseRulesOnRandomGraphs)
{
    Calc::SeedRandom(7);
    for (int trial = 0; trial < 20; ++trial) {
        std::vector<Conn> bonds;
        for (int i = 0; i < 40; ++i) {
            int a = Calc::Rand() % 15 + 1, b = Calc::Rand() % 15 + 1;
            if (a != b)
                bonds.push_back(Make({a, b}));
        }
        std::vector<Conn> level = bonds;
        // The output of one round is the input of the next: bonds become chains of three atoms,
        // and those become chains of four.
        for (int n = 2; n <= 3; ++n) {
            // Reset in each round because the pointer stays as it is when no chain is made;
            // deleting a null pointer then does nothing.
            Conn* out = nullptr;
            int made = Calc::GenConnectionList(n, static_cast<int>(level.size()), level.data(), &out);
            auto expected = ReferenceJoin(n, level);
            ASSERT_EQ(made, static_cast<int>(expected.size()));
            // Compares the order too, so the function must return its list sorted as the reference
            // is.
            EXPECT_EQ(Chains(out, made, n + 1), expected);
            // Copies the entries before the array is deleted.
            level.assign(out, out + made);
            delete[] out;
        }
    }
}

// Looks for an atom with at least three neighbours, here 5 with 2, 7 and 9. The last argument
// places that centre: 0 or 1 puts it first in these cases, 2 puts it third. List1 gives one entry
// for each set of three neighbours, List3 gives three, with each neighbour once in the last slot.
TEST(CalcConnections, OutOfPlaneLists)
{
    Conn bonds[] = {Make({5, 9}), Make({2, 5}), Make({7, 5})};
    Conn* out = nullptr;
    ASSERT_EQ(Calc::GenOutOfPlaneList1(9, 3, bonds, &out, 1), 1);
    EXPECT_EQ(Chains(out, 1, 4), (std::vector<std::vector<int>> {{5, 2, 7, 9}}));
    delete[] out;
    ASSERT_EQ(Calc::GenOutOfPlaneList1(9, 3, bonds, &out, 2), 1);
    EXPECT_EQ(Chains(out, 1, 4), (std::vector<std::vector<int>> {{2, 7, 5, 9}}));
    delete[] out;

    // Neighbours a=9, b=2, d=7 give (9,2,5,7), (2,7,5,9), (7,9,5,2).
    ASSERT_EQ(Calc::GenOutOfPlaneList3(9, 3, bonds, &out, 2), 3);
    // The first two atoms are put in ascending order and the list is then sorted, so (9,2,5,7)
    // appears as (2,9,5,7).
    EXPECT_EQ(Chains(out, 3, 4), (std::vector<std::vector<int>> {{2, 7, 5, 9}, {2, 9, 5, 7}, {7, 9, 5, 2}}));
    delete[] out;
    ASSERT_EQ(Calc::GenOutOfPlaneList3(9, 3, bonds, &out, 0), 3);
    EXPECT_EQ(Chains(out, 3, 4), (std::vector<std::vector<int>> {{5, 2, 7, 9}, {5, 2, 9, 7}, {5, 7, 9, 2}}));
    delete[] out;

    // Four bonds on one atom: four triples.
    Conn four[] = {Make({1, 2}), Make({1, 3}), Make({1, 4}), Make({1, 5})};
    // Choosing three of the four neighbours leaves one out each time, which makes 4.
    ASSERT_EQ(Calc::GenOutOfPlaneList1(5, 4, four, &out, 1), 4);
    delete[] out;

    Conn* untouched = nullptr;
    EXPECT_EQ(Calc::GenOutOfPlaneList3(9, 2, bonds, &untouched, 1), 0);
    // No atom in this chain has more than two neighbours, so nothing is made.
    Conn chain[] = {Make({1, 2}), Make({2, 3}), Make({3, 4})};
    EXPECT_EQ(Calc::GenOutOfPlaneList1(4, 3, chain, &untouched, 1), 0);
    EXPECT_EQ(untouched, nullptr);
}

TEST(CalcConnections, SortComparesSlotsInTurn)
{
    Conn list[] = {Make({2, 1}), Make({1, 3, 5}), Make({1, 3, 4}), Make({1, 2})};
    Calc::SortConnectionList(4, list);
    // (1,2) comes before (1,3,...) on the second slot, and the third decides between 4 and 5.
    // Slots that were not set count as 0.
    EXPECT_EQ(Chains(list, 4, 3), (std::vector<std::vector<int>> {{1, 2, 0}, {1, 3, 4}, {1, 3, 5}, {2, 1, 0}}));
}

} // namespace
