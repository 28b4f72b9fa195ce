/*
 * Gives a list control a single current row: the first selected one, or -1 for none or a bad
 * index.
 */
#include "VeltWD/ListCtrlEx.h"

namespace velt::wd {

int CListCtrlEx::GetCurSel() const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED)
            return i;
    return -1;
}

int CListCtrlEx::SetCurSel(int i)
{
    if (i < 0 || i >= GetItemCount())
        return -1;
    return SetItemState(i, LVIS_SELECTED, LVIS_SELECTED) ? i : -1;
}

} // namespace velt::wd
