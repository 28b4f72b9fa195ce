#include "VeltDB/DbBond.h"

namespace velt::db {

DbComp* DbBond::Copy() const
{
    return new DbBond(*this);
}

} // namespace velt::db
