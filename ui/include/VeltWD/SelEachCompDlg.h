#pragma once
// Picks one molecule kind of the view's system, with one option flag whose
// meaning the caller gives.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class SystemView;

class CSelEachCompDlg : public CDialog {
public:
    enum { IDD = 602 };
    enum : UINT { IDC_KINDS = 8052, IDC_FLAG = 8068 };

    explicit CSelEachCompDlg(SystemView* view, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    CString m_strKind;
    int m_bFlag = 0;

private:
    SystemView* m_view;
};

} // namespace velt::wd

#pragma GCC visibility pop
