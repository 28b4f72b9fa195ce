/*
 * Supplies numeric helpers for small matrices, lattice sites, angles in degrees, integers,
 * pseudo-random draws and lists built from bonded atoms. Results go back through arrays or
 * references the caller passes in, and bad input is reported by the return value, or by an
 * exception in Gcd and Lcm. The fixed-size inversions run through the general InverseMatrix, and
 * RotationAngle relies on Within, TuneAngle and AbsSubAngle. The list generators gather records in
 * a vector, which Deliver turns into a sorted array for the caller. The only state that changes
 * between calls is randomState, set by SeedRandom and advanced by Rand.
 */
#include "VeltBS/Calc.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <stdexcept>
#include <vector>

namespace velt::base {

namespace {

constexpr double kDeg = 57.29577951308232;
constexpr double kPi = 3.14159265358979323846;

// Rounds halves away from zero, in doubles, so that no value can overflow.
double RoundHalfAway(double x)
{
    // Testing the fraction avoids adding 0.5 to x, a sum that can itself round up:
    // 0.49999999999999994 + 0.5 gives 1.0 in doubles, while here the fraction stays below 0.5 and
    // the result is 0.
    double i = std::trunc(x);
    double f = x - i;
    if (x >= 0)
        return f >= 0.5 ? i + 1 : i;
    return f <= -0.5 ? i - 1 : i;
}

std::atomic<std::uint32_t> randomState {1};

} // namespace

Calc::~Calc() = default;

// ---------------------------------------------------------------- matrices

void Calc::MultMatrix(double a[3][3], double b[3][3], double c[3][3])
{
    // c is cleared and summed while a and b are still being read, so it must not be the same array
    // as either of them.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            c[i][j] = 0.0;
            for (int k = 0; k < 3; ++k)
                c[i][j] += a[i][k] * b[k][j];
        }
}

void Calc::MultMatrix(double a[4][4], double b[4][4], double c[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            c[i][j] = 0.0;
            for (int k = 0; k < 4; ++k)
                c[i][j] += a[i][k] * b[k][j];
        }
}

// Inverts by elimination with row pivoting, but rows are never swapped: pivot[c] records which row
// served column c, and the last loop reads the rows back in that order. For {{0, 2}, {1, 0}}
// column 0 takes row 1 and column 1 takes row 0, giving {{0, 1}, {0.5, 0}}. The work is done on
// copies and b is filled only on success, so a and b may be the same matrix and a failure leaves b
// untouched. Returns -1 if n is not positive or a column has no non-zero pivot left.
int Calc::InverseMatrix(int n, double** a, double** b)
{
    if (n <= 0)
        return -1;
    std::vector<double> w(static_cast<size_t>(n) * n), r(static_cast<size_t>(n) * n, 0.0);
    auto W = [&](int i, int j) -> double& { return w[static_cast<size_t>(i) * n + j]; };
    auto R = [&](int i, int j) -> double& { return r[static_cast<size_t>(i) * n + j]; };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            W(i, j) = a[i][j];
        R(i, i) = 1.0;
    }
    std::vector<char> taken(n, 0);
    std::vector<int> pivot(n, 0);
    for (int c = 0; c < n; ++c) {
        int p = -1;
        double best = 0.0;
        for (int row = 0; row < n; ++row) {
            if (taken[row])
                continue;
            double v = std::fabs(W(row, c));
            // The first free row is taken whatever its value, so p is a valid index even when the
            // column holds only zeros.
            if (p < 0 || v > best) {
                p = row;
                best = v;
            }
        }
        // Only an exact zero counts as singular; a tiny pivot is still divided by.
        if (best == 0.0)
            return -1;
        double inv = 1.0 / W(p, c);
        // Starts past column c because the pivot counts as 1 from here on and its stored value is
        // not read again.
        for (int j = c + 1; j < n; ++j)
            W(p, j) *= inv;
        for (int j = 0; j < n; ++j)
            R(p, j) *= inv;
        taken[p] = 1;
        pivot[c] = p;
        for (int row = 0; row < n; ++row) {
            if (taken[row])
                continue;
            double f = W(row, c);
            for (int j = c + 1; j < n; ++j)
                W(row, j) -= f * W(p, j);
            for (int j = 0; j < n; ++j)
                R(row, j) -= f * R(p, j);
        }
    }
    // Back substitution runs from the last column up, so the rows for j > i are finished before
    // row pi subtracts them. The last pivot row has nothing to its right and is left out.
    for (int i = n - 2; i >= 0; --i) {
        int pi = pivot[i];
        for (int j = i + 1; j < n; ++j) {
            double f = W(pi, j);
            int pj = pivot[j];
            for (int k = 0; k < n; ++k)
                R(pi, k) -= f * R(pj, k);
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            b[i][j] = R(pivot[i], j);
    return 0;
}

namespace {
// Gives the general version the row pointers it expects. wb starts at zero and is copied out
// whatever the result, so a singular input returns -1 and sets b to all zeros.
template <int N>
int InverseFixed(double a[N][N], double b[N][N])
{
    double wa[N][N], wb[N][N];
    double* pa[N];
    double* pb[N];
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            wa[i][j] = a[i][j];
            wb[i][j] = 0.0;
        }
        pa[i] = wa[i];
        pb[i] = wb[i];
    }
    int result = Calc::InverseMatrix(N, pa, pb);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            b[i][j] = wb[i][j];
    return result;
}
} // namespace

