/*
 * Makes the molecule's atoms as SimDbAtomV objects, so that each can carry a velocity and
 * potential energy; both start at zero.
 */
#include "VeltDB/SimDbMolecule.h"

#include "VeltDB/SimDbAtomV.h"

using namespace velt::base;

namespace velt::db {

DbComp* SimDbMolecule::Copy() const
{
    return new SimDbMolecule(*this);
}

DbAtomV* SimDbMolecule::CreateDbAtomV(const char* name, const Vertex3D& position, double mass, double charge,
                                      double radius)
{
    return new SimDbAtomV(name, position, Vertex3D(0, 0, 0), 0.0, mass, charge, radius);
}

} // namespace velt::db
