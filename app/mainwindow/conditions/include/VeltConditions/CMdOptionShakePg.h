#pragma once
// Constraint options: a page of the force-field subsystem's potential
// sheet, built and loaded by that sheet.
#include "VeltConditions/MdOptionPage.h"

#pragma GCC visibility push(default)

namespace velt::cond {

class CMdOptionShakePg : public CMdOptionPage {
public:
    enum { IDD = 150 };
    enum : UINT {
        IDC_METHOD1 = 1056,
        IDC_METHOD2 = 1057,
        IDC_TOLERANCE1 = 1198,
        IDC_TOLERANCE2 = 1199,
        IDC_ITER1 = 1183,
        IDC_ITER2 = 1184
    };

    explicit CMdOptionShakePg(velt::doc::CZepDoc* doc);
    void LoadFromDocument() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_nMethod = 0;
    double m_dTolerance1 = 1e-10;
    double m_dTolerance2 = 1e-28;
    int m_nIter1 = 100;
    int m_nIter2 = 100;
};

} // namespace velt::cond

#pragma GCC visibility pop
