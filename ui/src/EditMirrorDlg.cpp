/*
 * Asks for the axes to mirror along and applies the mirroring to the view. Run shows the dialog,
 * opens an undo group before the change and redraws last; cancelling leaves the view untouched.
 */
#include "VeltWD/EditMirrorDlg.h"
#include "VeltWD/SystemView.h"

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredEditMirrorDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CEditMirrorDlg::IDD,
     "Mirror",
     false,
     {{{0, Ctl::Static, "Mirror through the middle of the cell along:"}},
      {{CEditMirrorDlg::IDC_X, Ctl::Check, "x"},
       {CEditMirrorDlg::IDC_Y, Ctl::Check, "y"},
       {CEditMirrorDlg::IDC_Z, Ctl::Check, "z"}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CEditMirrorDlg::CEditMirrorDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CEditMirrorDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_X, m_x);
    DDX_Check(dx, IDC_Y, m_y);
    DDX_Check(dx, IDC_Z, m_z);
}

int CEditMirrorDlg::Run(SystemView& view)
{
    CEditMirrorDlg dlg;
    if (dlg.DoModal() != IDOK)
        return 0;
    view.BeginUndoGroup();
    // The axes go over in one call within one undo group, so a mirror along x and z is a single
    // step to the user.
    view.Mirror(dlg.m_x, dlg.m_y, dlg.m_z);
    view.Redraw();
    return 1;
}

} // namespace velt::wd
