#include "VeltWD/SortListCtrl.h"

#include <cstring>

namespace velt::wd {

int CSortListCtrl::Compare(LPARAM p1, LPARAM p2) const
{
    if (!m_pList)
        return 0;
    LVFINDINFO find;
    find.flags = LVFI_PARAM;
    find.lParam = p1;
    int i1 = m_pList->FindItem(&find);
    find.lParam = p2;
    int i2 = m_pList->FindItem(&find);
    char a[261] = "", b[261] = "";
    m_pList->GetItemText(i1, m_nColumn, a, sizeof a);
    m_pList->GetItemText(i2, m_nColumn, b, sizeof b);
    int result;
    size_t la = std::strlen(a), lb = std::strlen(b);
    // Numbers of different length compare by length: the longer is greater.
    if (m_nType == NUMBER && la != lb)
        result = la > lb ? 1 : -1;
    else {
        int c = std::strcmp(a, b);
        result = c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return m_bAscending ? result : -result;
}

int CSortListCtrl::CompareFunc(LPARAM p1, LPARAM p2, LPARAM sorter)
{
    auto* self = reinterpret_cast<const CSortListCtrl*>(sorter);
    return self ? self->Compare(p1, p2) : 0;
}

} // namespace velt::wd
