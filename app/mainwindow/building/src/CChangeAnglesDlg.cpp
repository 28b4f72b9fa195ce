#include "VeltBuildingDialogs/CChangeAnglesDlg.h"

#include "platform/NumericLocale.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

const bool registeredAngles = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CChangeAnglesDlg::IDD,
     "Euler Angles",
     false,
     {{{0, Ctl::Static, "phi (degrees):"}, {CChangeAnglesDlg::IDC_PHI, Ctl::Edit, "", 0, {}, 120}},
      {{0, Ctl::Static, "theta (degrees):"}, {CChangeAnglesDlg::IDC_THETA, Ctl::Edit, "", 0, {}, 120}},
      {{0, Ctl::Static, "psi (degrees):"}, {CChangeAnglesDlg::IDC_PSI, Ctl::Edit, "", 0, {}, 120}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CChangeAnglesDlg::CChangeAnglesDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

BOOL CChangeAnglesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const std::pair<UINT, double> fields[] = {{IDC_PHI, m_phi}, {IDC_THETA, m_theta}, {IDC_PSI, m_psi}};
    for (const auto& [id, value] : fields)
        SetDlgItemText(id, platform::FormatC("%f", value).c_str());
    return TRUE;
}

void CChangeAnglesDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_PHI, m_phi);
    DDX_Text(dx, IDC_THETA, m_theta);
    DDX_Text(dx, IDC_PSI, m_psi);
}

} // namespace velt::builddlg
