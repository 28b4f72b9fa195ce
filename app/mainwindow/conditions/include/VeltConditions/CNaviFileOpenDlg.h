#pragma once
// Picks an MD input to open: from the recent-file list or by browsing.
#include "platform/ui/Dialog.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::cond {

class CNaviFileOpenDlg : public CDialog {
public:
    enum { IDD = 242 };
    enum : UINT { IDC_LIST = 1279, IDC_PATH = 1186, IDC_BROWSE = 1140 };
    static constexpr UINT kFilter = 150;

    explicit CNaviFileOpenDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override;
    void OnBrowse();

    // The application's recent-file list, most recent first; the caller
    // fills it before showing the dialog.
    std::vector<CString> m_recentFiles;
    CString m_strPath;

private:
    std::vector<CString> m_listed; // the paths of the list's rows
};

} // namespace velt::cond

#pragma GCC visibility pop
