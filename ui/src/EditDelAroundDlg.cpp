/*
 * Asks for a radius and deletes what lies within it around the view's spot. Run shows the dialog,
 * opens an undo group before the deletion and redraws last.
 */
#include "VeltWD/EditDelAroundDlg.h"
#include "VeltWD/SystemView.h"

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredEditDelAroundDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CEditDelAroundDlg::IDD,
     "Delete Around",
     false,
     {{{0, Ctl::Static, "Delete everything within (Å):"}, {CEditDelAroundDlg::IDC_RADIUS, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CEditDelAroundDlg::CEditDelAroundDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CEditDelAroundDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_RADIUS, m_radius);
}

int CEditDelAroundDlg::Run(SystemView& view)
{
    CEditDelAroundDlg dlg;
    // The negated comparison refuses 0, negative radii and also NaN, which a test for <= 0 would
    // let through.
    if (dlg.DoModal() != IDOK || !(dlg.m_radius > 0.0))
        return 0;
    view.BeginUndoGroup();
    view.DeleteAroundSpot(dlg.m_radius);
    view.Redraw();
    return 1;
}

} // namespace velt::wd
