#pragma once
// Numeric helpers of the suite: 3x3 and 4x4 matrices, the Jacobi
// eigen-solver, lattice site tables, tolerance tests, rounding, integers,
// file-size texts, the suite's own 15-bit random generator and the
// bond/angle/torsion/out-of-plane list generators. All static.
#include "platform/CString.h"

#include <cstdint>

#pragma GCC visibility push(default)

namespace velt::base {

class Calc {
public:
    // One chain of bonded atoms: atom numbers from first to last in the
    // leading slots (2 for a bond, 3 for an angle, 4 for a torsion or an
    // out-of-plane quadruple).
    struct Conn {
        int atom[10] = {};
        int& operator[](int i) { return atom[i]; }
        int operator[](int i) const { return atom[i]; }
    };

    Calc() = default;
    Calc(const Calc&) = default;
    Calc& operator=(const Calc&) = default;
    virtual ~Calc();

    // Matrices, row order. c must not be a or b.
    static void MultMatrix(double a[3][3], double b[3][3], double c[3][3]);
    static void MultMatrix(double a[4][4], double b[4][4], double c[4][4]);
    // 0 on success, -1 for a singular matrix (a is left unchanged).
    static int InverseMatrix(int n, double** a, double** b);
    static int InverseMatrix(double a[3][3], double b[3][3]);
    static int InverseMatrix(double a[4][4], double b[4][4]);
    // Rows of v: unit eigenvectors of the symmetric a by decreasing
    // eigenvalue, forming a proper rotation.
    static void Jacobi(double a[3][3], double v[3][3]);
    // Half the longest body diagonal of the parallelepiped of m's columns.
    static double MaxDistance(double m[3][3]);
    static void Mat16To3X3(double m16[16], double m3[3][3]);
    static void Mat4X4To3X3(double m4[4][4], double m3[3][3]);
    static void Mat16To4X4(double m16[16], double m4[4][4]);
    static void Mat4X4To16(double m4[4][4], double m16[16]);
    static void Mat3X3To16(double m3[3][3], double m16[16]);
    static void Mat3X3To4X4(double m3[3][3], double m4[4][4]);

    // Lattice sites of one cubic cell (1, 4, 2 and 8 sites).
    static void ScPos(double s[][3]);
    static void FccPos(double s[][3]);
    static void BccPos(double s[][3]);
    static void DiaPos(double s[][3]);

    // 1 when |a - b| <= 1e-6: the suite's equality within tolerance.
    static int Neighbor(double a, double b);
    static double Within(double v, double low, double high);
    // Halves away from zero.
    static int RoundToNear(double x);
    // Three angles in degrees from a rotation matrix, nearest to the
    // angles ang holds on entry.
    static void RotationAngle(double m[16], double ang[3]);

    // On absolute values; Gcd(0, 0) is 0. Throws std::overflow_error when
    // the result does not fit an int.
    static int Gcd(int a, int b);
    static int Lcm(int a, int b);
    // A size for display ("byte", "KByte", ...); 0 for a negative size.
    static int DispFileSize(std::int64_t bytes, double& value, CString& unit);

    // The suite's generator: 0..32767, seed 1 until seeded.
    static int Rand();
    static void SeedRandom(std::uint32_t seed);
    // 0 to 1, both ends possible.
    static double Random();
    // 0 to 360 degrees, 360 excluded.
    static double RandomAngle();
    // count distinct indices of 0..n-1 in random order. Returns 0 and writes
    // nothing when count is larger than n (or n, count are not positive).
    static int GetRandomArray(int n, int count, int* out);

    static void SortConnectionList(int count, Conn* list);
    // Chains of n + 1 atoms from count chains of n atoms; the caller frees
    // *out with delete[].
    static int GenConnectionList(int n, int count, Conn* list, Conn** out);
    static int GenOutOfPlaneList3(int nAtoms, int nBonds, Conn* bonds, Conn** out, int mode);
    static int GenOutOfPlaneList1(int nAtoms, int nBonds, Conn* bonds, Conn** out, int mode);

protected:
    static double AbsSubAngle(double a, double b);
    static void TuneAngle(double& a);
};

} // namespace velt::base

#pragma GCC visibility pop
