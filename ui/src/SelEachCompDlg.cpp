#include "VeltWD/SelEachCompDlg.h"
#include "VeltWD/SystemView.h"
#include "VeltDB/DbMolCrystal.h"

using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredSelEachCompDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CSelEachCompDlg::IDD,
     "Select Each Kind",
     false,
     {{{0, Ctl::Static, "Molecule kinds:"}},
      {{CSelEachCompDlg::IDC_KINDS, Ctl::List, "", 0, {}, 200, 120}},
      {{CSelEachCompDlg::IDC_FLAG, Ctl::Check, "Only among the selected"}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CSelEachCompDlg::CSelEachCompDlg(SystemView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
}

BOOL CSelEachCompDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = GetDlgItemAs<CListBox>(IDC_KINDS);
    list->ResetContent();
    if (DbMolCrystal* system = m_view ? m_view->GetSystem() : nullptr)
        for (int i = 0; i < system->GetTypeCount(); ++i)
            list->AddString(*system->GetTypeAt(i));
    return TRUE;
}

void CSelEachCompDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    if (dx->m_bSaveAndValidate) {
        auto* list = GetDlgItemAs<CListBox>(IDC_KINDS);
        m_strKind.Empty();
        if (int i = list->GetCurSel(); i != LB_ERR)
            list->GetText(i, m_strKind);
    }
    DDX_Check(dx, IDC_FLAG, m_bFlag);
}

BOOL CSelEachCompDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_KINDS && code == LBN_DBLCLK) {
        OnOK();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::wd
