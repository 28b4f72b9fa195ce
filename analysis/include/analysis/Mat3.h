#pragma once
// A 3×3 matrix of doubles, row-major, with the few operations the analyses
// need: products, transpose, determinant, solves and inverse (LU with row
// pivoting, so a regular matrix with a zero leading element still solves),
// and the Jacobi eigen-decomposition of a symmetric matrix.
#include <array>
#include <initializer_list>

namespace velt::analysis {

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

class Mat3 {
public:
    // The identity.
    Mat3();

    Mat3& Assign(const Mat3& source);
    // out = this − b.
    Mat3& Subtract(Mat3& out, const Mat3& b) const;
    // out = this × b.
    Mat3& Multiply(Mat3& out, const Mat3& b) const;
    // out = this × v.
    Vec3& Transform(Vec3& out, const Vec3& v) const
    {
        const Vec3 r {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                      m[6] * v.x + m[7] * v.y + m[8] * v.z};
        out = r;
        return out;
    }
    // Element [row][column]; a pair outside 0..2 gives [2][2].
    double& At(int row, int column)
    {
        if (row < 0 || row > 2 || column < 0 || column > 2)
            return m[8];
        return m[3 * row + column];
    }
    double At(int row, int column) const { return const_cast<Mat3*>(this)->At(row, column); }
    long double Determinant() const;
    // LU factors of the row-permuted matrix in one matrix (unit-diagonal L
    // below the diagonal, U on and above it); perm[i] is the original row
    // of row i. Rows are exchanged for the largest remaining pivot.
    Mat3& Decompose(Mat3& out, std::array<int, 3>& perm) const;
    // x with this × x = b; non-finite when the matrix is singular.
    Vec3& Solve(Vec3& out, double b0, double b1, double b2) const;
    // Columns from the solves of the unit vectors.
    Mat3& Inverse(Mat3& out) const;
    Mat3& Transpose(Mat3& out) const;
    Mat3& FromRows(std::initializer_list<std::initializer_list<float>> rows);
    // Eigen-decomposition of this (symmetric): this becomes the rotated
    // matrix with the eigenvalues on its diagonal, out the eigenvectors as
    // columns.
    Mat3& Jacobi(Mat3& out);

    double m[9];
};

// out = x · a.
Mat3& Scale(Mat3& out, double x, const Mat3& a);

} // namespace velt::analysis
