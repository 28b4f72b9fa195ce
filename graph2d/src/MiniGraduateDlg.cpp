#include "Velt2D/MiniGraduateDlg.h"

#include "AxisRange.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::g2d {

namespace {

using platform::ui::Ctl;

const bool registeredMiniGraduateDlg = platform::ui::RegisterDialogTemplate(
    "Velt2D",
    {CMiniGraduateDlg::IDD,
     "Axis Range",
     false,
     {{axis_range::Group()}, {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CMiniGraduateDlg::CMiniGraduateDlg(CWnd* parent) : CDialog(IDD, parent)
{
    SetTemplateModule("Velt2D");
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
    axis_range::Enable(*this, enable);
}

} // namespace velt::g2d
