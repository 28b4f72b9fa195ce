#pragma once
// The Z-matrix rows of one molecule; row k (1-based) describes atom k.
#include "VeltDB/DbBondVSet.h"
#include "VeltDB/DbCompSet.h"
#include "VeltDB/DbZmatV.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbMolecule;

class DbZmatVSet : public DbCompSet {
public:
    VELT_TYPED_SET_OPERATIONS(DbZmatV, Zmat)

    // Appends one row per atom of mol, built from its bonds and Cartesian
    // positions; callers pass an empty set.
    void CreateZmat(DbMolecule& mol);

private:
    // The partner of atom n's row: the highest-numbered earlier atom bonded
    // to target that is none of x1, x2, x3; else the first of n − 1, n − 2,
    // n − 3 that is none of them; else 0.
    static int SearchIndex(const DbBondVSet& bonds, int n, int target, int x1, int x2, int x3);
};

} // namespace velt::db

#pragma GCC visibility pop
