#pragma once
// The three Euler angles of one molecule, typed by the user (degrees, any
// value). The caller writes the fields before DoModal and reads them after
// IDOK; the angles follow DbMolecule::SetEulerAngle.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::builddlg {

class CChangeAnglesDlg : public CDialog {
public:
    enum { IDD = 289 };
    enum : UINT { IDC_PHI = 1001, IDC_THETA = 1271, IDC_PSI = 1019 };

    explicit CChangeAnglesDlg(CWnd* parent = nullptr);
    // The fields with six decimals, whatever precision they hold.
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    double m_phi = 0.0;
    double m_theta = 0.0;
    double m_psi = 0.0;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
