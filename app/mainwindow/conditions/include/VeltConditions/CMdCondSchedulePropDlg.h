#pragma once
// One stage of a condition schedule: its end step and the value it reaches.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::cond {

class CMdCondSchedulePropDlg : public CDialog {
public:
    enum { IDD = 282 };
    enum : UINT { IDC_STEP = 1036, IDC_VALUE = 1034, IDC_UNIT = 1135, IDC_QUANTITY = 1222 };

    explicit CMdCondSchedulePropDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    int m_nStep = 1;
    double m_dValue = 0.0;
    CString m_strUnit;
    CString m_strQuantity;
};

} // namespace velt::cond

#pragma GCC visibility pop
