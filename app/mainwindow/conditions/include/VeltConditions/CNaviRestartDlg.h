#pragma once
// The name of a continuation input, and whether it takes over the last
// configuration of the run it continues.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::cond {

class CNaviRestartDlg : public CDialog {
public:
    enum { IDD = 249 };
    enum : UINT { IDC_TAKE_OVER = 1185, IDC_NAME = 1004, IDC_SEPARATOR = 1197, IDC_SUBTITLE = 1179, IDC_TITLE = 1272 };

    explicit CNaviRestartDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    CString m_strName;
    int m_bCheck = FALSE;
};

} // namespace velt::cond

#pragma GCC visibility pop
