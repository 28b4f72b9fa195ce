#pragma once
// The general page of the editing view's component property sheet:
// position, orientation, charge, mass and names of the selection. The page
// tells, per group, whether the user changed it; the view applies only
// groups whose state is 0.
#include "platform/ui/PropertySheet.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CPropertyCompGenPg : public CPropertyPage {
public:
    enum { IDD = 610 };
    // The changed flags, one per edit.
    enum { CH_X, CH_Y, CH_Z, CH_CHARGE, CH_MASS, CH_ANGLE1, CH_ANGLE2, CH_ANGLE3, CH_COUNT };

    CPropertyCompGenPg();

    void InitValue();
    int GetCompCount() const { return m_nAtoms + m_nMolecules; }
    int GetCoordStatus() const;
    int GetOrientStatus() const;
    int GetChargeStatus() const;
    int GetMassStatus() const;

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_nAtoms = 0, m_nMolecules = 0;
    int m_bReadOnly = 0;
    double m_x = 0, m_y = 0, m_z = 0, m_charge = 0, m_mass = 0;
    double m_angle1 = 0, m_angle2 = 0, m_angle3 = 0;
    CString m_strNames;
    int m_changed[CH_COUNT] = {};

private:
    void EnableGroups();
};

} // namespace velt::wd

#pragma GCC visibility pop
