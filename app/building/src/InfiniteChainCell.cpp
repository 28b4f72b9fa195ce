/*
 * Hands a chain crystal and its repeat counts to a document and rebuilds its system, refusing
 * counts below 1 or an empty chain before touching the document.
 */
#include "VeltBuilding/InfiniteChainCell.h"

#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDocument/CZepDoc.h"

namespace velt::building {

bool BuildInfiniteChainCell(velt::doc::CZepDoc& doc, const velt::db::KesDbMolCrystal& chain, int na, int nb, int nc)
{
    if (na < 1 || nb < 1 || nc < 1 || chain.GetMolCount() == 0)
        return false;
    doc.SetCellRepeat(na, nb, nc);
    doc.SetSystemFromChain(chain);
    doc.RebuildSystemFromMolTypes();
    return true;
}

} // namespace velt::building
