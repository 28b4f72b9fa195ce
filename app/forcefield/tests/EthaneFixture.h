#pragma once
// An ethane molecule for the assignment tests, and a library torsion that
// covers its nine H-C-C-H torsions.
#include "DocFixtures.h"

namespace ff_test {

inline constexpr const char* kEthaneTorsionFile = "1401 4 3 3 1 0\n"
                                                  "E = V1*(1+cos(phi))\n"
                                                  "V1              phase           n               \n"
                                                  "1 2\n2 3\n3 4\n"
                                                  "H    C    C    H    1  1  1  9.0 0.0 3.0 \n";

// Eight atoms and seven bonds at fractional x.
inline velt::db::KesDbMolecule* EthaneMolecule(double x)
{
    auto* m = new velt::db::KesDbMolecule("ethane");
    const char* names[] = {"C   ", "C   ", "H   ", "H   ", "H   ", "H   ", "H   ", "H   "};
    for (int i = 0; i < 8; ++i)
        m->AppendAtom(doc_test::Atom(names[i], x + 0.01 * i, 0.1, 0.1, i < 2 ? 12.011 : 1.008, i < 2 ? -0.18 : 0.06));
    for (auto [a, b] : {std::pair {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}})
        m->AppendBond(new velt::db::DbBondV("1 ", a, b));
    m->UpdateAtomTypeList();
    m->UpdateBondTypeList();
    return m;
}

} // namespace ff_test
