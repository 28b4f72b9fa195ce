#pragma once
// The bonds of a molecule, with the factory through which readers create
// bonds of the owner's own class.
#include "VeltDB/DbBondV.h"
#include "VeltDB/DbCompSet.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbBondVSet : public DbCompSet {
public:
    VELT_TYPED_SET_OPERATIONS(DbBondV, Bond)

    // A new bond for the caller to append.
    virtual DbBondV* CreateDbBondV(const char* type, int atom1, int atom2);
};

} // namespace velt::db

#pragma GCC visibility pop
