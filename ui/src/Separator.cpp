#include "VeltWD/Separator.h"
#include "platform/ui/Gdi.h"

#include <QWidget>

namespace velt::wd {

void CSeparator::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    int w = rc.Width(), h = rc.Height();
    if (w < h) {
        dc.Draw3dRect(w / 2, 0, 2, h, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    }
    dc.Draw3dRect(0, h / 2, w, 2, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    CString text = GetWindowText();
    if (text.IsEmpty())
        return;
    CFont font;
    font.FromQFont(GetWidget()->font());
    dc.SelectObject(&font);
    dc.SetBkColor(GetSysColor(COLOR_BTNFACE));
    dc.SetBkMode(OPAQUE);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    DWORD style = GetStyle();
    UINT format = DT_SINGLELINE | DT_VCENTER | ((style & SS_NOPREFIX) ? UINT(DT_NOPREFIX) : UINT(0));
    // Two blanks on the line's side keep the line away from the caption.
    if (style & SS_CENTER)
        dc.DrawText("  " + text + "  ", &rc, format | DT_CENTER);
    else if (style & SS_RIGHT)
        dc.DrawText("  " + text, &rc, format | DT_RIGHT);
    else
        dc.DrawText(text + "  ", &rc, format | DT_LEFT);
}

} // namespace velt::wd
