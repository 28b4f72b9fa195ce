/*
 * Lets the user switch horizontal and vertical grid lines on or off and set their spacings. Run
 * copies the renderer settings into a temporary dialog's members, DoDataExchange moves these to
 * and from the controls, and Run writes them back on OK.
 */
#include "VeltWD/ViewGridDlg.h"

#include "VeltGC/RendererObj.h"

using namespace velt::gc;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredViewGridDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CViewGridDlg::IDD,
     "Grid Lines",
     false,
     {{{CViewGridDlg::IDC_HGRID, Ctl::Check, "Horizontal lines, every"},
       {CViewGridDlg::IDC_HSPACING, Ctl::Edit, "", 0, {}, 80}},
      {{CViewGridDlg::IDC_VGRID, Ctl::Check, "Vertical lines, every"},
       {CViewGridDlg::IDC_VSPACING, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CViewGridDlg::CViewGridDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

// One list serves both ways: dx decides whether the members fill the controls or are read from
// them.
void CViewGridDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_HGRID, m_hGrid);
    DDX_Check(dx, IDC_VGRID, m_vGrid);
    DDX_Text(dx, IDC_HSPACING, m_hSpacing);
    DDX_Text(dx, IDC_VSPACING, m_vSpacing);
}

BOOL CViewGridDlg::Run(RendererObj& settings, CWnd* parent)
{
    CViewGridDlg dlg(parent);
    dlg.m_hGrid = settings.IsHGridLinesEnabled();
    dlg.m_vGrid = settings.IsVGridLinesEnabled();
    dlg.m_hSpacing = settings.GetHGrid();
    dlg.m_vSpacing = settings.GetVGrid();
    // Cancel leaves settings untouched, since the edits went into the dialog's own members.
    if (dlg.DoModal() != IDOK)
        return FALSE;
    settings.EnableHGridLines(dlg.m_hGrid);
    settings.EnableVGridLines(dlg.m_vGrid);
    settings.SetHGrid(dlg.m_hSpacing);
    settings.SetVGrid(dlg.m_vSpacing);
    return TRUE;
}

} // namespace velt::wd
