#pragma once
// A periodic cell: three lengths (Å) and three angles (degrees), and the box
// of cell fractions that the drawing code shows.
//
// H-matrix: h[i][j] is row i, column j; the columns are the cell vectors a, b
// and c in Cartesian Å with a along x and b in the xy plane, so that a point
// of fractions f lies at h·f.
#include "VeltBS/Vertex3D.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbCell {
public:
    DbCell() = default;
    DbCell(double a, double b, double c, double alpha, double beta, double gamma)
        : a(a), b(b), c(c), alpha(alpha), beta(beta), gamma(gamma)
    {
    }
    explicit DbCell(const double h[3][3]) { DbCell::SetHmatrix(h); }
    DbCell(const DbCell&) = default;
    // Copies the six values only; the shown box of the target stays.
    DbCell& operator=(const DbCell& other);
    virtual ~DbCell() = default;

    // Lengths and angles from h; a matrix with a zero column changes nothing.
    virtual void SetHmatrix(const double h[3][3]);
    // 0, with h untouched, for a cell that has no matrix: gamma of 0 or 180
    // degrees, or angles that no cell can have.
    virtual int GetHmatrix(double h[3][3]) const;
    // 1 with the inverse of the virtual GetHmatrix in h; 0 (h untouched)
    // when there is no matrix or it is singular.
    virtual int GetInverseHmatrix(double h[3][3]) const;

    // 0 when a column of h has zero length (nothing written).
    static int GetLatticeConstants(const double h[3][3], double& a, double& b, double& c, double& alpha, double& beta,
                                   double& gamma);

    double GetVolume() const; // Å³
    // h·((upper − lower) / 2); the origin when the cell has no matrix.
    velt::base::Vertex3D GetCenter() const;
    // The Cartesian corners of the shown box, in drawing order; left as they
    // were when the cell has no matrix.
    void GetCoord(velt::base::Vertex3D corners[8]) const;
    // The same corners in binary order of the axes (a counts 4, b 2, c 1).
    void GetCoord(velt::base::Vertex3D& p1, velt::base::Vertex3D& p2, velt::base::Vertex3D& p3,
                  velt::base::Vertex3D& p4, velt::base::Vertex3D& p5, velt::base::Vertex3D& p6,
                  velt::base::Vertex3D& p7, velt::base::Vertex3D& p8) const;

    double a = 1.0;
    double b = 1.0;
    double c = 1.0;
    double alpha = 90.0; // between b and c
    double beta = 90.0; // between a and c
    double gamma = 90.0; // between a and b
    velt::base::Vertex3D lowerCorner {0.0, 0.0, 0.0}; // shown box, cell fractions
    velt::base::Vertex3D upperCorner {1.0, 1.0, 1.0};
};

} // namespace velt::db

#pragma GCC visibility pop
