#pragma once
// The colour samples that the colour dialogs paint beside their buttons.
#include "platform/ui/Gdi.h"
#include "platform/ui/Wnd.h"

#pragma GCC visibility push(default)

namespace velt::wd {

// A control's rectangle in the client coordinates of window.
inline CRect ItemRect(const CWnd& window, UINT id)
{
    CRect rc;
    if (CWnd* item = window.GetDlgItem(id)) {
        item->GetWindowRect(&rc);
        window.ScreenToClient(&rc);
    }
    return rc;
}

// A rectangle filled with colour inside a black outline one pixel wide.
inline void PaintColorBox(CDC& dc, const CRect& rc, COLORREF colour)
{
    if (rc.right <= rc.left || rc.bottom <= rc.top)
        return;
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    CBrush brush(colour);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Rectangle(rc);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

} // namespace velt::wd

#pragma GCC visibility pop
