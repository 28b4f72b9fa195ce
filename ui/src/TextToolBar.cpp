/*
 * Labels toolbar buttons with the part of their resource string after the last newline: "Open a
 * file\nOpen" gives "Open", and a string without a newline is used whole.
 */
#include "VeltWD/TextToolBar.h"
#include "VeltWD/VeltWD.h"

namespace velt::wd {

BOOL CTextToolBar::LoadToolBar(const char* name)
{
    BOOL result = CToolBar::LoadToolBar(name);
    if (!result)
        return FALSE;
    SetTextUnderImages(TRUE);
    for (int i = GetCount() - 1; i >= 0; --i) {
        UINT id = GetItemID(i);
        // Id 0 marks a separator, which gets no label.
        if (id == 0)
            continue;
        CString text = VwdLoadString(id);
        int nl = text.ReverseFind('\n');
        CString shortName = nl < 0 ? text : text.Mid(nl + 1);
        if (!shortName.IsEmpty())
            SetButtonText(i, shortName);
    }
    return result;
}

} // namespace velt::wd
