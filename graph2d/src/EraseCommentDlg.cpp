/*
 * Lists the placed comments by their numbered labels and removes those the user selects.
 * AddComment extends the list as comments are placed; OnApply deletes the chosen labels from the
 * renderer first, then from the list, and redraws the view once at the end.
 */
#include "Velt2D/EraseCommentDlg.h"

#include "Velt2D/GLView.h"
#include "platform/ui/DialogTemplate.h"

#include <vector>

namespace velt::g2d {

namespace {

using platform::ui::Ctl;

const bool registeredEraseCommentDlg =
    platform::ui::RegisterDialogTemplate("Velt2D",
                                         {CEraseCommentDlg::IDD,
                                          "Erase Comments",
                                          false,
                                          {{{CEraseCommentDlg::IDC_LIST, Ctl::List, "", LBS_MULTIPLESEL, {}, 300, 160}},
                                           {{0, Ctl::Stretch},
                                            {CEraseCommentDlg::IDC_APPLY, Ctl::DefButton, "Erase"},
                                            {CEraseCommentDlg::IDC_CLOSE, Ctl::Button, "Close"}}}});

} // namespace

CEraseCommentDlg::CEraseCommentDlg(CGLView* view) : CGraphToolDlg(IDD, view)
{
}

CEraseCommentDlg::CEraseCommentDlg(CWnd* parent) : CGraphToolDlg(IDD, parent)
{
}

CEraseCommentDlg::~CEraseCommentDlg()
{
    // The list wrapper is a member: it goes before the base detaches it.
    DestroyWindow();
}

void CEraseCommentDlg::DoDataExchange(CDataExchange* dx)
{
    CGraphToolDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_LIST, m_list);
}

BOOL CEraseCommentDlg::OnCommand(UINT id, UINT code)
{
    return Clicked<CEraseCommentDlg>(id, code, {{IDC_APPLY, &CEraseCommentDlg::OnApply}}) ||
        CGraphToolDlg::OnCommand(id, code);
}

void CEraseCommentDlg::AddComment(const CString& numbered)
{
    Update();
    // The list wrapper may have no widget yet; nothing is inserted then.
    if (m_list.GetWidget())
        m_list.InsertString(-1, numbered);
}

void CEraseCommentDlg::ClearList()
{
    if (m_list.GetWidget())
        m_list.ResetContent();
}

void CEraseCommentDlg::OnApply()
{
    if (!UpdateData(TRUE))
        return;
    // The texts are copied out before anything is deleted, because a deletion shifts the rows
    // below: with row 0 gone, old row 1 answers as row 0.
    std::vector<CString> chosen;
    for (int i = 0; i < m_list.GetCount(); ++i)
        if (m_list.GetSel(i) > 0) {
            CString text;
            m_list.GetText(i, text);
            chosen.push_back(text);
        }
    if (m_view)
        for (const CString& text : chosen)
            m_view->GetRenderer()->deleteComment(text);
    for (const CString& text : chosen) {
        // Starting at -1 searches from the top of the list.
        const int at = m_list.FindStringExact(-1, text);
        if (at >= 0)
            m_list.DeleteString(at);
    }
    if (m_view) {
        // Draw returns at once unless Init has made the view's device context.
        m_view->Init();
        m_view->Draw();
    }
}

} // namespace velt::g2d
