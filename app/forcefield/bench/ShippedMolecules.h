#pragma once
// Boxes of the molecules the cell builders offer, as the tests and the
// property checks fill them: copies of one shipped molecule on a grid.
#include "VeltBuilding/ComponentFiles.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"

#include <cmath>
#include <string>

namespace bench {

// n^3 copies of the shipped molecule (data/MolDB/title.mol) on a grid in a
// cube of that density (g/cm3); false when the molecule cannot be read.
inline bool FillMoleculeBox(velt::db::KesDbMolCrystal& sys, const std::string& title, int n, double density)
{
    velt::db::KesDbMolecule m("");
    if (!velt::building::LoadComponentMolecule(std::string(VELT_SHIPPED_POTLIB) + "/../MolDB/" + title + ".mol", title,
                                               m))
        return false;
    m.AtZero();
    const double edge = std::cbrt(n * n * n * m.GetMass() / 0.60221408 / density);
    sys.a = sys.b = sys.c = edge;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                auto* copy = new velt::db::KesDbMolecule(m);
                for (int a = 0; a < copy->GetAtomCount(); ++a) {
                    velt::base::Vertex3D& p = copy->GetAtomAt(a)->position;
                    p = velt::base::Vertex3D((i + 0.5) / n + p.x / edge, (j + 0.5) / n + p.y / edge,
                                             (k + 0.5) / n + p.z / edge);
                }
                sys.AppendMol(copy);
            }
    sys.UpdateMolTypeList();
    return true;
}

} // namespace bench
