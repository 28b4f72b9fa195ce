#include "Velt2D/MiniGraduateDlg.h"

#include "platform/ui/DialogTemplate.h"

namespace velt::g2d {

namespace {

using platform::ui::Ctl;
using D = CMiniGraduateDlg;

const bool registered = platform::ui::RegisterDialogTemplate(
    {D::IDD,
     "Axis Range",
     false,
     {{{0,
        Ctl::Group,
        "Range",
        0,
        {{{D::IDC_RANGE_AUTO, Ctl::Radio, "Automatic", WS_GROUP}, {D::IDC_RANGE_MANUAL, Ctl::Radio, "Manual"}},
         {{0, Ctl::Static, "Maximum"}, {D::IDC_MAX, Ctl::Edit, "", 0, {}, 140}},
         {{0, Ctl::Static, "Minimum"}, {D::IDC_MIN, Ctl::Edit}}}}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CMiniGraduateDlg::CMiniGraduateDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CMiniGraduateDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, IDC_RANGE_AUTO, m_rangeMode);
    DDX_Text(dx, IDC_MAX, m_max);
    DDX_Text(dx, IDC_MIN, m_min);
}

BOOL CMiniGraduateDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    EnableMinMax(m_rangeMode == 1);
    return TRUE;
}

BOOL CMiniGraduateDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_RANGE_AUTO) {
        OnRauto();
        return TRUE;
    }
    if (id == IDC_RANGE_MANUAL) {
        OnRmanual();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CMiniGraduateDlg::OnRauto()
{
    EnableMinMax(0);
}

void CMiniGraduateDlg::OnRmanual()
{
    EnableMinMax(1);
}

void CMiniGraduateDlg::EnableMinMax(int enable)
{
    if (CWnd* max = GetDlgItem(IDC_MAX))
        max->EnableWindow(enable);
    if (CWnd* min = GetDlgItem(IDC_MIN))
        min->EnableWindow(enable);
}

} // namespace velt::g2d
