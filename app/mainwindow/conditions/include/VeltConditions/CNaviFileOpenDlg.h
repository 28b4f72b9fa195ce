#pragma once
// Picks an MD input to open: from the recent-file list, the shipped
// examples or by browsing.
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
    // The shipped example inputs, listed after the recent ones so that a new
    // user finds them; the constructor fills it from the program folder.
    std::vector<CString> m_examples;
    CString m_strPath;

    // The inputs (*.zep) in the folders of folder, sorted by path.
    static std::vector<CString> FindExamples(const CString& folder);
    // The program folder's Examples folder.
    static CString ExamplesFolder();
    // Where Browse starts: the folder of the most recent input, else the
    // examples folder.
    CString BrowseFolder() const;

private:
    std::vector<CString> m_listed; // the paths of the list's rows
};

} // namespace velt::cond

#pragma GCC visibility pop
