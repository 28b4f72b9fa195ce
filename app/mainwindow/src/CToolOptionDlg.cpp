#include "CToolOptionDlg.h"
#include "AppSettings.h"
#include "CZepApp.h"
#include "CZepView.h"

#include "VeltBS/DirBrowser.h"
#include "VeltForcefieldDialogs/CPotRulesDlg.h"
#include "VeltWD/UpDownCtrl.h"
#include "VeltDB/KesEnv.h"
#include "VeltGC/Renderer.h"
#include "platform/Profile.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/ZepSettings.h"
#include "platform/File.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataValidation.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Resources.h"

#include <filesystem>

using namespace velt::db;
using velt::doc::g_bPot3;

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

enum : UINT {
    IDS_NOT_ABSOLUTE = 500,
    IDS_MISSING = 205,
    IDS_NOT_A_FOLDER = 501,
    IDS_EXPORT_COLORS = 1511,
    IDS_BROWSE_TITLE = 5401,
    IDS_CLEAR_RECENT = 1540,
    IDS_NO_SETTINGS_IN_FOLDER = 1541,
    IDS_MAKE_FOLDER = 1542,
};

const bool registeredToolOptionDlg = [] {
    platform::ui::RegisterDialogTemplate(
        "VeltMainWindow",
        {CToolOptionFilePg::IDD,
         "File",
         true,
         {{{0, Ctl::Static, "Private folder:"}},
          {{CToolOptionFilePg::IDC_FOLDER, Ctl::Edit, "", 0, {}, 320},
           {CToolOptionFilePg::IDC_BROWSE, Ctl::Button, "&Browse..."}},
          {{0, Ctl::Static, "Files in the recent-file list (1 to 16):"},
           {CToolOptionFilePg::IDC_COUNT, Ctl::Edit, "", ES_NUMBER, {}, 50},
           {CToolOptionFilePg::IDC_SPIN, Ctl::Custom, velt::wd::CUpDownCtrl::kKind},
           {0, Ctl::Stretch}},
          {{CToolOptionFilePg::IDC_CLEAR, Ctl::Button, "Clear the recent-file list"}, {0, Ctl::Stretch}}}});
    platform::ui::RegisterDialogTemplate(
        "VeltMainWindow",
        {CToolOptionSimPg::IDD,
         "Runs",
         true,
         {{{CToolOptionSimPg::IDC_SIM_SIZE, Ctl::Check, "Show the trajectory size before a run"}},
          {{CToolOptionSimPg::IDC_POT3, Ctl::Check, "Use three-body potential tables"}},
          {{CToolOptionSimPg::IDC_RULES, Ctl::Button, "&Priority rules..."}, {0, Ctl::Stretch}}}});
    platform::ui::RegisterDialogTemplate(
        "VeltMainWindow",
        {CToolOptionVescaPg::IDD,
         "Vesca",
         true,
         {{{0, Ctl::Static, "Vesca's folder:"}},
          {{CToolOptionVescaPg::IDC_FOLDER, Ctl::Edit, "", 0, {}, 320},
           {CToolOptionVescaPg::IDC_BROWSE, Ctl::Button, "&Browse..."}},
          {{CToolOptionVescaPg::IDC_EXPORT, Ctl::Button, "&Export the view colours to Vesca"}, {0, Ctl::Stretch}}}});
    return platform::ui::RegisterDialogTemplate(
        "VeltMainWindow",
        {CToolOptionOtherPg::IDD,
         "Other",
         true,
         {{{0, Ctl::Static, "Register the suite's programs again for the viewers and the run server:"}},
          {{CToolOptionOtherPg::IDC_REGISTER, Ctl::Button, "Register programs"}, {0, Ctl::Stretch}}}});
}();

bool IsFolder(const std::string& path, bool& exists)
{
    std::error_code ec;
    exists = std::filesystem::exists(path, ec);
    return std::filesystem::is_directory(path, ec);
}

CString Formatted(UINT id, const CString& path)
{
    CString text;
    text.Format(platform::LoadResourceString(id), path.GetString());
    return text;
}

} // namespace

