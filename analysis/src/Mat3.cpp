/*
 * Does 3 × 3 matrix algebra in doubles, stored row by row so that entry (i, j) is m[3i + j].
 * Results go to a caller's out, which is also returned so that calls can be chained. Solve and
 * Inverse share one path: Decompose factors a copy with row pivoting, then forward and back
 * substitution run through the packed factors, so both need a non-singular matrix. Jacobi is the
 * exception to leaving the source alone: it replaces its own matrix with the diagonalized one and
 * hands the eigenvectors to out.
 */
#include "analysis/Mat3.h"

#include <cmath>
#include <utility>

namespace velt::analysis {

namespace {
void Identity(double* m)
{
    // The diagonal entries sit at 0, 4 and 8, the multiples of 4.
    for (int i = 0; i < 9; ++i)
        m[i] = (i % 4 == 0) ? 1.0 : 0.0;
}
} // namespace

Mat3::Mat3()
{
    Identity(m);
}

Mat3& Mat3::Assign(const Mat3& source)
{
    for (int i = 0; i < 9; ++i)
        m[i] = source.m[i];
    return *this;
}

Mat3& Mat3::Subtract(Mat3& out, const Mat3& b) const
{
    double r[9];
    for (int i = 0; i < 9; ++i)
        r[i] = m[i] - b.m[i];
    for (int i = 0; i < 9; ++i)
        out.m[i] = r[i];
    return out;
}

Mat3& Mat3::Multiply(Mat3& out, const Mat3& b) const
{
    // Every entry needs a whole row and column of the operands, so the products collect here and
    // out may be this matrix or b.
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = m[3 * i] * b.m[j] + m[3 * i + 1] * b.m[3 + j] + m[3 * i + 2] * b.m[6 + j];
    for (int i = 0; i < 9; ++i)
        out.m[i] = r[i];
    return out;
}

Mat3& Scale(Mat3& out, double x, const Mat3& a)
{
    // Each entry depends only on its own source entry, so out may be a without a temporary.
    for (int i = 0; i < 9; ++i)
        out.m[i] = x * a.m[i];
    return out;
}

long double Mat3::Determinant() const
{
    const long double m00 = m[0], m01 = m[1], m02 = m[2], m10 = m[3], m11 = m[4], m12 = m[5], m20 = m[6], m21 = m[7],
                      m22 = m[8];
    return m01 * m12 * m20 + m11 * m00 * m22 + m02 * m10 * m21 - m21 * m12 * m00 - m22 * m01 * m10 - m20 * m11 * m02;
}

// Factors P·A = L·U and packs both into out: U on and above the diagonal, the multipliers of L
// below it, its unit diagonal left implicit. perm[k] is the original row that ended up as row k;
// right-hand sides must be picked in that order.
Mat3& Mat3::Decompose(Mat3& out, std::array<int, 3>& perm) const
{
    double a[9];
    for (int i = 0; i < 9; ++i)
        a[i] = m[i];
    perm = {0, 1, 2};
    for (int k = 0; k < 3; ++k) {
        int best = k;
        for (int r = k + 1; r < 3; ++r)
            if (std::fabs(a[3 * r + k]) > std::fabs(a[3 * best + k]))
                best = r;
        if (best != k) {
            // Whole rows move, including the multipliers already stored left of column k, so that
            // L stays in step with perm.
            for (int c = 0; c < 3; ++c)
                std::swap(a[3 * k + c], a[3 * best + c]);
            std::swap(perm[std::size_t(k)], perm[std::size_t(best)]);
        }
        for (int r = k + 1; r < 3; ++r) {
            const double l = a[3 * r + k] / a[3 * k + k];
            a[3 * r + k] = l;
            for (int c = k + 1; c < 3; ++c)
                a[3 * r + c] -= l * a[3 * k + c];
        }
    }
    for (int i = 0; i < 9; ++i)
        out.m[i] = a[i];
    return out;
}

Vec3& Mat3::Solve(Vec3& out, double b0, double b1, double b2) const
{
    Mat3 lu;
    std::array<int, 3> perm {};
    Decompose(lu, perm);
    const double b[3] = {b0, b1, b2};
    const double* u = lu.m;
    // Forward substitution through L: u[3], u[6] and u[7] are its multipliers, and no division is
    // needed because its diagonal is 1.
    const double y0 = b[perm[0]];
    const double y1 = b[perm[1]] - y0 * u[3];
    const double y2 = b[perm[2]] - y0 * u[6] - y1 * u[7];
    // Back substitution through U, last unknown first, since each row needs the ones after it.
    const double z = y2 / u[8];
    const double y = (y1 - z * u[5]) / u[4];
    const double x = (y0 - y * u[1] - z * u[2]) / u[0];
    out = Vec3 {x, y, z};
    return out;
}

Mat3& Mat3::Inverse(Mat3& out) const
{
    Mat3 lu;
    std::array<int, 3> perm {};
    Decompose(lu, perm);
    const double* u = lu.m;
    double r[9];
    // Solves A·x = e_c for each unit vector with the same factors; the solution is column c of the
    // inverse.
    for (int c = 0; c < 3; ++c) {
        double b[3] = {0.0, 0.0, 0.0};
        b[c] = 1.0;
        const double y0 = b[perm[0]];
        const double y1 = b[perm[1]] - y0 * u[3];
        const double y2 = b[perm[2]] - y0 * u[6] - y1 * u[7];
        const double z = y2 / u[8];
        const double y = (y1 - z * u[5]) / u[4];
        const double x = (y0 - y * u[1] - z * u[2]) / u[0];
        r[c] = x;
        r[3 + c] = y;
        r[6 + c] = z;
    }
    for (int i = 0; i < 9; ++i)
        out.m[i] = r[i];
    return out;
}

Mat3& Mat3::Transpose(Mat3& out) const
{
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = m[3 * j + i];
    for (int i = 0; i < 9; ++i)
        out.m[i] = r[i];
    return out;
}

// Starts from the identity, so entries left out keep its values and those past the third row or
// column are ignored: {{2}} gives the diagonal 2, 1, 1.
Mat3& Mat3::FromRows(std::initializer_list<std::initializer_list<float>> rows)
{
    Identity(m);
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (float v : row) {
            if (r < 3 && c < 3)
                m[3 * r + c] = static_cast<double>(v);
            ++c;
        }
        ++r;
    }
    return *this;
}

