#include "Velt2D/ListCtrlEx.h"

namespace velt::g2d {

int CListCtrlEx::GetCurSel() const
{
    return GetNextItem(-1, LVNI_SELECTED);
}

int CListCtrlEx::SetCurSel(int i)
{
    return SetItemState(i, LVIS_SELECTED, LVIS_SELECTED) ? i : -1;
}

} // namespace velt::g2d