int CheckPrivateFolderText(const CString& text)
{
    if (text.IsEmpty())
        return 0;
    return text[0] == '/' ? 1 : -1;
}

std::vector<std::string> RegisteredPrograms(const CString& programFolder)
{
    const std::string folder = programFolder.str();
    return {folder + "/Atomscope", folder + "/Gauge", folder + "/Tobmir", folder + "/Runwatch"};
}

void RegisterPrograms(const CString& programFolder)
{
    // A program that is missing or fails is passed over without a message.
    for (const std::string& program : RegisteredPrograms(programFolder))
        platform::StartProcess(program, {"/RegServer"}, programFolder.str(), true);
}

void BrowseIntoEdit(CWnd& page, UINT editId)
{
    CString start;
    page.GetDlgItemText(editId, start);
    velt::base::DirBrowser browser(0, 1, 0);
    if (browser.GetFolder(platform::LoadResourceString(IDS_BROWSE_TITLE), &page, nullptr, start))
        page.SetDlgItemText(editId, browser.folder);
}

// ------------------------------------------------------------------ File

CToolOptionFilePg::CToolOptionFilePg(CZepApp& app) : CPropertyPage(IDD), m_app(app)
{
    (void)registeredToolOptionDlg;
}

BOOL CToolOptionFilePg::OnInitDialog()
{
    m_folderChanged = m_countChanged = FALSE;
    KesEnv::DIRSTATUS status = KesEnv::DIR_OK;
    KesEnv::GetPrivateEnv(m_folder, status);
    m_count = m_app.GetMruListSize();
    m_loading = true;
    CPropertyPage::OnInitDialog();
    if (auto* spin = GetDlgItemAs<velt::wd::CUpDownCtrl>(IDC_SPIN)) {
        spin->SetBuddy(GetDlgItemAs<CEdit>(IDC_COUNT));
        spin->SetRange(1, 16);
        spin->SetPos(m_count);
    }
    m_loading = false;
    return TRUE;
}

void CToolOptionFilePg::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Text(dx, IDC_FOLDER, m_folder);
    DDX_Text(dx, IDC_COUNT, m_count);
    DDV_MinMaxInt(dx, IDC_COUNT, m_count, 1, 16);
}

BOOL CToolOptionFilePg::OnCommand(UINT id, UINT code)
{
    if (code == EN_CHANGE && !m_loading && (id == IDC_FOLDER || id == IDC_COUNT)) {
        (id == IDC_FOLDER ? m_folderChanged : m_countChanged) = TRUE;
        SetModified();
        return TRUE;
    }
    if (id == IDC_BROWSE && code == BN_CLICKED) {
        BrowseIntoEdit(*this, IDC_FOLDER);
        return TRUE;
    }
    if (id == IDC_CLEAR && code == BN_CLICKED) {
        if (AfxMessageBox(IDS_CLEAR_RECENT, MB_YESNO | MB_ICONQUESTION) == IDYES)
            m_app.ClearRecentFiles();
        return TRUE;
    }
    return CPropertyPage::OnCommand(id, code);
}

BOOL CToolOptionFilePg::OnKillActive()
{
    if (!CPropertyPage::OnKillActive())
        return FALSE;
    const int check = CheckPrivateFolderText(m_folder);
    if (check < 0)
        AfxMessageBox(IDS_NOT_ABSOLUTE, MB_OK | MB_ICONEXCLAMATION);
    return check > 0;
}

