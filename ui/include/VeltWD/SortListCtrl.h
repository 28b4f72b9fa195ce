#pragma once
// Compares two rows of a list control by the text of one column, as text or
// as numbers, for CListCtrl::SortItems.
#include "platform/ui/Controls.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CSortListCtrl {
public:
    enum TYPE { TEXT = 0, NUMBER = 1 };
    CSortListCtrl(CListCtrl* list = nullptr, int column = 1, TYPE type = TEXT, int ascending = 1)
        : m_pList(list), m_nColumn(column), m_nType(type), m_bAscending(ascending)
    {
    }
    CSortListCtrl(const CSortListCtrl&) = default;
    CSortListCtrl& operator=(const CSortListCtrl&) = default;
    virtual ~CSortListCtrl() = default;

    int Compare(LPARAM p1, LPARAM p2) const;
    static int CompareFunc(LPARAM p1, LPARAM p2, LPARAM sorter);

    CListCtrl* m_pList;
    int m_nColumn;
    TYPE m_nType;
    int m_bAscending;
};

} // namespace velt::wd

#pragma GCC visibility pop
