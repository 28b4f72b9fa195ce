#pragma once
// The tool options: the private folder and the recent-file list, the run
// switches and the potential-table switch, and the registration of the
// suite's programs.
#include "platform/CString.h"
#include "platform/ui/PropertySheet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velt::mainwin {

class CZepApp;
class CZepView;

// A private folder text: 1 accepted (an absolute path), 0 refused without a
// message (empty), -1 refused with message 500.
int CheckPrivateFolderText(const CString& text);

// Each program of the suite that serves others, run with "/RegServer" from
// the program folder and waited for, in this order.
std::vector<std::string> RegisteredPrograms(const CString& programFolder);
void RegisterPrograms(const CString& programFolder);

class CToolOptionFilePg : public CPropertyPage {
public:
    enum { IDD = 264, IDC_FOLDER = 1176, IDC_COUNT = 1136, IDC_SPIN = 1137, IDC_BROWSE = 1140, IDC_CLEAR = 1085 };
    explicit CToolOptionFilePg(CZepApp& app);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* dx) override;

    CString m_folder;
    int m_count = 4;
    BOOL m_folderChanged = FALSE;
    BOOL m_countChanged = FALSE;

private:
    CZepApp& m_app;
    bool m_loading = false;
};

class CToolOptionSimPg : public CPropertyPage {
public:
    enum { IDD = 271, IDC_RULES = 1043, IDC_SIM_SIZE = 1222, IDC_REMOTE = 1224, IDC_POT3 = 1236 };
    CToolOptionSimPg(CZepApp& app, CZepView* view);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* dx) override;

    BOOL m_simSize = FALSE;
    BOOL m_pot3 = FALSE;
    BOOL m_pot3AtOpen = FALSE;

private:
    CZepApp& m_app;
    CZepView* m_view;
};

// The sibling package's folder, and the view's colours exported into its
// settings file.
class CToolOptionVescaPg : public CPropertyPage {
public:
    enum { IDD = 280, IDC_FOLDER = 1176, IDC_BROWSE = 1140, IDC_EXPORT = 1262 };
    explicit CToolOptionVescaPg(CZepView* view);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    BOOL OnApply() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Writes the view's foreground and background into the package's
    // settings file; a message names what is missing.
    void ExportColors();

    CString m_folder;
    BOOL m_folderChanged = FALSE;

private:
    CZepView* m_view;
    bool m_loading = false;
};

// The folder picker of the Browse buttons, starting at the edit's text;
// the chosen folder replaces it.
void BrowseIntoEdit(CWnd& page, UINT editId);

class CToolOptionOtherPg : public CPropertyPage {
public:
    enum { IDD = 265, IDC_REGISTER = 1006 };
    CToolOptionOtherPg();
    BOOL OnCommand(UINT id, UINT code) override;
};

class CToolOptionDlg : public CPropertySheet {
public:
    static constexpr UINT kCaption = 5361;
    enum : UINT { ID_HELP = 57670 };
    CToolOptionDlg(CZepApp& app, CZepView* view, CWnd* parent = nullptr, UINT firstPage = 0);
    ~CToolOptionDlg() override;
    // Adds the Help button, which opens the help of the page shown.
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;

    CToolOptionFilePg& GetFilePage() const { return *m_file; }
    CToolOptionSimPg& GetSimPage() const { return *m_sim; }
    CToolOptionOtherPg& GetOtherPage() const { return *m_other; }
    // Null when the sibling package was not found at start.
    CToolOptionVescaPg* GetVescaPage() const { return m_vesca.get(); }

private:
    std::unique_ptr<CToolOptionFilePg> m_file;
    std::unique_ptr<CToolOptionSimPg> m_sim;
    std::unique_ptr<CToolOptionVescaPg> m_vesca;
    std::unique_ptr<CToolOptionOtherPg> m_other;
};

} // namespace velt::mainwin
