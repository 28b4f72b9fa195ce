#include "VeltWD/SaveMolDlg.h"
#include "platform/ui/DataValidation.h"

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredSaveMolDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CSaveMolDlg::IDD,
     "Save Molecule",
     false,
     {{{0, Ctl::Static, "File name:"}, {CSaveMolDlg::IDC_FILE, Ctl::Edit, "", 0, {}, 200}},
      {{0, Ctl::Static, "Molecule name:"}, {CSaveMolDlg::IDC_NAME, Ctl::Edit}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CSaveMolDlg::CSaveMolDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CSaveMolDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_FILE, m_strFileName);
    DDX_Text(dx, IDC_NAME, m_strMolName);
    DDV_MaxChars(dx, IDC_NAME, m_strMolName, kNameChars);
}

} // namespace velt::wd
