/*
 * Shows a modeless legend of the atom colours, whose layout is registered as a dialog template at
 * start-up. Show creates the window if there is none and Hide merely hides it, so a later Show can
 * reuse it. m_shown records which of the two ran last.
 */
#include "VeltWD/ViewAttrDlg.h"

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredViewAttrDlg =
    platform::ui::RegisterDialogTemplate("VeltWD",
                                         {CViewAttrDlg::IDD,
                                          "Atom Attributes",
                                          false,
                                          {{{0, Ctl::Static, "Green: free atom"}},
                                           {{0, Ctl::Static, "Yellow: fixed atom"}},
                                           {{0, Ctl::Static, "Cyan: displaced atom (blue: no displacement given)"}},
                                           {{0, Ctl::Static, "Magenta: atom under a force"}},
                                           {{0, Ctl::Stretch}, {IDCANCEL, Ctl::Button, "Close"}}}});

} // namespace

CViewAttrDlg::CViewAttrDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CViewAttrDlg::Show()
{
    if (!GetWidget())
        Create(IDD, nullptr);
    // Tested again because Create may have failed.
    if (GetWidget()) {
        ShowWindow(SW_SHOW);
        RedrawWindow();
    }
    m_shown = 1;
}

void CViewAttrDlg::Hide()
{
    if (GetWidget())
        ShowWindow(SW_HIDE);
    m_shown = 0;
}

} // namespace velt::wd
