/*
 * Asks for a single stage of a schedule, as an end step and a value. The caller fills the members
 * before DoModal and reads m_nStep and m_dValue back after IDOK. Range and duplicates are checked
 * by CMdCondScheduleDlg, which knows the total steps and the other rows.
 */
#include "VeltConditions/CMdCondSchedulePropDlg.h"
#include "VeltConditions/ConditionSettings.h"

namespace velt::cond {

namespace {

using platform::ui::Ctl;

const bool registeredMdCondSchedulePropDlg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CMdCondSchedulePropDlg::IDD,
     "Stage",
     false,
     {{{CMdCondSchedulePropDlg::IDC_QUANTITY, Ctl::Static, ""}},
      {{0, Ctl::Static, "End step:"}, {CMdCondSchedulePropDlg::IDC_STEP, Ctl::Edit, "", 0, {}, 120}},
      {{0, Ctl::Static, "Value:"},
       {CMdCondSchedulePropDlg::IDC_VALUE, Ctl::Edit, "", 0, {}, 120},
       {CMdCondSchedulePropDlg::IDC_UNIT, Ctl::Static, ""}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

constexpr UINT kTitle = 10007;

} // namespace

CMdCondSchedulePropDlg::CMdCondSchedulePropDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

BOOL CMdCondSchedulePropDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(FormatResource(kTitle, m_strQuantity));
    return TRUE;
}

// Runs in both directions. The unit and the quantity are static texts, so saving brings back what
// was shown, while the step and the value take the user's input.
void CMdCondSchedulePropDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_STEP, m_nStep);
    DDX_Text(dx, IDC_VALUE, m_dValue);
    DDX_Text(dx, IDC_UNIT, m_strUnit);
    DDX_Text(dx, IDC_QUANTITY, m_strQuantity);
}

} // namespace velt::cond
