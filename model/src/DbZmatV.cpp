/*
 * Holds one row of internal coordinates and works out its bond length, and its angle and torsion
 * in degrees, from atom positions.
 */
#include "VeltDB/DbZmatV.h"

#include <cmath>

#include "VeltBS/Calc.h"

using namespace velt::base;

namespace velt::db {

namespace {

constexpr double kZmatToDegree = 57.29577951308232;

} // namespace

DbZmatV& DbZmatV::operator=(const DbZmatV& other)
{
    bondAtom = other.bondAtom;
    angleAtom = other.angleAtom;
    torsionAtom = other.torsionAtom;
    bondLength = other.bondLength;
    angle = other.angle;
    torsion = other.torsion;
    return *this;
}

DbComp* DbZmatV::Copy() const
{
    DbZmatV* z = new DbZmatV;
    *z = *this;
    return z;
}

void DbZmatV::SetBond(const Vertex3D& p1, const Vertex3D& p2)
{
    bondLength = (p1 - p2).GetAbsolute();
}

void DbZmatV::SetAngle(const Vertex3D& p1, const Vertex3D& p2, const Vertex3D& p3)
{
    const double d12 = (p1 - p2).GetAbsolute();
    const double d23 = (p2 - p3).GetAbsolute();
    const double d13 = (p3 - p1).GetAbsolute();
    double cosine = 0.0;
    // Law of cosines for the angle at p2: sides 3 and 4 with 5 opposite give cosine 0, so 90
    // degrees. Coinciding points skip the division and also yield 90.
    if (d12 != 0.0 && d23 != 0.0)
        cosine = Calc::Within((d23 * d23 + d12 * d12 - d13 * d13) / (2.0 * d23 * d12), -1.0, 1.0);
    angle = std::acos(cosine) * kZmatToDegree;
}

void DbZmatV::SetTorsion(const Vertex3D& p1, const Vertex3D& p2, const Vertex3D& p3, const Vertex3D& p4)
{
    const Vertex3D u = p1 - p2;
    const Vertex3D v = p3 - p2;
    const Vertex3D w = p4 - p2;
    // Both products are normal to the axis p2-p3, so the angle between them is the torsion.
    const Vertex3D a = Vertex3D::CalcVectorProduct(u, v);
    const Vertex3D b = Vertex3D::CalcVectorProduct(w, v);
    const double la = a.GetAbsolute();
    const double lb = b.GetAbsolute();
    double cosine = 0.0;
    if (la != 0.0 && lb != 0.0)
        cosine = Calc::Within(Vertex3D::CalcScalarProduct(a, b) / (la * lb), -1.0, 1.0);
    torsion = std::acos(cosine) * kZmatToDegree;
    // acos carries no sign; the side of the plane p2, p3, p4 on which p1 lies supplies it.
    if (Vertex3D::CalcScalarProduct(b, u) < 0.0)
        torsion = -torsion;
}

} // namespace velt::db
