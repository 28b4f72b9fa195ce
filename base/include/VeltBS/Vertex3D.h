#pragma once

#pragma GCC visibility push(default)

namespace velt::base {

// A point or vector in three dimensions. Passed by value across the
// libraries; the three public components keep their order and types.

class Vertex3D {
public:
    Vertex3D(double x = 0, double y = 0, double z = 0) : x(x), y(y), z(z) { }
    Vertex3D(const Vertex3D& v) = default;
    virtual ~Vertex3D();
    const Vertex3D& operator=(const Vertex3D& v);

    Vertex3D operator+(Vertex3D v) const;
    Vertex3D operator-(Vertex3D v) const;
    const Vertex3D& operator+=(Vertex3D v);
    const Vertex3D& operator-=(Vertex3D v);
    const Vertex3D& operator*=(double f);
    const Vertex3D& operator/=(double f);
    // Equal when every component pair is within Calc::Neighbor (1e-6).
    int operator==(Vertex3D v) const;
    int operator!=(Vertex3D v) const;

    void Zero();
    double GetAbsolute() const;
    double GetAbsolute2() const;
    // Leaves a zero vector unchanged.
    void Normalize();
    // m times this as a column vector; m is given row by row.
    Vertex3D Transform(double m[3][3]) const;
    // Folds the flagged components into [0, 1).
    Vertex3D PeriodicBoundary(int fx, int fy, int fz) const;
    int IsInside(Vertex3D min, Vertex3D max) const;
    // (p[1] - p[0]) x (p[2] - p[1]), not normalised.
    void NormalVector(Vertex3D p[3]);
    // The vector from p to the plane through q with normal n, along n.
    void VectorFromPointToSurface(Vertex3D p, Vertex3D q, Vertex3D n);
    void VectorFromPointToSurface(Vertex3D p, Vertex3D plane[3]);

    static Vertex3D CalcVectorProduct(Vertex3D a, Vertex3D b);
    static double CalcScalarProduct(Vertex3D a, Vertex3D b);
    // Degrees, 0 to 180; 0 when either vector has zero length.
    static double CalcAngle(Vertex3D a, Vertex3D b);

    double x;
    double y;
    double z;
};

} // namespace velt::base

#pragma GCC visibility pop
