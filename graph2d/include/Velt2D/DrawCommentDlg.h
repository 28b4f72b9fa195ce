#pragma once
// Places a text comment on a view: the text, its font and colour, then a
// click where its top-left corner goes.
#include "Velt2D/GraphToolDlg.h"
#include "platform/ui/Gdi.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

class CEraseCommentDlg;

class CDrawCommentDlg : public CGraphToolDlg {
public:
    enum { IDD = 502 };
    enum : UINT { IDC_TEXT = 3047, IDC_FONT = 3048 };
    static constexpr int kMaxChars = 60;

    // erase receives every placed comment in its list.
    CDrawCommentDlg(CGLView* view, CEraseCommentDlg* erase);
    explicit CDrawCommentDlg(CWnd* parent);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    // The font dialog on the comment font and colour.
    void OnFont();
    // Reads the text, then a box the size of the text follows the mouse
    // over the view; a left click places the comment there, a right click
    // places nothing.
    void OnApply();

    LOGFONT m_font; // starts as an 11-pixel sans serif
    COLORREF m_color = RGB(0, 255, 0);
    CString m_strText;

private:
    CEraseCommentDlg* m_erase = nullptr;
};

} // namespace velt::g2d

#pragma GCC visibility pop
