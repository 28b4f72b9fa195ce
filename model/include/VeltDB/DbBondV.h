#pragma once
// A bond between two atoms of one molecule; the atom numbers are 1-based
// positions in the molecule's atom list.
#include "VeltDB/DbBond.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbBondV : public DbBond {
public:
    DbBondV() = default;
    DbBondV(const char* type, int atom1, int atom2) : DbBond(type), atom1(atom1), atom2(atom2) { }
    DbBondV(const DbBondV&) = default;
    DbBondV& operator=(const DbBondV&) = default;
    DbComp* Copy() const override;

    int atom1 = 0;
    int atom2 = 0;
};

} // namespace velt::db

#pragma GCC visibility pop