int Calc::InverseMatrix(double a[3][3], double b[3][3])
{
    return InverseFixed<3>(a, b);
}
int Calc::InverseMatrix(double a[4][4], double b[4][4])
{
    return InverseFixed<4>(a, b);
}

// Finds the eigenvectors of a by Jacobi rotations, each aimed at the largest off-diagonal element.
// They become the rows of v, ordered from the largest eigenvalue to the smallest and forming a
// right-handed set; the eigenvalues are not returned. The search looks only above the diagonal, so
// a must be symmetric.
void Calc::Jacobi(double a[3][3], double v[3][3])
{
    // Stops at the first power of two too small to change 1.0, which is 2^-53 for IEEE doubles
    // rounded to nearest, so the tolerance is about 8.9e-16.
    double eps = 1.0;
    while (1.0 + eps != 1.0)
        eps *= 0.5;
    const double tolerance = 8.0 * eps;

    double W[3][3], V[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            W[i][j] = a[i][j];
            V[i][j] = i == j ? 1.0 : 0.0;
        }

    static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    // Each pass rotates one pair, not all three. If the limit is reached, the code goes on with
    // the rotation found so far.
    for (int sweep = 0; sweep < 10000; ++sweep) {
        int p = 0, q = 1;
        double best = -1.0;
        for (const auto& pq : pairs) {
            double m = std::fabs(W[pq[0]][pq[1]]);
            if (m >= best) {
                best = m;
                p = pq[0];
                q = pq[1];
            }
        }
        // The threshold is absolute, not scaled to a, so a matrix whose off-diagonal elements are
        // all within 1e-8 counts as diagonal at once.
        if (std::fabs(W[p][q]) <= 1e-8)
            break;
        double theta;
        double diff = W[p][p] - W[q][q];
        // With almost equal diagonal elements the quotient below would divide by nearly zero, so
        // the angle is set straight to 45 degrees with the sign of W[p][q].
        if (std::fabs(diff) < tolerance)
            theta = W[p][q] >= 0 ? kPi / 4 : -kPi / 4;
        else
            theta = 0.5 * std::atan(2.0 * W[p][q] / diff);
        double R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        R[p][p] = R[q][q] = std::cos(theta);
        R[p][q] = -std::sin(theta);
        R[q][p] = std::sin(theta);
        double nv[3][3];
        MultMatrix(V, R, nv);
        // Recomputed from the input every time, never updated in place.
        double vt[3][3], t[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                V[i][j] = nv[i][j];
                vt[j][i] = nv[i][j];
            }
        // W becomes transpose(V) * a * V, so rounding errors in an earlier W are not carried into
        // this one.
        MultMatrix(vt, a, t);
        MultMatrix(t, V, W);
    }

    int largest = 0, smallest = 0;
    for (int i = 1; i < 3; ++i) {
        if (W[i][i] >= W[largest][largest])
            largest = i;
        if (W[i][i] < W[smallest][smallest])
            smallest = i;
    }
    // Equal or unordered (NaN) values can leave both on one index.
    if (largest == smallest) {
        largest = 0;
        smallest = 2;
    }
    // The three indices add up to 3, so with 2 and 0 taken the one left is 1.
    int middle = 3 - largest - smallest;
    const int order[3] = {largest, middle, smallest};
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k)
            v[row][k] = V[k][order[row]];
    // An odd permutation of the columns would make v a reflection.
    if (!(middle == largest + 1 || smallest == middle + 1))
        for (int k = 0; k < 3; ++k)
            v[1][k] = -v[1][k];
}

