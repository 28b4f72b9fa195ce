/*
 * Appends identical three-atom waters one by one to the caller's system, after setting its cell
 * and before refreshing its molecule type list once.
 */
#pragma once
// The benchmarks' large system: 33,334 waters on a 33 × 33 × 31 grid in a
// 100 Å cube, 100,002 atoms, into the document's system.
#include "VeltDB/DbBondV.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/KesDbZep.h"

namespace bench {

constexpr int kWaters = 33334;

inline velt::db::KesDbMolecule* Water(double x, double y, double z)
{
    using velt::base::Vertex3D;
    auto* m = new velt::db::KesDbMolecule("WAT");
    m->AppendAtom(new velt::db::KesDbAtomV("O   ", Vertex3D(x, y, z), 15.999, -0.82, 0.7));
    m->AppendAtom(new velt::db::KesDbAtomV("H   ", Vertex3D(x + 0.0012, y + 0.0009, z), 1.008, 0.41, 0.3));
    m->AppendAtom(new velt::db::KesDbAtomV("H   ", Vertex3D(x - 0.0012, y + 0.0009, z), 1.008, 0.41, 0.3));
    // Bond ends count atoms from 1 in the order appended, so the oxygen must stay first.
    m->AppendBond(new velt::db::DbBondV("1 ", 1, 2));
    m->AppendBond(new velt::db::DbBondV("1 ", 1, 3));
    m->UpdateAtomTypeList();
    m->UpdateBondTypeList();
    return m;
}

inline void FillWaterBox(velt::db::KesDbZep& system)
{
    system.a = system.b = system.c = 100.0;
    system.alpha = system.beta = system.gamma = 90.0;
    int n = 0;
    // The grid has 33,759 places, so each loop also tests n: filling stops in the last layer, at i
    // = 32, j = 19, k = 8, leaving 425 places empty.
    for (int i = 0; i < 33 && n < kWaters; ++i)
        for (int j = 0; j < 33 && n < kWaters; ++j)
            for (int k = 0; k < 31 && n < kWaters; ++k, ++n)
                system.AppendMol(Water((i + 0.5) / 33.0, (j + 0.5) / 33.0, (k + 0.5) / 31.0));
    system.UpdateMolTypeList();
}

} // namespace bench
