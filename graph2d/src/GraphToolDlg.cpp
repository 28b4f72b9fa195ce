#include "Velt2D/GraphToolDlg.h"

namespace velt::g2d {

CGraphToolDlg::CGraphToolDlg(UINT templateId, CGLView* view) : CDialog(templateId, nullptr), m_view(view)
{
    SetTemplateModule("Velt2D");
}

CGraphToolDlg::CGraphToolDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent)
{
    SetTemplateModule("Velt2D");
}

void CGraphToolDlg::Update()
{
    if (!GetWidget())
        Create(m_templateId, m_parent);
}

void CGraphToolDlg::Show()
{
    Update();
    if (GetWidget()) {
        ShowWindow(SW_SHOW);
        UpdateWindow();
    }
}

void CGraphToolDlg::OnClose()
{
    if (GetWidget())
        ShowWindow(SW_HIDE);
}

BOOL CGraphToolDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_CLOSE && code == BN_CLICKED) {
        OnClose();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::g2d
