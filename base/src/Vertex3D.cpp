/*
 * Arithmetic and geometry on triples of doubles. Equality goes through Calc::Neighbor on each
 * component, while the zero-length checks and IsInside compare exactly. The plane methods build on
 * each other: NormalVector takes a cross product of two edges, and the three-point
 * VectorFromPointToSurface passes that normal to the point-and-normal one. Several methods write
 * their result into the object itself.
 */
#include "VeltBS/Vertex3D.h"
#include "VeltBS/Calc.h"

#include <cmath>

namespace velt::base {

Vertex3D::~Vertex3D() = default;

const Vertex3D& Vertex3D::operator=(const Vertex3D& v)
{
    x = v.x;
    y = v.y;
    z = v.z;
    return *this;
}

Vertex3D Vertex3D::operator+(Vertex3D v) const
{
    return Vertex3D(x + v.x, y + v.y, z + v.z);
}
Vertex3D Vertex3D::operator-(Vertex3D v) const
{
    return Vertex3D(x - v.x, y - v.y, z - v.z);
}

const Vertex3D& Vertex3D::operator+=(Vertex3D v)
{
    x += v.x;
    y += v.y;
    z += v.z;
    return *this;
}

const Vertex3D& Vertex3D::operator-=(Vertex3D v)
{
    x -= v.x;
    y -= v.y;
    z -= v.z;
    return *this;
}

const Vertex3D& Vertex3D::operator*=(double f)
{
    x *= f;
    y *= f;
    z *= f;
    return *this;
}

const Vertex3D& Vertex3D::operator/=(double f)
{
    x /= f;
    y /= f;
    z /= f;
    return *this;
}

int Vertex3D::operator==(Vertex3D v) const
{
    return Calc::Neighbor(x, v.x) && Calc::Neighbor(y, v.y) && Calc::Neighbor(z, v.z) ? 1 : 0;
}

int Vertex3D::operator!=(Vertex3D v) const
{
    if (!Calc::Neighbor(x, v.x))
        return 1;
    if (!Calc::Neighbor(y, v.y))
        return 1;
    if (!Calc::Neighbor(z, v.z))
        return 1;
    return 0;
}

void Vertex3D::Zero()
{
    x = y = z = 0.0;
}

double Vertex3D::GetAbsolute() const
{
    return std::sqrt(x * x + y * y + z * z);
}

double Vertex3D::GetAbsolute2() const
{
    return x * x + y * y + z * z;
}

void Vertex3D::Normalize()
{
    double len = GetAbsolute();
    // A zero vector has no direction and stays as it is, which avoids a division by zero.
    if (len == 0.0)
        return;
    x /= len;
    y /= len;
    z /= len;
}

Vertex3D Vertex3D::Transform(double m[3][3]) const
{
    return Vertex3D(m[0][0] * x + m[0][1] * y + m[0][2] * z, m[1][0] * x + m[1][1] * y + m[1][2] * z,
                    m[2][0] * x + m[2][1] * y + m[2][2] * z);
}

namespace {
// Values just below a whole number fold to 0, so atoms on the far face of
// a cell land on the near face.
double FoldIntoCell(double v)
{
    // Because floor rounds down, negative values fold upwards: -0.25 gives -0.25 + 1 = 0.75.
    double f = v - std::floor(v);
    return Calc::Neighbor(f, 1.0) ? 0.0 : f;
}
} // namespace

Vertex3D Vertex3D::PeriodicBoundary(int fx, int fy, int fz) const
{
    return Vertex3D(fx ? FoldIntoCell(x) : x, fy ? FoldIntoCell(y) : y, fz ? FoldIntoCell(z) : z);
}

int Vertex3D::IsInside(Vertex3D min, Vertex3D max) const
{
    return min.x <= x && x <= max.x && min.y <= y && y <= max.y && min.z <= z && z <= max.z ? 1 : 0;
}

// The normal's length is not 1 but twice the triangle's area; points on one line give the zero
// vector.
void Vertex3D::NormalVector(Vertex3D p[3])
{
    *this = CalcVectorProduct(p[1] - p[0], p[2] - p[1]);
}

void Vertex3D::VectorFromPointToSurface(Vertex3D p, Vertex3D q, Vertex3D n)
{
    double s = CalcScalarProduct(n, n);
    if (s == 0.0) {
        Zero();
        return;
    }
    // Dividing by n·n lets the normal have any length: for q - p = (0, 0, 3) and n = (0, 0, 2), f
    // = 6 / 4 = 1.5, and n * f = (0, 0, 3).
    double f = CalcScalarProduct(q - p, n) / s;
    *this = Vertex3D(n.x * f, n.y * f, n.z * f);
}

void Vertex3D::VectorFromPointToSurface(Vertex3D p, Vertex3D plane[3])
{
    Vertex3D n;
    n.NormalVector(plane);
    VectorFromPointToSurface(p, plane[0], n);
}

Vertex3D Vertex3D::CalcVectorProduct(Vertex3D a, Vertex3D b)
{
    return Vertex3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double Vertex3D::CalcScalarProduct(Vertex3D a, Vertex3D b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The angle in degrees, 0 to 180; 0 also where either vector has no length.
double Vertex3D::CalcAngle(Vertex3D a, Vertex3D b)
{
    double la = a.GetAbsolute();
    if (la == 0.0)
        return 0.0;
    double lb = b.GetAbsolute();
    if (lb == 0.0)
        return 0.0;
    // Rounding can push the cosine just outside [-1, 1].
    double c = Calc::Within(CalcScalarProduct(a, b) / (lb * la), -1.0, 1.0);
    return std::acos(c) * 57.29577951308232;
}

} // namespace velt::base