// Diagonalizes a symmetric matrix by plane rotations. Afterwards this matrix holds the eigenvalues
// on its diagonal, unsorted, and column j of out is the eigenvector of entry (j, j). out must be
// another object, or the eigenvectors would overwrite the eigenvalues.
Mat3& Mat3::Jacobi(Mat3& out)
{
    double a[3][3], v[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            a[i][j] = m[3 * i + j];
            v[i][j] = i == j ? 1.0 : 0.0;
        }
    static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int rotation = 0; rotation < 1001; ++rotation) {
        int p = pairs[0][0], q = pairs[0][1];
        for (int k = 1; k < 3; ++k)
            if (std::fabs(a[pairs[k][0]][pairs[k][1]]) > std::fabs(a[p][q])) {
                p = pairs[k][0];
                q = pairs[k][1];
            }
        // The threshold is absolute, not relative to the size of the entries; the loop count
        // bounds the work if it is not reached.
        if (std::fabs(a[p][q]) < 1e-8)
            break;
        const double app = a[p][p], aqq = a[q][q], apq = a[p][q];
        // The angle satisfies tan 2θ = alpha / beta, which zeroes a[p][q]. With app = aqq = 2 and
        // apq = 1, beta is 0, s and c are both √½ and t is 1, giving the diagonal entries 1 and 3.
        const double alpha = -apq, beta = (app - aqq) / 2.0;
        double s = std::sqrt((1.0 - std::fabs(beta) / std::sqrt(alpha * alpha + beta * beta)) / 2.0);
        if (alpha * beta < 0.0)
            s = -s;
        const double c = std::sqrt(1.0 - s * s);
        for (int k = 0; k < 3; ++k) {
            const double pk = a[p][k], qk = a[q][k];
            a[q][k] = pk * s + qk * c;
            a[p][k] = pk * c - qk * s;
        }
        // Only the rows were rotated so far; symmetry supplies the columns. The four entries where
        // p and q cross are still wrong here and are rebuilt below from the saved app, aqq and
        // apq.
        for (int k = 0; k < 3; ++k) {
            a[k][p] = a[p][k];
            a[k][q] = a[q][k];
        }
        const double t = 2.0 * apq * s * c;
        a[p][p] = app * c * c + aqq * s * s - t;
        a[q][q] = app * s * s + aqq * c * c + t;
        a[p][q] = a[q][p] = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double vq = v[k][q], vp = v[k][p];
            v[k][q] = vq * c + vp * s;
            v[k][p] = vp * c - vq * s;
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m[3 * i + j] = a[i][j];
            out.m[3 * i + j] = v[i][j];
        }
    return out;
}

} // namespace velt::analysis
