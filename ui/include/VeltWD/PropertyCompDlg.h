/*
 * Public fields hold the selection's values, and four status methods give a state for each group,
 * which the IsCntl helpers translate into read-only and alive.
 */
#pragma once
// The general values of the selection as one dialog, with the state rules
// of the general page but without change tracking.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CPropertyCompDlg : public CDialog {
public:
    enum { IDD = 514 };

    explicit CPropertyCompDlg(CWnd* parent = nullptr);

    void InitValue();
    void SetReadOnly(int on) { m_bReadOnly = on; }
    void SetSurface(int on) { m_bSurface = on; }
    int GetCompCount() const { return m_nAtoms + m_nMolecules; }
    int GetCoordStatus() const;
    int GetOrientStatus() const;
    int GetChargeStatus() const;
    int GetMassStatus() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    int m_nAtoms = 0, m_nMolecules = 0;
    int m_bReadOnly = 0, m_bSurface = 0;
    double m_x = 0, m_y = 0, m_z = 0, m_charge = 0, m_mass = 0;
    double m_angle1 = 0, m_angle2 = 0, m_angle3 = 0;
    CString m_strNames;

protected:
    // State 2 locks one group, while m_bReadOnly locks whatever the state: state 0 with the flag
    // set is still read-only.
    int IsCntlReadOnly(int state) const { return m_bReadOnly || state == 2; }
    // Only state 1 is dead; m_bReadOnly plays no part, so a locked group in state 0 or 2 stays
    // alive.
    int IsCntlAlive(int state) const { return state != 1; }
    void EnableCoord();
    void EnableOrient();
    void EnableCharge();
    void EnableMass();
};

} // namespace velt::wd

#pragma GCC visibility pop
