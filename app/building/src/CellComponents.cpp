#include "VeltBuilding/CellComponents.h"

#include "VeltDB/DbAtomV.h"
#include "VeltDB/DbMolecule.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDocument/CZepDoc.h"

#include <climits>
#include <cstdlib>

namespace velt::building {

int ParseComponentCount(const char* text)
{
    if (!text)
        return 0;
    const long v = std::strtol(text, nullptr, 10);
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

double ComponentsMass(const std::vector<CellComponent>& rows)
{
    double mass = 0.0;
    for (const CellComponent& row : rows) {
        if (row.molecule)
            mass += row.molecule->GetMass() * BuiltCount(row);
        else if (row.atom)
            mass += row.atom->mass * BuiltCount(row);
    }
    return mass;
}

void InstallBuiltSystem(CZepDoc& doc, db::KesDbMolCrystal& built)
{
    db::KesDbZep& system = doc.GetSystem();
    system.ClearMol();
    system.a = built.a, system.b = built.b, system.c = built.c;
    system.alpha = built.alpha, system.beta = built.beta, system.gamma = built.gamma;
    while (built.GetMolCount() > 0)
        system.AppendMol(built.RemoveMol(0));
    system.UpdateMolTypeList();
    doc.SetCellRepeat(1, 1, 1);
    doc.RebuildMolTypes(TRUE);
}

} // namespace velt::building
