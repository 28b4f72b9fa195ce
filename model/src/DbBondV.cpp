#include "VeltDB/DbBondV.h"

namespace velt::db {

DbComp* DbBondV::Copy() const
{
    return new DbBondV(*this);
}

} // namespace velt::db
