/*
 * Sets how many image cells the view shows on each side along a, b and c. The lists are filled
 * from the view's present counts, and OK writes the choices back and redraws once.
 */
#include "VeltWD/EditImageCellDlg.h"
#include "VeltWD/SystemView.h"
#include "platform/NumericLocale.h"

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredEditImageCellDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CEditImageCellDlg::IDD,
     "Image Cells",
     false,
     {{{0, Ctl::Static, "Images on each side along a:"},
       {CEditImageCellDlg::kListIds[0], Ctl::DropList, "", 0, {}, 70}},
      {{0, Ctl::Static, "along b:"}, {CEditImageCellDlg::kListIds[1], Ctl::DropList}},
      {{0, Ctl::Static, "along c:"}, {CEditImageCellDlg::kListIds[2], Ctl::DropList}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CEditImageCellDlg::CEditImageCellDlg(SystemView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
}

BOOL CEditImageCellDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int axis = 0; axis < 3; ++axis) {
        auto* list = GetDlgItemAs<CComboBox>(kListIds[axis]);
        list->ResetContent();
        // Entries run from 0 upwards, so the index of an entry is also its count and no text has
        // to be parsed.
        for (int n = 0; n <= kMaxImages; ++n)
            list->AddString(platform::FormatC("%d", n).c_str());
        int count = m_view ? m_view->GetImageCount(axis) : 0;
        // A count beyond the list selects nothing. OnOK then skips that axis, so the view keeps
        // its larger count.
        list->SetCurSel(count >= 0 && count <= kMaxImages ? count : -1);
    }
    return TRUE;
}

void CEditImageCellDlg::OnOK()
{
    if (m_view) {
        for (int axis = 0; axis < 3; ++axis)
            if (int n = GetDlgItemAs<CComboBox>(kListIds[axis])->GetCurSel(); n != CB_ERR)
                m_view->SetImageCount(axis, n);
        m_view->Redraw();
    }
    EndDialog(IDOK);
}

} // namespace velt::wd
