/*
 * Lets the user type a comment, choose its font and colour, and place it in the view with the
 * mouse. OnApply measures the text, then takes events from the view one by one: moves drag a frame
 * of the text's size, a left click puts the comment there and a right click gives up. The label
 * that the renderer answers for a placed comment goes on to the erase dialog's list.
 */
#include "Velt2D/DrawCommentDlg.h"

#include "Velt2D/EraseCommentDlg.h"
#include "Velt2D/GLView.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DataValidation.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::g2d {

namespace {

using platform::ui::Ctl;

const bool registeredDrawCommentDlg =
    platform::ui::RegisterDialogTemplate("Velt2D",
                                         {CDrawCommentDlg::IDD,
                                          "Add Comment",
                                          false,
                                          {{{0, Ctl::Static, "Comment"}},
                                           {{CDrawCommentDlg::IDC_TEXT, Ctl::Edit, "", 0, {}, 300}},
                                           {{CDrawCommentDlg::IDC_FONT, Ctl::Button, "Font..."},
                                            {0, Ctl::Stretch},
                                            {CDrawCommentDlg::IDC_APPLY, Ctl::DefButton, "Place"},
                                            {CDrawCommentDlg::IDC_CLOSE, Ctl::Button, "Close"}}}});

LOGFONT CommentFont()
{
    LOGFONT f;
    // Negative, so the 11 counts the height of the characters rather than of the whole cell.
    f.lfHeight = -11;
    f.lfWeight = FW_NORMAL;
    f.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    f.lfFaceName = "MS Sans Serif";
    return f;
}

} // namespace

CDrawCommentDlg::CDrawCommentDlg(CGLView* view, CEraseCommentDlg* erase)
    : CGraphToolDlg(IDD, view), m_font(CommentFont()), m_erase(erase)
{
}

CDrawCommentDlg::CDrawCommentDlg(CWnd* parent) : CGraphToolDlg(IDD, parent), m_font(CommentFont())
{
}

void CDrawCommentDlg::DoDataExchange(CDataExchange* dx)
{
    CGraphToolDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_TEXT, m_strText);
    // Has to follow the DDX call on the same field, whose control it reports on.
    DDV_MaxChars(dx, IDC_TEXT, m_strText, kMaxChars);
}

BOOL CDrawCommentDlg::OnCommand(UINT id, UINT code)
{
    return Clicked<CDrawCommentDlg>(id, code,
                                    {{IDC_FONT, &CDrawCommentDlg::OnFont}, {IDC_APPLY, &CDrawCommentDlg::OnApply}}) ||
        CGraphToolDlg::OnCommand(id, code);
}

void CDrawCommentDlg::OnFont()
{
    CFontDialog dialog(&m_font, CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT, this);
    dialog.m_cf.rgbColors = m_color;
    // Cancelling keeps the earlier font and colour.
    if (dialog.DoModal() != IDOK)
        return;
    dialog.GetCurrentFont(&m_font);
    m_color = dialog.GetColor();
}

void CDrawCommentDlg::OnApply()
{
    if (!m_view || !UpdateData(TRUE))
        return;
    CFont font;
    font.CreateFontIndirect(&m_font);
    // Nothing is drawn here; one pixel is enough to measure text in the chosen font.
    CImageDC measure(1, 1);
    measure.SelectObject(&font);
    const CSize size = measure.GetTextExtent(m_strText);
    // GetEvent runs a nested event loop in which the view, and this dialog with it, can be
    // destroyed. The shared flag outlives both, so it is tested before any member is touched
    // again.
    const std::shared_ptr<const bool> alive = m_view->Alive();
    for (;;) {
        CPoint p;
        CRect rc;
        const int event = m_view->GetEvent(p, rc);
        if (!*alive)
            return;
        if (event == CGLView::EVENT_MOVE) {
            m_view->ShowRubberRect(CRect(p.x, p.y, p.x + size.cx, p.y + size.cy));
        } else if (event == CGLView::EVENT_RDOWN) {
            m_view->HideRubberRect();
            return;
        } else if (event == CGLView::EVENT_LDOWN) {
            m_view->HideRubberRect();
            const CString numbered = m_view->GetRenderer()->drawComment(nullptr, m_strText, m_font, m_color, p);
            m_view->Invalidate();
            if (m_erase)
                m_erase->AddComment(numbered);
            return;
        }
    }
}

} // namespace velt::g2d
