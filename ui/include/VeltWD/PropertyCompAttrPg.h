#pragma once
// The attribute page of the component property sheet: the atom attribute
// (0 to 3) with its displacement (2) or force (3).
#include "platform/ui/PropertySheet.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CPropertyCompAttrPg : public CPropertyPage {
public:
    enum { IDD = 611 };
    enum : UINT { IDC_ATTR0 = 8032, IDC_ATTR1 = 8033, IDC_ATTR2 = 8034, IDC_ATTR3 = 8035 };

    CPropertyCompAttrPg();

    void InitValue();
    // 1 while the page is not enabled; else 0 once the user changed
    // something, 2 before.
    int GetAttrStatus() const { return !m_bEnabled ? 1 : m_bChanged ? 0 : 2; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_nAtoms = 0, m_nMolecules = 0;
    int m_bEnabled = 0;
    int m_bSurface = 0;
    int m_nAttr = 0;
    double m_dx = 0, m_dy = 0, m_dz = 0;
    double m_fx = 0, m_fy = 0, m_fz = 0;
    int m_bChanged = 0;

private:
    void EnableDisplacement(bool on);
    void EnableForce(bool on);
    void ShowAttr(int attr);
};

} // namespace velt::wd

#pragma GCC visibility pop
