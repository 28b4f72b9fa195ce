#pragma once
// A snapshot molecule: every atom made through its factory is a SimDbAtomV.
#include "VeltDB/KesDbMolecule.h"

#pragma GCC visibility push(default)

namespace velt::db {

class SimDbMolecule : public KesDbMolecule {
public:
    SimDbMolecule() = default;
    explicit SimDbMolecule(const char* name) : KesDbMolecule(name) { }
    SimDbMolecule(const SimDbMolecule&) = default;
    SimDbMolecule& operator=(const SimDbMolecule&) = default;
    DbComp* Copy() const override;

    // A SimDbAtomV at rest with no energies.
    DbAtomV* CreateDbAtomV(const char* name, const velt::base::Vertex3D& position, double mass, double charge,
                           double radius) override;
};

} // namespace velt::db

#pragma GCC visibility pop
