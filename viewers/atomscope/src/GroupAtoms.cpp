#include "atomscope/GroupAtoms.h"

#include "VeltDB/KesDbSim.h"
#include "VeltGC/KesGcSim.h"
#include "VeltGC/SimGcAtomV.h"
#include "VeltGC/SimGcBondV.h"
#include "VeltGC/SimGcMolecule.h"

namespace velt::atomscope {

void ForGroupAtoms(velt::gc::KesGcSim& frame, int group, const std::function<void(velt::gc::SimGcAtomV&)>& atom,
                   const std::function<void(velt::gc::GcBondV&)>& bond)
{
    const velt::db::KesDbSim* sim = frame.GetSim();
    if (!sim || group < 0 || std::size_t(group) >= sim->groupKind.size() ||
        std::size_t(group) >= sim->groupPresentKind.size() || sim->groupPresentKind[std::size_t(group)] < 0)
        return;
    const auto g = std::size_t(group);
    const auto kind = std::size_t(sim->groupKindIndex[g]);
    if (kind >= sim->kindName.size())
        return;
    const bool whole = sim->groupKind[g] == 'm';
    CString atomName;
    if (!whole) {
        const auto sub = std::size_t(sim->groupSubIndex[g]);
        if (kind >= sim->kindAtomNames.size() || sub >= sim->kindAtomNames[kind].size())
            return;
        atomName = sim->kindAtomNames[kind][sub];
    }
    for (velt::gc::GcMolecule* m : frame.GetMolList()) {
        auto* molecule = dynamic_cast<velt::gc::SimGcMolecule*>(m);
        if (!molecule || !molecule->GetDb() || molecule->GetDb()->GetName() != sim->kindName[kind])
            continue;
        for (int pos = molecule->GetAtomHeadPosition(); pos;) {
            velt::gc::SimGcAtomV* a = molecule->GetAtomNext(pos);
            if (a && (whole || (a->GetDb() && a->GetDb()->GetName() == atomName)))
                atom(*a);
        }
        if (whole && bond)
            for (int pos = molecule->GetBondHeadPosition(); pos;)
                if (velt::gc::SimGcBondV* b = molecule->GetBondNext(pos))
                    bond(*b);
    }
}

} // namespace velt::atomscope