// Returns the largest distance from the origin at which m places a corner of the unit cube centred
// there. The identity gives sqrt(0.75), about 0.866.
double Calc::MaxDistance(double m[3][3])
{
    static const double corners[8][3] = {{-0.5, -0.5, -0.5}, {-0.5, -0.5, 0.5}, {0.5, -0.5, 0.5}, {0.5, -0.5, -0.5},
                                         {-0.5, 0.5, -0.5},  {-0.5, 0.5, 0.5},  {0.5, 0.5, 0.5},  {0.5, 0.5, -0.5}};
    double best = 0.0;
    for (int c = 0; c < 8; ++c) {
        double p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = m[i][0] * corners[c][0] + m[i][1] * corners[c][1] + m[i][2] * corners[c][2];
        double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (c == 0 || len > best)
            best = len;
    }
    return best;
}

// Element (i, j) sits at 4 * i + j in the flat form, here and in the conversions below. The fourth
// row and column are dropped.
void Calc::Mat16To3X3(double m16[16], double m3[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m3[i][j] = m16[4 * i + j];
}

void Calc::Mat4X4To3X3(double m4[4][4], double m3[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m3[i][j] = m4[i][j];
}

void Calc::Mat16To4X4(double m16[16], double m4[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m4[i][j] = m16[4 * i + j];
}

void Calc::Mat4X4To16(double m4[4][4], double m16[16])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m16[4 * i + j] = m4[i][j];
}

// Element 15 stays 0 like the rest of the fourth row and column, so a caller that needs a
// homogeneous transform has to set it to 1.
void Calc::Mat3X3To16(double m3[3][3], double m16[16])
{
    for (int k = 0; k < 16; ++k)
        m16[k] = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m16[4 * i + j] = m3[i][j];
}

void Calc::Mat3X3To4X4(double m3[3][3], double m4[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m4[i][j] = (i < 3 && j < 3) ? m3[i][j] : 0.0;
}

// ---------------------------------------------------------------- lattices

namespace {
// The caller's array must have room for count rows: 1, 4, 2 and 8 for the four functions below, in
// that order. Coordinates are fractions of the cell edge.
void CopySites(const double (*table)[3], int count, double s[][3])
{
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            s[i][k] = table[i][k];
}
} // namespace

void Calc::ScPos(double s[][3])
{
    static const double t[1][3] = {{0, 0, 0}};
    CopySites(t, 1, s);
}

void Calc::FccPos(double s[][3])
{
    static const double t[4][3] = {{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}};
    CopySites(t, 4, s);
}

void Calc::BccPos(double s[][3])
{
    static const double t[2][3] = {{0, 0, 0}, {0.5, 0.5, 0.5}};
    CopySites(t, 2, s);
}

void Calc::DiaPos(double s[][3])
{
    // The last four sites are the first four moved by 0.25 along each axis: {0, 0.5, 0.5} becomes
    // {0.25, 0.75, 0.75}.
    static const double t[8][3] = {{0, 0, 0},          {0, 0.5, 0.5},      {0.5, 0, 0.5},      {0.5, 0.5, 0},
                                   {0.25, 0.25, 0.25}, {0.25, 0.75, 0.75}, {0.75, 0.25, 0.75}, {0.75, 0.75, 0.25}};
    CopySites(t, 8, s);
}

// ------------------------------------------------- comparisons and angles

int Calc::Neighbor(double a, double b)
{
    double d = a - b;
    // A difference of exactly 1e-6 still counts as near. NaN gives 0, because both comparisons
    // fail.
    return d >= -1e-6 && d <= 1e-6 ? 1 : 0;
}

// NaN fails both comparisons and is returned unchanged.
double Calc::Within(double v, double low, double high)
{
    if (v < low)
        return low;
    if (v > high)
        return high;
    return v;
}

int Calc::RoundToNear(double x)
{
    double r = RoundHalfAway(x);
    // Values outside the int range are held at its limits, since converting them directly is
    // undefined. The negated test also catches NaN, which becomes the smallest int.
    if (!(r >= std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (r > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}

// Takes the shorter way round the circle: 350 and 10 differ by 340, which becomes 20. The two
// angles must be no more than 360 apart.
double Calc::AbsSubAngle(double a, double b)
{
    double d = std::fabs(a - b);
    return d > 180.0 ? 360.0 - d : d;
}

// Rounds to six decimals and brings the angle into 0 up to but not including 360, so -90 becomes
// 270. At most one turn is added, so the input must not be below -360; anything from 360 up
// becomes 0. Zero itself goes to 360 and then back to 0.
void Calc::TuneAngle(double& a)
{
    a = RoundHalfAway(a * 1000000.0) * 0.000001;
    if (a <= 0)
        a += 360.0;
    if (a >= 360.0)
        a = 0.0;
}

// Recovers three rotation angles in degrees from m. ang is both input and output: the previous
// angles go in, and of the two sets that describe the same rotation the one nearer to them comes
// out, which keeps a sequence of calls from jumping between solutions.
void Calc::RotationAngle(double m[16], double ang[3])
{
    // Saved first because the gimbal lock branch overwrites ang while it still needs the old
    // values.
    const double p0 = ang[0], p1 = ang[1], p2 = ang[2];
    double s = Within(m[2], -1.0, 1.0);
    double t1 = -std::asin(s);
    // The second angle with the same sine, whose cosine has the opposite sign: for m[2] = -0.5, t1
    // is 30 degrees and t2 is 150.
    double t2 = t1 >= 0 ? kPi - t1 : -kPi - t1;
    double c1 = std::cos(t1), c2 = std::cos(t2);
    double y1 = t1 * kDeg, y2 = t2 * kDeg;
    TuneAngle(y1);
    TuneAngle(y2);

    bool down = Neighbor(-s, 1.0), up = Neighbor(-s, -1.0);
    if (down || up) {
        // Gimbal lock: only the sum or difference of the outer angles is
        // known, so the first keeps its value.
        double a = std::acos(Within(m[5], -1.0, 1.0));
        if (down ? m[4] < 0 : m[4] > 0)
            a = -a;
        TuneAngle(ang[0]);
        ang[2] = down ? p0 - a * kDeg : p0 + a * kDeg;
        TuneAngle(ang[2]);
        // Both candidates fit the matrix, so the one closer to the previous middle angle is kept.
        ang[1] = AbsSubAngle(p1, y2) <= AbsSubAngle(p1, y1) ? y2 : y1;
        TuneAngle(ang[1]);
        return;
    }

    // Solves the outer angles for one choice of the middle angle and returns the total distance
    // from the previous angles. acos gives only 0 to 180 degrees, so the sign of the matching sine
    // term picks the half. Dividing by c is possible because the lock branch has already taken the
    // cases where it is near zero.
    auto solve = [&](double c, double y, double out[3]) {
        double x = std::acos(Within(m[10] / c, -1.0, 1.0)) * kDeg;
        if (m[6] / c < 0)
            x = -x;
        TuneAngle(x);
        double z = std::acos(Within(m[0] / c, -1.0, 1.0)) * kDeg;
        if (m[1] / c < 0)
            z = -z;
        TuneAngle(z);
        out[0] = x;
        out[1] = y;
        out[2] = z;
        return AbsSubAngle(p0, x) + AbsSubAngle(p1, y) + AbsSubAngle(p2, z);
    };
    double s1[3], s2[3];
    double d1 = solve(c1, y1, s1);
    double d2 = solve(c2, y2, s2);
    // On a tie the second solution wins.
    const double* best = d2 <= d1 ? s2 : s1;
    for (int i = 0; i < 3; ++i)
        ang[i] = best[i];
}

// ---------------------------------------------------------------- integers

int Calc::Gcd(int a, int b)
{
    // Widened to 64 bits first, because the absolute value of the smallest int does not fit an
    // int. Gcd(12, 18) passes through the pairs 18, 12 and 12, 6 and ends with 6; Gcd(0, 0) is 0.
    std::int64_t x = std::llabs(static_cast<std::int64_t>(a));
    std::int64_t y = std::llabs(static_cast<std::int64_t>(b));
    while (y != 0) {
        std::int64_t t = x % y;
        x = y;
        y = t;
    }
    // Reached only with 2^31, for example when one argument is the smallest int and the other is
    // 0.
    if (x > std::numeric_limits<int>::max())
        throw std::overflow_error("Calc::Gcd: the result does not fit an int");
    return static_cast<int>(x);
}

int Calc::Lcm(int a, int b)
{
    if (a == 0 || b == 0)
        return 0;
    std::int64_t x = std::llabs(static_cast<std::int64_t>(a));
    std::int64_t y = std::llabs(static_cast<std::int64_t>(b));
    std::int64_t g = x;
    for (std::int64_t t = y; t != 0;) {
        std::int64_t r = g % t;
        g = t;
        t = r;
    }
    // Dividing before multiplying keeps the value within 2^62, so it cannot overflow 64 bits. For
    // 4 and 6, g is 2 and the result is 4 / 2 * 6 = 12.
    std::int64_t l = x / g * y;
    if (l > std::numeric_limits<int>::max())
        throw std::overflow_error("Calc::Lcm: the result does not fit an int");
    return static_cast<int>(l);
}

// Scales a byte count to the largest unit that gives at least 1, so 1023 stays in bytes and 1536
// becomes 1.5 KByte. A negative count returns 0, with value and unit still set.
int Calc::DispFileSize(std::int64_t bytes, double& value, CString& unit)
{
    if (bytes < 0) {
        value = 0.0;
        unit = "Byte";
        return 0;
    }
    static const struct {
        std::int64_t limit;
        int shift;
        const char* unit;
    } steps[] = {{1024LL, 0, "byte"}, {1048576LL, 10, "KByte"}, {1073741824LL, 20, "MByte"}, {1LL << 40, 30, "GByte"}};
    for (const auto& s : steps)
        if (bytes < s.limit) {
            value = std::ldexp(static_cast<double>(bytes), -s.shift);
            unit = s.unit;
            return 1;
        }
    value = std::ldexp(static_cast<double>(bytes), -40);
    unit = "TByte";
    return 1;
}

// ------------------------------------------------------------------ random

int Calc::Rand()
{
    std::uint32_t s = randomState.load(std::memory_order_relaxed);
    // A linear congruential step that relies on unsigned arithmetic wrapping modulo 2^32. From
    // state 1 it gives 2745024, and bits 16 to 30 of that make the result 41.
    s = s * 214013u + 2531011u;
    randomState.store(s, std::memory_order_relaxed);
    return static_cast<int>((s >> 16) & 0x7FFF);
}

void Calc::SeedRandom(std::uint32_t seed)
{
    randomState.store(seed, std::memory_order_relaxed);
}

double Calc::Random()
{
    // Rand reaches 32767, so 1.0 is a possible result.
    return Rand() / 32767.0;
}

double Calc::RandomAngle()
{
    double r = Random();
    // A full turn is folded to 0, which keeps the result below 360.
    return r == 1.0 ? 0.0 : r * 360.0;
}

// Fills out with count different indices from 0 to n - 1. Returns 0 without writing if the
// arguments do not allow that; a count of 0 succeeds and does not touch out.
int Calc::GetRandomArray(int n, int count, int* out)
{
    if (n <= 0 || count < 0 || count > n)
        return 0;
    if (count == 0)
        return 1;
    int written = 0;
    if ((n - 1) / 32768 < 1) {
        // Repeated indices are drawn again, so the number of draws grows as count comes close to
        // n.
        std::vector<char> used(n, 0);
        while (written < count) {
            int r = Rand();
            // The largest draw would scale to n itself: it takes the last index.
            int index = r == 32767 ? n - 1 : static_cast<int>(r / 32767.0 * n);
            if (used[index])
                continue;
            used[index] = 1;
            out[written++] = index;
        }
        return 1;
    }
    // Each draw stands for one residue class modulo 32768.
    const std::int64_t blocks = (n - 1) / 32768;
    std::vector<char> classUsed(32768, 0);
    // With n = 100000, a draw of 5 yields 5, 32773, 65541 and 98309, while 2000 yields only three
    // because 100304 is past the end. Together the classes hold every index below n once, so count
    // is always reached.
    for (int classes = 0; classes < 32768;) {
        int r = Rand();
        if (classUsed[r])
            continue;
        classUsed[r] = 1;
        ++classes;
        for (std::int64_t k = 0; k <= blocks; ++k) {
            std::int64_t index = r + k * 32768;
            if (index >= n)
                break;
            out[written++] = static_cast<int>(index);
            if (written == count)
                return 1;
        }
    }
    return 1;
}

// ------------------------------------------------------- connection lists

void Calc::SortConnectionList(int count, Conn* list)
{
    if (count <= 1)
        return;
    // All ten slots are compared, so slots past a record's own atoms decide the order when the
    // earlier ones are equal. Duplicates are kept.
    std::sort(list, list + count, [](const Conn& a, const Conn& b) {
        return std::lexicographical_compare(a.atom, a.atom + 10, b.atom, b.atom + 10);
    });
}

namespace {

// The chain of n + 1 atoms that A and B make, by the first of the four
// ways of joining that applies.
bool JoinChains(int n, const Calc::Conn& A, const Calc::Conn& B, Calc::Conn& out)
{
    auto matches = [n](auto&& pred) {
        for (int k = 0; k <= n - 2; ++k)
            if (!pred(k))
                return false;
        return true;
    };
    // The end of A is the start of B: 1-2-3 and 2-3-4 give 1-2-3-4.
    if (matches([&](int k) { return A[k + 1] == B[k]; })) {
        for (int k = 0; k < n; ++k)
            out[k] = A[k];
        out[n] = B[n - 1];
        return true;
    }
    // The end of A is the end of B reversed: 1-2-3 and 4-3-2 give 1-2-3-4.
    if (matches([&](int k) { return A[1 + k] == B[n - 1 - k]; })) {
        for (int k = 0; k < n; ++k)
            out[k] = A[k];
        out[n] = B[0];
        return true;
    }
    // The start of A is the start of B reversed: 2-3-4 and 3-2-1 give 1-2-3-4.
    if (matches([&](int k) { return A[k] == B[n - 2 - k]; })) {
        out[0] = B[n - 1];
        for (int k = 0; k < n; ++k)
            out[k + 1] = A[k];
        return true;
    }
    // The start of A is the end of B: 2-3-4 and 1-2-3 give 1-2-3-4.
    if (matches([&](int k) { return A[k] == B[k + 1]; })) {
        out[0] = B[0];
        for (int k = 0; k < n; ++k)
            out[k + 1] = A[k];
        return true;
    }
    return false;
}

// A segment of n - 1 atoms, the same in either direction.
std::vector<int> SegmentKey(const Calc::Conn& c, int first, int length)
{
    // Taking the smaller of the two readings gives 3-2 and 2-3 the same key.
    std::vector<int> f(c.atom + first, c.atom + first + length);
    std::vector<int> r(f.rbegin(), f.rend());
    return std::min(f, r);
}

// Hands over a sorted array made with new[], which the caller must release with delete[]. When
// nothing was made it returns 0 and leaves *out as it was.
int Deliver(std::vector<Calc::Conn>& made, Calc::Conn** out)
{
    if (made.empty())
        return 0;
    int count = static_cast<int>(made.size());
    Calc::Conn* result = new Calc::Conn[count];
    std::copy(made.begin(), made.end(), result);
    Calc::SortConnectionList(count, result);
    *out = result;
    return count;
}

} // namespace

// Joins chains of n atoms into chains of n + 1, so bonds give angles and angles give torsions. n
// stops at 9 because a result then fills all ten slots of a Conn.
int Calc::GenConnectionList(int n, int count, Conn* list, Conn** out)
{
    if (n < 2 || n > 9 || count < 2)
        return 0;
    // Two chains can only join when they share an end segment of n - 1
    // atoms, so only pairs that share one are tested.
    std::map<std::vector<int>, std::vector<int>> byEnd;
    for (int i = 0; i < count; ++i) {
        std::vector<int> head = SegmentKey(list[i], 0, n - 1);
        std::vector<int> tail = SegmentKey(list[i], 1, n - 1);
        // A chain whose two ends have the same key is entered once, not twice.
        byEnd[head].push_back(i);
        if (tail != head)
            byEnd[tail].push_back(i);
    }
    std::vector<Conn> made;
    std::vector<int> partners;
    for (int i = 0; i < count; ++i) {
        partners.clear();
        for (int end = 0; end < 2; ++end) {
            const auto& bucket = byEnd[SegmentKey(list[i], end, n - 1)];
            for (int j : bucket)
                if (j > i)
                    partners.push_back(j);
        }
        // Two chains can share both ends and would then be listed twice; removing repeats means
        // each pair is joined at most once.
        std::sort(partners.begin(), partners.end());
        partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
        for (int j : partners) {
            Conn c;
            if (!JoinChains(n, list[i], list[j], c))
                continue;
            // Puts the smaller end atom first, so 3-2-1 is stored as 1-2-3.
            if (c[0] >= c[n])
                std::reverse(c.atom, c.atom + n + 1);
            made.push_back(c);
        }
    }
    return Deliver(made, out);
}

namespace {

// For each atom, every triple of its bonds with the three other atoms.
template <typename Visit>
void ForEachBondTriple(int nAtoms, int nBonds, const Calc::Conn* bonds, Visit visit)
{
    // Atoms are numbered from 1, so entry 0 stays unused. An atom number outside 1 to nAtoms gets
    // no entry, and a bond from an atom to itself is entered once.
    std::vector<std::vector<int>> around(static_cast<size_t>(std::max(nAtoms, 0)) + 1);
    for (int i = 0; i < nBonds; ++i) {
        int a = bonds[i][0], b = bonds[i][1];
        if (a >= 1 && a <= nAtoms)
            around[a].push_back(i);
        if (b != a && b >= 1 && b <= nAtoms)
            around[b].push_back(i);
    }
    for (int c = 1; c <= nAtoms; ++c) {
        const auto& list = around[c];
        auto other = [&](int bond) { return bonds[bond][0] == c ? bonds[bond][1] : bonds[bond][0]; };
        // The rising indices visit each set of three bonds once: an atom with four bonds gives
        // four triples.
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = i + 1; j < list.size(); ++j)
                for (size_t k = j + 1; k < list.size(); ++k)
                    visit(c, other(list[i]), other(list[j]), other(list[k]));
    }
}

} // namespace

// Makes three records per triple, with each neighbour last in turn. For centre 5 with neighbours
// 2, 7 and 9, mode 2 gives 2-7-5-9, 7-9-5-2 and 2-9-5-7; other modes put the centre first, as in
// 5-2-7-9.
int Calc::GenOutOfPlaneList3(int nAtoms, int nBonds, Conn* bonds, Conn** out, int mode)
{
    if (nBonds < 3)
        return 0;
    std::vector<Conn> made;
    auto add = [&](int q0, int q1, int c, int q3) {
        int lo = std::min(q0, q1), hi = std::max(q0, q1);
        Conn r;
        if (mode == 2) {
            r[0] = lo, r[1] = hi, r[2] = c, r[3] = q3;
        } else {
            r[0] = c, r[1] = lo, r[2] = hi, r[3] = q3;
        }
        made.push_back(r);
    };
    ForEachBondTriple(nAtoms, nBonds, bonds, [&](int c, int a, int b, int d) {
        add(a, b, c, d);
        add(b, d, c, a);
        add(d, a, c, b);
    });
    return Deliver(made, out);
}

// Makes a single record per triple, with the neighbours in ascending order: centre 5 with 9, 2 and
// 7 gives 2-7-5-9 in mode 2 and 5-2-7-9 otherwise.
int Calc::GenOutOfPlaneList1(int nAtoms, int nBonds, Conn* bonds, Conn** out, int mode)
{
    if (nBonds < 3)
        return 0;
    std::vector<Conn> made;
    ForEachBondTriple(nAtoms, nBonds, bonds, [&](int c, int a, int b, int d) {
        int nb[3] = {a, b, d};
        std::sort(nb, nb + 3);
        Conn r;
        if (mode == 2) {
            r[0] = nb[0], r[1] = nb[1], r[2] = c, r[3] = nb[2];
        } else {
            r[0] = c, r[1] = nb[0], r[2] = nb[1], r[3] = nb[2];
        }
        made.push_back(r);
    });
    return Deliver(made, out);
}

} // namespace velt::base
