#include "CEndSaveMolDlg.h"

#include "platform/Resources.h"

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

const bool registeredEndSaveMolDlg = platform::ui::RegisterDialogTemplate(
    "VeltMainWindow",
    {CEndSaveMolDlg::IDD,
     "Molecule Saved",
     false,
     {{{CEndSaveMolDlg::IDC_TEXT, Ctl::Static, "", 0, {}, 380}},
      {{CEndSaveMolDlg::IDC_INSERT, Ctl::Check, "Insert the molecule into the current system"}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CEndSaveMolDlg::CEndSaveMolDlg(CWnd* parent) : CDialog(IDD, parent)
{
    (void)registeredEndSaveMolDlg;
}

BOOL CEndSaveMolDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString text;
    text.Format(platform::LoadResourceString(2002), m_fileName.GetString(), m_tail.GetString(), m_folder.GetString());
    SetDlgItemText(IDC_TEXT, text);
    return TRUE;
}

void CEndSaveMolDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_INSERT, m_insert);
}

} // namespace velt::mainwin
