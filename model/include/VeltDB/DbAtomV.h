#pragma once
// An atom placed in space: Cartesian Å inside a free molecule, cell
// fractions inside a crystal or molecular crystal.
#include "VeltBS/Vertex3D.h"
#include "VeltDB/DbAtom.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbAtomV : public DbAtom {
public:
    DbAtomV() = default;
    DbAtomV(const char* name, const velt::base::Vertex3D& position, double mass, double charge, double radius);
    DbAtomV(const DbAtomV&) = default;
    DbAtomV& operator=(const DbAtomV&) = default;
    DbComp* Copy() const override;

    // The position becomes m times the position (m row by row); the velocity
    // and the further vectors stay.
    void Transform(const double m[3][3]);

    velt::base::Vertex3D position;
    velt::base::Vertex3D velocity;
    int flag = 0; // which further vector a .bdl file carries: 3 vector A, 2 vector B
    velt::base::Vertex3D vectorA;
    velt::base::Vertex3D vectorB;
};

} // namespace velt::db

#pragma GCC visibility pop
