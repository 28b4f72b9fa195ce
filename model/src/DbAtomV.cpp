#include "VeltDB/DbAtomV.h"

#include "Geometry.h"

using namespace velt::base;

namespace velt::db {

DbAtomV::DbAtomV(const char* name, const Vertex3D& position, double mass, double charge, double radius)
    : DbAtom(name, mass, charge, radius), position(position)
{
}

DbComp* DbAtomV::Copy() const
{
    return new DbAtomV(*this);
}

void DbAtomV::Transform(const double m[3][3])
{
    position = velt_model::Apply(m, position);
}

} // namespace velt::db