BOOL CToolOptionFilePg::OnApply()
{
    CString registered;
    KesEnv::DIRSTATUS status = KesEnv::DIR_OK;
    KesEnv::GetPrivateEnv(registered, status);
    if (m_folderChanged && m_folder != registered) {
        bool exists = false;
        const bool folder = IsFolder(m_folder.str(), exists);
        if (!exists) {
            if (AfxMessageBox(IDS_MAKE_FOLDER, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return FALSE;
            if (!KesEnv::SetPrivateEnv(m_folder, TRUE))
                return FALSE;
            KesEnv::ReadPrivate();
        } else if (!folder) {
            AfxMessageBox(Formatted(IDS_NOT_A_FOLDER, m_folder), MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        } else {
            std::error_code ec;
            const bool hasSettings =
                std::filesystem::exists((m_folder + "/" + KesEnv::GetPrivateIniName()).str(), ec);
            int answer = IDYES;
            if (!hasSettings)
                answer = AfxMessageBox(IDS_NO_SETTINGS_IN_FOLDER, MB_YESNOCANCEL | MB_ICONQUESTION);
            if (answer == IDCANCEL)
                return FALSE;
            if (answer == IDYES) {
                if (!KesEnv::SetPrivateEnv(m_folder, TRUE))
                    return FALSE;
                KesEnv::ReadPrivate();
            } else {
                KesEnv::RegPrivateEnv(m_folder);
            }
        }
    }
    m_folderChanged = FALSE;
    if (m_countChanged) {
        m_app.SetMruListSize(m_count);
        m_countChanged = FALSE;
    }
    return TRUE;
}

// ------------------------------------------------------------------- Sim

CToolOptionSimPg::CToolOptionSimPg(CZepApp& app, CZepView* view) : CPropertyPage(IDD), m_app(app), m_view(view)
{
}

BOOL CToolOptionSimPg::OnInitDialog()
{
    m_simSize = g_bSimFileSize;
    m_pot3 = m_pot3AtOpen = g_bPot3;
    CPropertyPage::OnInitDialog();
    if (CWnd* pot3 = GetDlgItem(IDC_POT3))
        pot3->EnableWindow(m_app.m_bHiddenMode);
    return TRUE;
}

void CToolOptionSimPg::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Check(dx, IDC_SIM_SIZE, m_simSize);
    DDX_Check(dx, IDC_POT3, m_pot3);
}

BOOL CToolOptionSimPg::OnCommand(UINT id, UINT code)
{
    if (code == BN_CLICKED && (id == IDC_SIM_SIZE || id == IDC_POT3)) {
        if (id == IDC_POT3)
            AfxMessageBox("Checking this option will clear the current potential assignment information.\n"
                          "To preserve the information, cancel the dialog.",
                          MB_OK | MB_ICONINFORMATION);
        SetModified();
        return TRUE;
    }
    if (id == IDC_RULES && code == BN_CLICKED) {
        velt::ffdlg::CPotRulesDlg rules(this);
        if (rules.DoModal() == IDOK)
            SetModified();
        return TRUE;
    }
    return CPropertyPage::OnCommand(id, code);
}

BOOL CToolOptionSimPg::OnApply()
{
    m_app.SetSimFileSize(m_simSize ? 1 : 0);
    // The suite has no remote engine: a request sent there would fail every
    // run, so a switch left on by an earlier version goes off.
    m_app.SetRemoteExec(0);
    if (m_pot3 != m_pot3AtOpen) {
        m_app.SetPot3(m_pot3);
        if (m_view && m_view->GetDocument())
            m_view->GetDocument()->ResetPotentialTable();
        m_pot3AtOpen = m_pot3;
    }
    return TRUE;
}

// ----------------------------------------------------------------- Vesca

CToolOptionVescaPg::CToolOptionVescaPg(CZepView* view) : CPropertyPage(IDD), m_view(view)
{
}

BOOL CToolOptionVescaPg::OnInitDialog()
{
    m_folderChanged = FALSE;
    KesEnv::DIRSTATUS status = KesEnv::DIR_OK;
    KesEnv::GetVescaEnv(m_folder, status);
    m_loading = true;
    CPropertyPage::OnInitDialog();
    m_loading = false;
    return TRUE;
}

void CToolOptionVescaPg::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    DDX_Text(dx, IDC_FOLDER, m_folder);
}

BOOL CToolOptionVescaPg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_FOLDER && code == EN_CHANGE && !m_loading) {
        m_folderChanged = TRUE;
        SetModified();
        return TRUE;
    }
    if (id == IDC_BROWSE && code == BN_CLICKED) {
        BrowseIntoEdit(*this, IDC_FOLDER);
        return TRUE;
    }
    if (id == IDC_EXPORT && code == BN_CLICKED) {
        if (AfxMessageBox(IDS_EXPORT_COLORS, MB_YESNO | MB_ICONQUESTION) == IDYES)
            ExportColors();
        return TRUE;
    }
    return CPropertyPage::OnCommand(id, code);
}

