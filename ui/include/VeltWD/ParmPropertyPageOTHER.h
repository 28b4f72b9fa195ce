/*
 * Carries two numbers between the settings and the page's controls, loaded through GetValues when
 * the base class initialises the dialog.
 */
#pragma once
// Sphere slices and the atom radius scale.
#include "VeltWD/ParmPropertyPage.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CParmPropertyPageOTHER : public CParmPropertyPage {
public:
    enum { IDD = 804 };
    enum : UINT { IDC_SLICES = 1021, IDC_SCALE = 8051 };

    CParmPropertyPageOTHER() : CParmPropertyPage(IDD) { }

    void GetValues() override;
    void SetValues() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    // 1.0 is the neutral scale: multiplying by it changes nothing.
    double m_dRadiusScale = 1.0;
    int m_nSlices = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
