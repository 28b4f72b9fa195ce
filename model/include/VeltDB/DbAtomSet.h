#pragma once
// The plain list of atom kinds.
#include "VeltDB/DbAtom.h"
#include "VeltDB/DbCompSet.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbAtomSet : public DbCompSet {
public:
    VELT_TYPED_SET_OPERATIONS(DbAtom, Atom)
};

} // namespace velt::db

#pragma GCC visibility pop
