#pragma once
// Charge and mass of one atom, shown with its name.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CPropertyChargeDlg : public CDialog {
public:
    enum { IDD = 603 };
    enum : UINT { IDC_CHARGE = 1005, IDC_MASS = 1006, IDC_NAME = 1145 };

    explicit CPropertyChargeDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;

    double m_charge = 0;
    double m_mass = 0;
    CString m_strName;
};

} // namespace velt::wd

#pragma GCC visibility pop
