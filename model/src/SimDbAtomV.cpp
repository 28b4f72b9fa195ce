/*
 * An atom that adds a velocity and a potential energy to what KesDbAtomV keeps.
 */
#include "VeltDB/SimDbAtomV.h"

using namespace velt::base;

namespace velt::db {

SimDbAtomV::SimDbAtomV(const char* name, const Vertex3D& position, const Vertex3D& velocity, double potential,
                       double mass, double charge, double radius)
    : KesDbAtomV(name, position, mass, charge, radius), potentialEnergy(potential)
{
    // Set in the body because an initializer list cannot name an inherited member.
    this->velocity = velocity;
}

DbComp* SimDbAtomV::Copy() const
{
    return new SimDbAtomV(*this);
}

} // namespace velt::db
