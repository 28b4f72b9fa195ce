#pragma once
// The molecules of a molecular crystal, with the factory through which
// readers and the crystal's operations create molecules of the owner's class.
#include "VeltDB/DbCompSet.h"
#include "VeltDB/DbMolecule.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbMoleculeSet : public DbCompSet {
public:
    VELT_TYPED_SET_OPERATIONS(DbMolecule, Mol)

    // A new molecule for the caller to append.
    virtual DbMolecule* CreateDbMolecule(const char* name);

    double GetMass() const;
    double GetMass(const char* kind) const;
    // The atoms of all molecules.
    int GetAtomCount() const;
};

} // namespace velt::db

#pragma GCC visibility pop
