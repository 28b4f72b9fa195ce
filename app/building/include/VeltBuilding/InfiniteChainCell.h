#pragma once
// The infinite-chain cell: a polymer chain cell whose chains are closed
// through the periodic boundary, repeated, as the document's system.
#pragma GCC visibility push(default)

namespace velt::db {
class KesDbMolCrystal;
}
namespace velt::doc {
class CZepDoc;
}

namespace velt::building {

// Replaces the document's system by chain repeated na x nb x nc times, each
// chain closed through the boundary. False, with the document unchanged,
// when a count is below 1 or the chain cell holds no molecule.
bool BuildInfiniteChainCell(velt::doc::CZepDoc& doc, const velt::db::KesDbMolCrystal& chain, int na, int nb, int nc);

} // namespace velt::building

#pragma GCC visibility pop
