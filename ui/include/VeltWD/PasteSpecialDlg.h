#pragma once
// Which structure on the clipboard to paste, and whether a pasted molecule
// or atom replaces the selection.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CPasteSpecialDlg : public CDialog {
public:
    enum { IDD = 605 };
    enum : UINT { IDC_KINDS = 8052, IDC_REPLACE = 8028 };
    enum { KIND_NONE = -1, KIND_ATOM = 0, KIND_MOLECULE = 1, KIND_MOLCRYSTAL = 2 };

    explicit CPasteSpecialDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_nKind = KIND_NONE;
    int m_bReplace = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
