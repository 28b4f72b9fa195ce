#include "VeltConditions/CSelectStepDlg.h"
#include "VeltConditions/CNaviRestartDlg.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltWD/ChkEdit.h"

#include <algorithm>

using namespace velt::wd;
using namespace velt::doc;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

const bool registeredSelectStepDlg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CSelectStepDlg::IDD,
     "Select Step",
     false,
     {{{0, Ctl::Static, "Time [ps]:"}, {CSelectStepDlg::IDC_VALUE, Ctl::Static, "", 0, {}, 160}},
      {{0, Ctl::Static, "Step:"}, {CSelectStepDlg::IDC_STEP, Ctl::Edit, "", 0, {}, 80}},
      {{CSelectStepDlg::IDC_SLIDER, Ctl::Slider, "", 0, {}, 300}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CSelectStepDlg::CSelectStepDlg(int stepCount, float firstValue, float lastValue, CWnd* parent)
    : CDialog(IDD, parent), m_nStep(stepCount), m_nCount(stepCount), m_fFirst(firstValue), m_fLast(lastValue)
{
}

float CSelectStepDlg::ValueOfStep(int p) const
{
    // A single step has a single value: no interpolation.
    if (m_nCount <= 1)
        return m_fLast;
    const double first = m_fFirst, last = m_fLast;
    return static_cast<float>(first + (last - first) * (p - 1) / (m_nCount - 1));
}

void CSelectStepDlg::ShowStep(int p)
{
    CString value;
    value.Format("%8.6e", static_cast<double>(ValueOfStep(p)));
    SetDlgItemText(IDC_VALUE, value);
}

BOOL CSelectStepDlg::OnInitDialog()
{
    m_nStep = m_nCount;
    CDialog::OnInitDialog();
    if (auto* slider = GetDlgItemAs<CSliderCtrl>(IDC_SLIDER)) {
        slider->SetRange(1, std::max(m_nCount, 1));
        slider->SetPos(m_nCount);
        // A typed step moves the slider, and the time follows, as a drag.
        slider->SetBuddy(GetDlgItemAs<CEdit>(IDC_STEP));
    }
    // Setting the range may have moved the slider on its way: show N.
    SetDlgItemInt(IDC_STEP, m_nCount);
    ShowStep(m_nCount);
    return TRUE;
}

void CSelectStepDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_STEP, m_nStep);
}

BOOL CSelectStepDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_SLIDER) {
        if (auto* slider = GetDlgItemAs<CSliderCtrl>(IDC_SLIDER)) {
            const int p = slider->GetPos();
            SetDlgItemInt(IDC_STEP, p);
            ShowStep(p);
        }
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CSelectStepDlg::OnOK()
{
    // Steps exist from 1 to the count only.
    const CChkEdit step(GetDlgItemAs<CEdit>(IDC_STEP));
    if (!UpdateData(TRUE) || !(step >= 1) || !(step <= m_nCount))
        return;
    EndDialog(IDOK);
}

void InstallConditionHooks()
{
    CZepDoc::Ui().chooseSimStep = [](int count, float first, float last) {
        CSelectStepDlg dlg(count, first, last);
        return dlg.DoModal() == IDOK ? dlg.m_nStep : 0;
    };
    CZepDoc::Ui().restartDialog = [](CString& name, BOOL& takeOver) {
        CNaviRestartDlg dlg;
        dlg.m_strName = name;
        dlg.m_bCheck = takeOver;
        if (dlg.DoModal() != IDOK)
            return false;
        name = dlg.m_strName;
        takeOver = dlg.m_bCheck;
        return true;
    };
}

} // namespace velt::cond
