#pragma once
// The six lattice constants of the editing view's cell, with the system's
// composition; and the lattice-constant check the suite's cell dialogs share.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class SystemView;

class CPropertyCellDlg : public CDialog {
public:
    enum { IDD = 515 };
    enum : UINT {
        IDC_A = 1000,
        IDC_B = 1001,
        IDC_C = 1002,
        IDC_ALPHA = 1003,
        IDC_BETA = 1004,
        IDC_GAMMA = 1005,
        IDC_COMPOSITION = 8027
    };

    explicit CPropertyCellDlg(SystemView* view, CWnd* parent = nullptr);

    void InitValue();
    void SetReadOnly(int on) { m_bReadOnly = on; }

    // 1 when the six edits hold a cell: lengths above 0, angles strictly
    // between 0 and 180, each angle below the sum of the other two and the
    // three below 360 together. Otherwise a message, the offending edit
    // focused, and 0.
    static int CheckLatticeConstants(CEdit* a, CEdit* b, CEdit* c, CEdit* alpha, CEdit* beta, CEdit* gamma, double& va,
                                     double& vb, double& vc, double& valpha, double& vbeta, double& vgamma);
    static int CheckLatticeConstants(CEdit* a, CEdit* b, CEdit* c, CEdit* alpha, CEdit* beta, CEdit* gamma);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

    int m_bReadOnly = 0;
    double m_a = 0, m_b = 0, m_c = 0, m_alpha = 0, m_beta = 0, m_gamma = 0;

private:
    void FillComposition();
    SystemView* m_view;
    // What each edit showed, and the value behind it in full: an edit left
    // as it showed keeps that value (OK on the cell as it was changes
    // nothing, however few digits the edit shows).
    CString m_shown[6];
    double m_exact[6] = {};
};

} // namespace velt::wd

#pragma GCC visibility pop
