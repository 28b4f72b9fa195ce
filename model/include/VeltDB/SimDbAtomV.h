#pragma once
// An atom of a trajectory snapshot: a structure atom with what a run step
// adds. Its velocity is the Cartesian displacement per time step in Å.
#include "VeltDB/KesDbAtomV.h"

#pragma GCC visibility push(default)

namespace velt::db {

class SimDbAtomV : public KesDbAtomV {
public:
    SimDbAtomV() = default;
    SimDbAtomV(const char* name, const velt::base::Vertex3D& position, const velt::base::Vertex3D& velocity,
               double potential, double mass, double charge, double radius);
    SimDbAtomV(const SimDbAtomV&) = default;
    SimDbAtomV& operator=(const SimDbAtomV&) = default;
    DbComp* Copy() const override;

    double potentialEnergy = 0.0; // J
    double temperature = 0.0; // K
    double internalEnergy = 0.0; // kinetic plus potential, J
};

} // namespace velt::db

#pragma GCC visibility pop
