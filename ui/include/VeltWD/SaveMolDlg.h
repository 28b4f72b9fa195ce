#pragma once
// The file name and the molecule name under which a molecule goes into the
// molecule database.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CSaveMolDlg : public CDialog {
public:
    enum { IDD = 601 };
    enum : UINT { IDC_FILE = 8048, IDC_NAME = 8049 };
    // Molecule names are at most 16 characters.
    static constexpr int kNameChars = 16;

    explicit CSaveMolDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;

    CString m_strFileName;
    CString m_strMolName;
};

} // namespace velt::wd

#pragma GCC visibility pop
