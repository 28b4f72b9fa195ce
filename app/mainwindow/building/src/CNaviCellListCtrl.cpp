#include "VeltBuildingDialogs/CNaviCellListCtrl.h"

namespace velt::builddlg {

void CNaviCellListCtrl::OnKeyUp(UINT, UINT, UINT)
{
    NotifyOwner(kKeyReleased);
}

} // namespace velt::builddlg
