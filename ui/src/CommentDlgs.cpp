#include "VeltWD/CommentDlgs.h"

#include "VeltGC/GcCommentList.h"
#include "VeltWD/KesView.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DataValidation.h"
#include "platform/ui/GlHost.h"
#include "platform/ui/Text.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

using namespace velt::gc;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredCommentDlgs = [] {
    platform::ui::RegisterDialogTemplate("VeltWD",
                                         {CDrawCommentDlg::IDD,
                                          "Draw Comment",
                                          false,
                                          {{{0, Ctl::Static, "Comment"}},
                                           {{CDrawCommentDlg::IDC_TEXT, Ctl::Edit, "", 0, {}, 300}},
                                           {{CDrawCommentDlg::IDC_FONT, Ctl::Button, "Font..."},
                                            {0, Ctl::Stretch},
                                            {CDrawCommentDlg::IDC_APPLY, Ctl::DefButton, "Place"},
                                            {CDrawCommentDlg::IDC_CLOSE, Ctl::Button, "Close"}}}});
    platform::ui::RegisterDialogTemplate("VeltWD",
                                         {CEraseCommentDlg::IDD,
                                          "Erase Comments",
                                          false,
                                          {{{CEraseCommentDlg::IDC_LIST, Ctl::List, "", LBS_MULTIPLESEL, {}, 300, 160}},
                                           {{0, Ctl::Stretch},
                                            {CEraseCommentDlg::IDC_APPLY, Ctl::DefButton, "Erase"},
                                            {CEraseCommentDlg::IDC_CLOSE, Ctl::Button, "Close"}}}});
    return true;
}();

QFont ToQFont(const platform::FontDesc& f)
{
    QFont font(platform::ui::ToQString(f.face));
    font.setPixelSize(std::max(1, f.PixelHeight()));
    font.setWeight(f.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(f.italic != 0);
    font.setUnderline(f.underline != 0);
    return font;
}

} // namespace

// ----------------------------------------------------------- erase

CEraseCommentDlg::CEraseCommentDlg(CKesView* view, GcCommentList* comments)
    : CDialog(IDD, nullptr), m_view(view), m_comments(comments)
{
}

void CEraseCommentDlg::Update()
{
    if (!GetWidget())
        Create(IDD, nullptr);
}

void CEraseCommentDlg::Show()
{
    Update();
    if (GetWidget()) {
        ShowWindow(SW_SHOW);
        RedrawWindow();
    }
}

void CEraseCommentDlg::OnCancel()
{
    if (GetWidget())
        ShowWindow(SW_HIDE);
}

BOOL CEraseCommentDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_APPLY: OnApply(); return TRUE;
    case IDC_CLOSE: OnCancel(); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CEraseCommentDlg::AddComment(const CString& numberedText)
{
    Update();
    if (auto* list = GetDlgItemAs<CListBox>(IDC_LIST))
        list->InsertString(-1, numberedText.GetString());
}

void CEraseCommentDlg::ClearAll()
{
    if (m_comments)
        m_comments->EraseAll();
    if (auto* list = GetDlgItemAs<CListBox>(IDC_LIST))
        list->ResetContent();
}

void CEraseCommentDlg::OnApply()
{
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    if (list && m_comments) {
        std::vector<CString> chosen;
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetSel(i) > 0) {
                CString text;
                list->GetText(i, text);
                chosen.push_back(text);
            }
        for (const CString& text : chosen)
            m_comments->Erase(text);
        for (const CString& text : chosen) {
            const int at = list->FindStringExact(0, text.GetString());
            if (at >= 0)
                list->DeleteString(at);
        }
    }
    m_view->Init();
    m_view->Draw();
}

// ----------------------------------------------------------- draw

CDrawCommentDlg::CDrawCommentDlg(CKesView* view, GcCommentList* comments, CEraseCommentDlg* eraseDlg)
    : CDialog(IDD, nullptr), m_view(view), m_comments(comments), m_erase(eraseDlg)
{
    // The desktop's sans-serif at 11 pixels.
    const QFont general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    m_font.height = -11;
    m_font.weight = 400;
    m_font.family = platform::FontDesc::FAMILY_SANS;
    m_font.face = general.family().toUtf8().constData();
}

void CDrawCommentDlg::Update()
{
    if (!GetWidget())
        Create(IDD, nullptr);
}

void CDrawCommentDlg::Show()
{
    Update();
    if (GetWidget()) {
        ShowWindow(SW_SHOW);
        RedrawWindow();
    }
}

void CDrawCommentDlg::OnCancel()
{
    if (GetWidget())
        ShowWindow(SW_HIDE);
}

void CDrawCommentDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_TEXT, m_strText);
    DDV_MaxChars(dx, IDC_TEXT, m_strText, kMaxChars);
}

BOOL CDrawCommentDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_FONT: OnFont(); return TRUE;
    case IDC_APPLY: OnApply(); return TRUE;
    case IDC_CLOSE: OnCancel(); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CDrawCommentDlg::OnFont()
{
    LOGFONT lf;
    lf.lfHeight = m_font.height;
    lf.lfWeight = m_font.weight;
    lf.lfItalic = static_cast<BYTE>(m_font.italic);
    lf.lfUnderline = static_cast<BYTE>(m_font.underline);
    lf.lfFaceName = m_font.face;
    CFontDialog dlg(&lf, 0, this);
    if (dlg.DoModal() != IDOK)
        return;
    dlg.GetCurrentFont(&lf);
    m_font.height = lf.lfHeight;
    m_font.weight = lf.lfWeight;
    m_font.italic = lf.lfItalic;
    m_font.underline = lf.lfUnderline;
    m_font.face = lf.lfFaceName;
    m_colour = dlg.GetColor();
}

int CDrawCommentDlg::OnApply()
{
    if (GetWidget() && !UpdateData(TRUE))
        return 0;
    if (!m_view || !m_view->GetHost() || !m_comments)
        return 0;
    const QFontMetrics metrics(ToQFont(m_font));
    const QRect extent = metrics.boundingRect(platform::ui::ToQString(m_strText));
    const int w = extent.width(), h = metrics.height();
    // The view holds the mouse while the comment is placed, so a click
    // outside the window still ends the placement.
    m_view->SetCapture();
    int placed = 0;
    for (;;) {
        CPoint p;
        CRect rc;
        const int event = m_view->GetEvent(p, rc);
        if (event == CKesView::EVENT_NONE)
            return 0; // the view went away
        if (event == CKesView::EVENT_MOVE) {
            m_view->SetPlacementBox(1, CRect(p.x, p.y, p.x + w, p.y + h));
            continue;
        }
        if (event == CKesView::EVENT_LDOWN) {
            const CString numbered = m_comments->Append(m_strText, m_font, m_colour, p.x, p.y);
            if (m_erase)
                m_erase->AddComment(numbered);
            placed = 1;
            break;
        }
        if (event == CKesView::EVENT_RDOWN)
            break;
    }
    m_view->SetPlacementBox(0, CRect());
    CWnd::ReleaseCapture();
    m_view->Init();
    m_view->Draw();
    return placed;
}

} // namespace velt::wd
