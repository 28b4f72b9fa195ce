#include "atomscope/ColourScaleDlg.h"

#include <algorithm>
#include <cstdlib>

namespace velt::atomscope {

void ColourScaleDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Radio(dx, FirstModeId(), m_mode);
    DDX_Radio(dx, IDC_STEP_RANGE, m_rangeMode);
    DDX_Text(dx, IDC_DIVISIONS, m_divisions);
    // The limits are read by ReadRange, which takes any text.
    if (!dx->m_bSaveAndValidate) {
        DDX_Text(dx, IDC_UPPER, m_upper);
        DDX_Text(dx, IDC_LOWER, m_lower);
    }
}

BOOL ColourScaleDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_STEP_RANGE || id == IDC_USER_RANGE) {
        for (UINT e : {IDC_UPPER, IDC_LOWER})
            if (CWnd* w = GetDlgItem(e))
                w->EnableWindow(id == IDC_USER_RANGE);
        return TRUE;
    }
    if (id == kCloseId) {
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    const std::vector<UINT> modes = RadioGroup(FirstModeId());
    if (std::find(modes.begin(), modes.end(), id) != modes.end()) {
        EnableValueControls(UsesScale(id));
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void ColourScaleDlg::EnableValueControls(BOOL on)
{
    for (UINT id : {IDC_STEP_RANGE, IDC_USER_RANGE, IDC_DIVISIONS})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    if (CWnd* w = ExtraValueControl() ? GetDlgItem(ExtraValueControl()) : nullptr)
        w->EnableWindow(on);
    const bool typed = IsDlgButtonChecked(IDC_USER_RANGE) != 0;
    for (UINT id : {IDC_UPPER, IDC_LOWER})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on && typed);
}

void ColourScaleDlg::ReadRange()
{
    if (GetWidget()) {
        m_upper = static_cast<float>(std::atof(GetDlgItemText(IDC_UPPER).GetString()));
        m_lower = static_cast<float>(std::atof(GetDlgItemText(IDC_LOWER).GetString()));
    }
    m_divisions = std::clamp(m_divisions, 1, 40);
}

} // namespace velt::atomscope
