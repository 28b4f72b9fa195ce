/*
 * Edits the charge and mass of one atom shown by name; the caller fills the members beforehand and
 * reads them back after OK.
 */
#include "VeltWD/PropertyChargeDlg.h"

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredPropertyChargeDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CPropertyChargeDlg::IDD,
     "Atom Charge",
     false,
     {{{0, Ctl::Static, "Atom:"}, {CPropertyChargeDlg::IDC_NAME, Ctl::Static, "", SS_SUNKEN, {}, 120}},
      {{0, Ctl::Static, "Charge (e):"}, {CPropertyChargeDlg::IDC_CHARGE, Ctl::Edit}},
      {{0, Ctl::Static, "Mass (g/mol):"}, {CPropertyChargeDlg::IDC_MASS, Ctl::Edit}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CPropertyChargeDlg::CPropertyChargeDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CPropertyChargeDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_CHARGE, m_charge);
    DDX_Text(dx, IDC_MASS, m_mass);
    // The name sits in a static control the user cannot type in, so saving reads back the text
    // that was shown.
    DDX_Text(dx, IDC_NAME, m_strName);
}

} // namespace velt::wd
