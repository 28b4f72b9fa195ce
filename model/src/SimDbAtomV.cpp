#include "VeltDB/SimDbAtomV.h"

SimDbAtomV::SimDbAtomV(const char* name, const Vertex3D& position, const Vertex3D& velocity, double potential,
                       double mass, double charge, double radius)
    : KesDbAtomV(name, position, mass, charge, radius), potentialEnergy(potential)
{
    this->velocity = velocity;
}

DbComp* SimDbAtomV::Copy() const
{
    return new SimDbAtomV(*this);
}
