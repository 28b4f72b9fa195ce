#pragma once
// Small model scenes for the drawable tests.
#include "VeltDB/DbMolCrystal.h"

#include <memory>

namespace drawtest {

inline velt::db::DbAtomV* Atom(const char* name, double x, double y, double z, double mass = 1.0, double radius = 0.5)
{
    return new velt::db::DbAtomV(name, velt::base::Vertex3D(x, y, z), mass, 0.0, radius);
}

// A molecule of `atoms` atoms in a row along x (fractions of a 10 Å cell),
// bonded in a chain when `bonded`.
inline velt::db::DbMolecule* Row(const char* name, const char* atom, int atoms, double x0, double y, double z,
                                 bool bonded)
{
    auto* m = new velt::db::DbMolecule(name);
    for (int i = 0; i < atoms; ++i)
        m->AppendAtom(Atom(atom, x0 + 0.1 * i, y, z));
    if (bonded)
        for (int i = 1; i < atoms; ++i)
            m->AppendBond(new velt::db::DbBondV("1 ", i, i + 1));
    m->UpdateAtomTypeList();
    return m;
}

// A cubic 10 Å cell with a bonded three-atom molecule "W" and a free-atom
// molecule "Ar" of two atoms.
inline std::unique_ptr<velt::db::DbMolCrystal> Scene()
{
    auto crystal = std::make_unique<velt::db::DbMolCrystal>("scene", 10, 10, 10, 90, 90, 90);
    crystal->AppendMol(Row("W", "O", 3, 0.2, 0.2, 0.2, true));
    crystal->AppendMol(Row("Ar", "Ar", 2, 0.2, 0.7, 0.7, false));
    crystal->UpdateMolTypeList();
    return crystal;
}

} // namespace drawtest
