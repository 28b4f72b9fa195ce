#include "atomscope/CEditBoundaryDlg.h"

#include "atomscope/CAtomscopeView.h"

using platform::ui::Ctl;

namespace velt::atomscope {

namespace {

const bool registeredBoundary = platform::ui::RegisterDialogTemplate(
    "AtomscopeUi",
    {CEditBoundaryDlg::IDD,
     "Periodic Boundary",
     false,
     {{{0, Ctl::Static, "Fold molecules back into the cell along:"}},
      {{CEditBoundaryDlg::IDC_FOLD_A, Ctl::Check, "a"}},
      {{CEditBoundaryDlg::IDC_FOLD_B, Ctl::Check, "b"}},
      {{CEditBoundaryDlg::IDC_FOLD_C, Ctl::Check, "c"}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CEditBoundaryDlg::CEditBoundaryDlg(CAtomscopeView* view) : CDialog(IDD, view), m_view(view)
{
}

void CEditBoundaryDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, IDC_FOLD_A, m_foldA);
    DDX_Check(dx, IDC_FOLD_B, m_foldB);
    DDX_Check(dx, IDC_FOLD_C, m_foldC);
}

void CEditBoundaryDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
    if (m_view) {
        m_view->Init();
        m_view->ReloadWithTrajectory(TRUE);
        m_view->Draw();
    }
}

} // namespace velt::atomscope
