#pragma once
// Shown after a built molecule was saved into the molecule folder: where it
// went, and whether to insert it into the current system.
#include "platform/ui/Dialog.h"

namespace velt::mainwin {

class CEndSaveMolDlg : public CDialog {
public:
    enum { IDD = 256, IDC_TEXT = 1287, IDC_INSERT = 1283 };
    explicit CEndSaveMolDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    CString m_folder;
    CString m_fileName;
    CString m_tail;
    int m_insert = 0;
};

} // namespace velt::mainwin
