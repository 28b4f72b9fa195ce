#include "VeltDB/DbAtomVSet.h"

using namespace velt::base;

namespace velt::db {

DbAtomV* DbAtomVSet::CreateDbAtomV(const char* name, const Vertex3D& position, double mass, double charge,
                                   double radius)
{
    return new DbAtomV(name, position, mass, charge, radius);
}

void DbAtomVSet::Transform(const double m[3][3])
{
    POSITION pos = GetAtomHeadPosition();
    while (pos)
        GetAtomNext(pos)->Transform(m);
}

void DbAtomVSet::Transform(Vertex3D shift)
{
    POSITION pos = GetAtomHeadPosition();
    while (pos)
        GetAtomNext(pos)->position += shift;
}

Vertex3D DbAtomVSet::GetCenter() const
{
    Vertex3D sum;
    POSITION pos = GetAtomHeadPosition();
    while (pos)
        sum += GetAtomNext(pos)->position;
    sum /= static_cast<double>(GetAtomCount());
    return sum;
}

double DbAtomVSet::GetMass() const
{
    double m = 0.0;
    POSITION pos = GetAtomHeadPosition();
    while (pos)
        m += GetAtomNext(pos)->mass;
    return m;
}

double DbAtomVSet::GetMass(const char* type) const
{
    double m = 0.0;
    POSITION pos = GetAtomHeadPosition(type);
    while (pos)
        m += GetAtomNext(type, pos)->mass;
    return m;
}

} // namespace velt::db
