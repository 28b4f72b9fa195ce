#include "VeltDB/DbAtom.h"

namespace velt::db {

DbAtom::DbAtom(const char* name, double mass, double charge, double radius)
    : DbComp(name, 4), mass(mass), charge(charge), radius(radius)
{
}

DbComp* DbAtom::Copy() const
{
    return new DbAtom(*this);
}

} // namespace velt::db
