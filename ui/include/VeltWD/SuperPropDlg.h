#pragma once
// A page of the wizard and one-page frames: title, step label and
// description, and UpdateDataEx to move and check its values.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CSuperPropDlg : public CDialog {
public:
    CSuperPropDlg(UINT templateId, CWnd* parent = nullptr);
    // 0 refuses leaving the page (the page has shown why).
    virtual int UpdateDataEx(int save);
    BOOL OnInitDialog() override;
    void OnOK() override { }
    void OnCancel() override { }

    void SetPage(int n, UINT titleId, UINT labelId, UINT descId);
    void SetPage(int n, UINT titleId, UINT descId);
    void SetPage(int n, CString title, CString label, CString desc);

    CString m_strTitle;
    CString m_strLabel;
    CString m_strDesc;
};

} // namespace velt::wd

#pragma GCC visibility pop
