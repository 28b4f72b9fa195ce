#pragma once
// Potential options: a page of the force-field subsystem's potential sheet,
// built and loaded by that sheet.
#include "VeltConditions/MdOptionPage.h"

#pragma GCC visibility push(default)

namespace velt::cond {

class CMdOptionPotentialPg : public CMdOptionPage {
public:
    enum { IDD = 140 };
    enum : UINT {
        IDC_VALUE1 = 1174,
        IDC_SWITCH_A = 1175,
        IDC_VALUE2 = 1176,
        IDC_POT_SWITCH = 1203,
        IDC_VALUE3 = 1202,
        IDC_SWITCH_B = 1200,
        IDC_VALUE4 = 1179,
        IDC_VALUE5 = 1180
    };

    explicit CMdOptionPotentialPg(velt::doc::CZepDoc* doc);
    void LoadFromDocument() override;
    // Loads the page; 1 when switch A is on.
    int Load();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    BOOL OnCommand(UINT id, UINT code) override;

    double m_dValue1 = 0.01;
    int m_bSwitchA = TRUE;
    double m_dValue2 = 40.0;
    int m_bPotSwitch = FALSE;
    int m_nValue3 = 1;
    int m_bSwitchB = TRUE;
    int m_nValue4 = 27;
    double m_dValue5 = 1.0;

protected:
    void ShowDependencies() override;
};

} // namespace velt::cond

#pragma GCC visibility pop
