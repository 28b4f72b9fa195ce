#include "VeltConditions/CNaviRestartDlg.h"

namespace velt::cond {

namespace {

using platform::ui::Ctl;

const bool registeredNaviRestartDlg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CNaviRestartDlg::IDD,
     "Continue the Run",
     false,
     {{{CNaviRestartDlg::IDC_TITLE, Ctl::Label, "Continue the run", 0, {}, 360, 28}},
      {{CNaviRestartDlg::IDC_SUBTITLE, Ctl::Label, "Name of the new MD input that continues the run:", 0, {}, 360}},
      {{CNaviRestartDlg::IDC_SEPARATOR, Ctl::Separator, ""}},
      {{0, Ctl::Static, "Name:"}, {CNaviRestartDlg::IDC_NAME, Ctl::Edit, "", 0, {}, 240}},
      {{CNaviRestartDlg::IDC_TAKE_OVER, Ctl::Check, "Take over the last configuration (start afresh from it)"}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CNaviRestartDlg::CNaviRestartDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

BOOL CNaviRestartDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* title = GetDlgItemAs<CLabel>(IDC_TITLE))
        title->SetTextColor(0x000000).SetBkColor(0xFFFFFF).SetFontBold(TRUE);
    if (auto* sub = GetDlgItemAs<CLabel>(IDC_SUBTITLE))
        sub->SetTextColor(0x000000).SetBkColor(0xFFFFFF);
    return TRUE;
}

void CNaviRestartDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_NAME, m_strName);
    DDX_Check(dx, IDC_TAKE_OVER, m_bCheck);
}

} // namespace velt::cond
