#pragma once
// The frame atoms and bonds of one entry of the trajectory's display-group
// table: every molecule of a whole kind ('m'), or the atoms of one atom name
// inside the molecules of a kind. Entries without drawables give nothing.
#include <functional>

namespace velt::db {
class KesDbSim;
}
namespace velt::gc {
class KesGcSim;
class SimGcAtomV;
class GcBondV;
}

namespace velt::atomscope {

// Bonds are visited for a whole kind only.
void ForGroupAtoms(velt::gc::KesGcSim& frame, int group, const std::function<void(velt::gc::SimGcAtomV&)>& atom,
                   const std::function<void(velt::gc::GcBondV&)>& bond = {});

} // namespace velt::atomscope
