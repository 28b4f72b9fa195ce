#pragma once
// The atoms of a molecule or crystal, with whole-set geometry and the
// factory through which readers create atoms of the owner's own class.
#include "VeltDB/DbAtomV.h"
#include "VeltDB/DbCompSet.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbAtomVSet : public DbCompSet {
public:
    VELT_TYPED_SET_OPERATIONS(DbAtomV, Atom)

    // A new atom for the caller to append.
    virtual DbAtomV* CreateDbAtomV(const char* name, const velt::base::Vertex3D& position, double mass, double charge,
                                   double radius);

    void Transform(const double m[3][3]);
    // A translation of every atom.
    void Transform(velt::base::Vertex3D shift);
    // The unweighted mean position; ask only on a non-empty set.
    velt::base::Vertex3D GetCenter() const;
    double GetMass() const;
    double GetMass(const char* type) const;
};

} // namespace velt::db

#pragma GCC visibility pop
