#include "VeltDB/DbBondVSet.h"

namespace velt::db {

DbBondV* DbBondVSet::CreateDbBondV(const char* type, int atom1, int atom2)
{
    return new DbBondV(type, atom1, atom2);
}

} // namespace velt::db
