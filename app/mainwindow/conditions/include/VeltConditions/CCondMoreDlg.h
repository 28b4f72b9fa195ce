#pragma once
// The further condition items the wizard will store (those a template
// brought in), with a way to leave some out.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::cond {

class CNaviCondTopPg;

class CCondMoreDlg : public CDialog {
public:
    enum { IDD = 267 };
    enum : UINT { IDC_LIST = 1083, IDC_REMOVE = 1259, IDC_SELECT_ALL = 1234, IDC_SELECT_NONE = 1044 };

    explicit CCondMoreDlg(CNaviCondTopPg* owner, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;

private:
    CNaviCondTopPg* m_topPage;
};

} // namespace velt::cond

#pragma GCC visibility pop
