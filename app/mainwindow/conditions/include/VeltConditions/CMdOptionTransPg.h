#pragma once
// The Trans page of the MD option sheet: one switch and three values; a
// continuation keeps them from its chain.
#include "VeltConditions/MdOptionPage.h"

#pragma GCC visibility push(default)

namespace velt::cond {

class CMdOptionTransPg : public CMdOptionPage {
public:
    enum { IDD = 275 };
    enum : UINT { IDC_SWITCH = 1339, IDC_VALUE1 = 1059, IDC_VALUE2 = 1060, IDC_VALUE3 = 1061 };

    explicit CMdOptionTransPg(velt::doc::CZepDoc* doc);
    void LoadFromDocument() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnApply() override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_bSwitch = FALSE;
    double m_values[3] = {};
    int m_nContinuation = 0;

protected:
    void ShowDependencies() override;

private:
    void ApplySwitch();
};

} // namespace velt::cond

#pragma GCC visibility pop