void CToolOptionVescaPg::ExportColors()
{
    CString folder;
    KesEnv::DIRSTATUS status = KesEnv::DIR_OK;
    KesEnv::GetVescaEnv(folder, status);
    if (status != KesEnv::DIR_OK) {
        AfxMessageBox(Formatted(IDS_MISSING, folder), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const CString file = folder + "/vesca.ini";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file.str(), ec)) {
        AfxMessageBox(Formatted(IDS_MISSING, file), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const velt::gc::Renderer* renderer = m_view ? m_view->GetRenderer() : nullptr;
    if (!renderer)
        return;
    CString value;
    value.Format("%d", static_cast<int>(renderer->GetForegroundColor().GetRgb()));
    platform::WritePrivateProfileString("3DDLPView", "SpecialColors0", value, file);
    value.Format("%d", static_cast<int>(renderer->GetBackgroundColor().GetRgb()));
    platform::WritePrivateProfileString("3DDLPView", "SpecialColors1", value, file);
}

BOOL CToolOptionVescaPg::OnApply()
{
    if (!m_folderChanged)
        return TRUE;
    CString current;
    KesEnv::DIRSTATUS status = KesEnv::DIR_OK;
    KesEnv::GetVescaEnv(current, status);
    if (m_folder == current) {
        m_folderChanged = FALSE;
        return TRUE;
    }
    bool exists = false;
    if (IsFolder(m_folder.str(), exists)) {
        KesEnv::SetVescaEnv(m_folder);
        m_folderChanged = FALSE;
        return TRUE;
    }
    if (exists)
        AfxMessageBox(Formatted(IDS_NOT_A_FOLDER, m_folder), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// ----------------------------------------------------------------- Other

CToolOptionOtherPg::CToolOptionOtherPg() : CPropertyPage(IDD)
{
}

BOOL CToolOptionOtherPg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_REGISTER && code == BN_CLICKED) {
        RegisterPrograms(KesEnv::GetDir(KesEnv::DIR_PROGRAM));
        return TRUE;
    }
    return CPropertyPage::OnCommand(id, code);
}

// ----------------------------------------------------------------- sheet

CToolOptionDlg::CToolOptionDlg(CZepApp& app, CZepView* view, CWnd* parent, UINT firstPage)
    : CPropertySheet(platform::LoadResourceString(kCaption), parent, firstPage),
      m_file(std::make_unique<CToolOptionFilePg>(app)), m_sim(std::make_unique<CToolOptionSimPg>(app, view)),
      m_other(std::make_unique<CToolOptionOtherPg>())
{
    AddPage(m_file.get());
    AddPage(m_sim.get());
    // Only where the sibling package was found at start.
    if (!app.m_strVescaExe.IsEmpty()) {
        m_vesca = std::make_unique<CToolOptionVescaPg>(view);
        AddPage(m_vesca.get());
    }
    AddPage(m_other.get());
}

CToolOptionDlg::~CToolOptionDlg() = default;

BOOL CToolOptionDlg::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    AddSheetButton(ID_HELP, "&Help", false);
    return TRUE;
}

BOOL CToolOptionDlg::OnCommand(UINT id, UINT code)
{
    // The help page of the page shown.
    if (id == ID_HELP && code == BN_CLICKED) {
        if (CPropertyPage* page = GetActivePage())
            page->WinHelp(page->GetTemplateId() + 0x20000, HELP_CONTEXT);
        return TRUE;
    }
    return CPropertySheet::OnCommand(id, code);
}

} // namespace velt::mainwin
