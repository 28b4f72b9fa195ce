#include "CZepApp.h"
#include "VeltWD/VeltWD.h"

#include "CCreateEnvPg.h"
#include "CMainFrame.h"
#include "CSplashWnd.h"
#include "CWelcomeDlg.h"
#include "CZepView.h"
#include "CommandIds.h"
#include "VeltDB/CRegManager.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/UDataTransEx.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/ZepText.h"
#include "VeltDocument/ZepSettings.h"
#include "VeltBuildingDialogs/BuildingSettings.h"
#include "VeltConditions/CNaviFileDlg.h"
#include "VeltConditions/CNaviFileOpenDlg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltConditions/NaviSteps.h"
#include "VeltMdRun/HeldRunRecord.h"
#include "platform/Document.h"
#include "platform/File.h"
#include "platform/LocalServer.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"

#include <QMainWindow>

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace velt::db;
using namespace velt::doc;
using namespace velt::cond;

namespace velt::mainwin {

namespace {

CZepApp* instance = nullptr;

// The folder in the program folder whose presence selects the other title.
constexpr char kAltTitleFolder[] = "BrevantQL";
// The application's name, which the message boxes carry as their caption.
constexpr char kAppName[] = "Quillon";

CString ExtensionOf(const char* path)
{
    const CString p(path);
    const int dot = p.ReverseFind('.');
    return dot < 0 ? CString() : p.Mid(dot);
}

// The path as an absolute one from the current folder: documents keep
// where they came from whatever folder the program moves to later.
CString AbsolutePath(const char* path)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? CString(path) : CString(full.lexically_normal().string().c_str());
}

} // namespace

namespace {

// The building pages' values in the section "Settings" of the profile.
class ProfileBuildingSettings : public velt::builddlg::BuildingSettings {
public:
    explicit ProfileBuildingSettings(AppProfile& profile) : m_profile(profile) { }
    CString GetString(const char* key, const char* def) override
    {
        return m_profile.GetProfileString(kSettings, key, def);
    }
    void WriteString(const char* key, const char* value) override
    {
        m_profile.WriteProfileString(kSettings, key, value);
    }

private:
    AppProfile& m_profile;
};

} // namespace

CZepApp::CZepApp() : m_buildingSettings(std::make_unique<ProfileBuildingSettings>(m_profile))
{
    instance = this;
    velt::builddlg::SetBuildingSettings(m_buildingSettings.get());
    platform::SetMessageBoxCaption(kAppName);
}

CZepApp::~CZepApp()
{
    CSplashWnd::DestroyShown();
    // The open dialog's window is a child of the frame's: it goes first.
    m_openDlg.reset();
    // The view goes before its document.
    m_frame.reset();
    m_doc.reset();
    velt::builddlg::SetBuildingSettings(nullptr);
    // The save hook names this application: it must not outlive it.
    if (m_ownsSaveHook)
        CZepDoc::Ui().chooseSavePath = nullptr;
    if (instance == this)
        instance = nullptr;
}

CZepApp* CZepApp::Instance()
{
    return instance;
}

// ------------------------------------------------------------- settings

int CZepApp::GetMruListSize() const
{
    return m_profile.GetProfileInt(kSettings, kMruList, kDefMruList);
}

BOOL CZepApp::SetMruListSize(int n)
{
    if (n < 1 || n > kMaxMruList)
        return FALSE;
    return m_profile.WriteProfileInt(kSettings, kMruList, n);
}

BOOL CZepApp::SetHiddenMode(BOOL on)
{
    m_bHiddenMode = on;
    return m_profile.WriteProfileInt(kSettings, kHiddenMode, on ? 1 : 0);
}

BOOL CZepApp::SetSimFileSize(BOOL on)
{
    g_bSimFileSize = on;
    return m_profile.WriteProfileInt(kSettings, kSimFileSize, on ? 1 : 0);
}

BOOL CZepApp::SetPot3(BOOL on)
{
    g_bPot3 = on;
    return m_profile.WriteProfileInt(kSettings, kPot3, on ? 1 : 0);
}

BOOL CZepApp::SetRemoteExec(BOOL on)
{
    g_bRemoteExec = on;
    return m_profile.WriteProfileInt(kSettings, kRemoteExec, on ? 1 : 0);
}

void CZepApp::ReadSettings()
{
    m_nRunMode = m_profile.GetProfileInt(kSettings, kRunMode, kDefRunMode);
    m_strRunModeText2 = platform::LoadResourceString(IDS_RUN_MODE_EXPERT);
    m_strRunModeText1 = platform::LoadResourceString(IDS_RUN_MODE_STANDARD);
    m_bHiddenMode = m_profile.GetProfileInt(kSettings, kHiddenMode, 0);
    g_nNaviBg = static_cast<COLORREF>(m_profile.GetProfileInt(kSettings, kNaviBg, static_cast<int>(kDefNaviBg)));
    g_bSimFileSize = m_profile.GetProfileInt(kSettings, kSimFileSize, 1);
    g_bRemoteExec = m_profile.GetProfileInt(kSettings, kRemoteExec, 0);
    g_bPot3 = m_profile.GetProfileInt(kSettings, kPot3, 0);
    g_strTempUnit = m_profile.GetProfileString(kSettings, kTempUnit, kDefTempUnit);
    g_strPresUnit = m_profile.GetProfileString(kSettings, kPresUnit, kDefPresUnit);
    ConditionSettings::SetUnits(g_strTempUnit, g_strPresUnit);
}

void CZepApp::ClearRecentFiles()
{
    if (!m_mru)
        return;
    while (m_mru->GetCount() > 1)
        m_mru->Remove(m_mru->GetCount() - 1);
    m_mru->WriteList();
}

// -------------------------------------------------------------- start-up

StartResult CZepApp::InitInstance(const std::vector<std::string>& args)
{
    // 1. The language resources; without them no window at all.
    m_resources = platform::LoadLanguageResources("zep", kNoResourceFile);
    if (!m_resources)
        return {false, 1};
    platform::SetCurrentResources(m_resources);
    // The libraries' own texts (the views library's questions and dialogs,
    // the edit checks' bound messages among them).
    if (auto* application = platform::ui::Application::Instance(); application && !application->StartModules())
        return {false, 1};

    // 2. Help: the program's pages in Help/ beside it.
    SetHelpFile((std::filesystem::path(platform::ProgramDir()) / "Help" / "Velt.html").string());

    const CommandLineInfo cmd = ParseCommandLine(args);
    if (cmd.kind == CommandLineInfo::Embedding || cmd.kind == CommandLineInfo::Automation) {
        // No container can embed us: say so and end.
        std::fprintf(stderr, "Velt: embedding is not supported on this system.\n");
        return {false, 2};
    }

    // 5. to 7. Environment and settings.
    // A registration only writes the service list: it never waits on the
    // first start's question.
    if (!SetUpEnvironment(cmd.kind != CommandLineInfo::RegServer))
        return {false, 0};
    m_mru = std::make_unique<RecentFileList>(m_profile, GetMruListSize());
    m_mru->ReadList();
    ReadSettings();
    CZepDoc::SetRestartSuffix(m_strRestartSuffix);

    // 8. The document, with the save dialog it asks for.
    m_doc = std::make_unique<CZepDoc>();
    m_ownsSaveHook = !CZepDoc::Ui().chooseSavePath;
    if (m_ownsSaveHook)
        CZepDoc::Ui().chooseSavePath = [this](CString& path) {
            CFileDialog dlg(FALSE, "zep", m_doc ? m_doc->GetZeputName().GetString() : nullptr,
                            OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, platform::LoadResourceString(IDS_OPEN_FILTER),
                            m_frame ? static_cast<CWnd*>(m_frame.get()) : nullptr);
            // The document's folder, unless it is one of the program's own
            // (the shipped example): then the user's Data folder.
            if (m_doc)
                dlg.SetFolderPath(m_doc->ProposedSaveFolder());
            if (dlg.DoModal() != IDOK)
                return false;
            path = dlg.GetPathName();
            return true;
        };

    if (cmd.kind == CommandLineInfo::RegServer) {
        std::error_code ec;
        const std::string program = std::filesystem::canonical("/proc/self/exe", ec).string();
        return {false, RegisterServer(program) ? 0 : 1};
    }

    // 11. The splash over the start, unless the program only registers.
    CSplashWnd::SetBitmapName(m_strProductTitle);
    CSplashWnd::EnableSplashScreen(TRUE);
    CSplashWnd::ShowSplashScreen(nullptr);

    // 15. and 16. The window, the first document.
    m_frame = std::make_unique<CMainFrame>(*this);
    if (!m_frame->LoadFrame())
        return {false, 1};
    // A file of the command line that the reader refuses leaves the new document.
    m_doc->OnNewDocument();
    m_doc->UpdateAllViews(nullptr);
    // Opened as a command of the user's: what it throws is said, and the
    // program goes on with the new document.
    if (!cmd.path.empty())
        platform::ui::GuardCommand([&] {
            OpenByExtension(cmd.path.c_str());
            return TRUE;
        });
    m_frame->ShowWindow(SW_SHOW);

    // 17. and 18. The welcome dialog and the navigator come with their own
    // commands once the window shows, the navigator only after the welcome
    // dialog has closed (it may change the run mode). Tied to the main
    // window, they never outlive it.
    platform::ui::PostCommand(m_frame->GetMainWindow(), [this] {
        OfferRecoveryCopies();
        HeldRunRecord::Tell(ProgramName(), m_strProductTitle,
                            [this](const CString& input) { OpenByExtension(input); });
        if (m_profile.GetProfileInt(kSettings, kShowWelcome, 1) == 1 && m_commands.Has(ID_WELCOME))
            m_commands.Execute(ID_WELCOME);
        if (m_nRunMode == 1 && m_commands.Has(navi::kStartNavigator))
            m_frame->OnCommand(navi::kStartNavigator, 0);
    });
    return {true, 0};
}

bool CZepApp::RegisterServer(const std::string& program)
{
    platform::ServerClass cls;
    cls.name = kZepDocumentClass;
    cls.classId = kZepDocumentClassId;
    cls.program = program;
    return platform::RegisterServerClass(cls);
}

const platform::ui::HelpBook& CZepApp::GetHelp() const
{
    static const platform::ui::HelpBook none;
    auto* app = platform::ui::Application::Instance();
    return app ? app->GetHelpBook() : none;
}

void CZepApp::SetHelpFile(const std::string& path)
{
    if (auto* app = platform::ui::Application::Instance())
        app->SetHelpFilePath(path.c_str());
}

bool CZepApp::SetUpEnvironment(bool mayAsk)
{
    KesEnv::ReadSystem();
    std::error_code ec;
    m_bAltTitle = std::filesystem::is_directory(
                      std::filesystem::path(KesEnv::GetDir(KesEnv::DIR_PROGRAM).GetString()) / kAltTitleFolder, ec)
        ? TRUE
        : FALSE;
    m_strProductTitle = m_bAltTitle ? "Brevant QL" : "Quillon";
    if (!CreatePrivateEnvironment(mayAsk))
        return false;
    UDataTransEx::Init();
    return true;
}

bool CZepApp::CreatePrivateEnvironment(bool mayAsk)
{
    // A registration needs no private folder nor its settings (reading
    // missing settings would stop on a message).
    if (!mayAsk)
        return true;
    // Cancelled, the program ends before any window exists.
    if (!AskForPrivateEnvironment(m_bAltTitle))
        return false;
    KesEnv::ReadPrivate();

    CRegManager reg;
    reg.SetTopKey(platform::HKEY_LOCAL_MACHINE);
    reg.SetCompanyName("Tarnwell");
    reg.SetProductName("Vesca");
    reg.SetReadOnly();
    const CString vescaFolder = reg.GetProfileString("", "VescaPath", "");
    if (!vescaFolder.IsEmpty()) {
        const std::filesystem::path exe = std::filesystem::path(vescaFolder.GetString()) / "vesca.exe";
        std::error_code ec;
        if (std::filesystem::is_regular_file(exe, ec))
            m_strVescaExe = exe.string().c_str();
    }
    return true;
}

int CZepApp::ExitInstance()
{
    // The loop ended as the user closed the window, after the question on
    // unsaved changes: what a recovery copy kept is saved or given up.
    // (An end the user did not choose never comes here.)
    if (m_doc)
        m_doc->DropRecoveryCopy();
    CSplashWnd::DestroyShown();
    m_openDlg.reset();
    m_frame.reset();
    m_doc.reset();
    return 0;
}

// ------------------------------------------------------------- documents

void CZepApp::ResetDocument()
{
    m_doc->OnNewDocument();
    m_doc->UpdateAllViews(nullptr);
}

BOOL CZepApp::OnFileNew()
{
    if (!m_doc || !m_doc->SaveModified())
        return FALSE;
    ResetDocument();
    return TRUE;
}

void CZepApp::OnFileOpen()
{
    if (!m_openDlg) {
        CString filter = platform::LoadResourceString(IDS_OPEN_FILTER);
        if (filter.IsEmpty())
            filter = "MD Input (*.zep)|*.zep|All Files (*.*)|*.*||";
        m_openDlg = std::make_unique<CFileDialog>(TRUE, "zep", nullptr, OFN_HIDEREADONLY, filter,
                                                  m_frame ? static_cast<CWnd*>(m_frame.get()) : nullptr);
        // The shipped examples and the user's own data, whatever folder
        // the dialog starts in.
        m_openDlg->AddPlace(CNaviFileOpenDlg::ExamplesFolder());
        m_openDlg->AddPlace(KesEnv::GetDir(KesEnv::DIR_PRV_DATA));
    }
    // The folder of the last file opened here, at a later start too; a
    // path typed whole leaves the kept dialog where it was, so every
    // opening sets it.
    const CString last = m_profile.GetProfileString(kSettings, kOpenFolder, "");
    std::error_code ec;
    const bool lastThere = !last.IsEmpty() && std::filesystem::is_directory(last.GetString(), ec);
    m_openDlg->SetFolderPath(lastThere ? last : KesEnv::GetDir(KesEnv::DIR_PRV_DATA));
    // The name typed last time would take the new typing after it.
    m_openDlg->SetFileNameText("");
    if (m_openDlg->DoModal() != IDOK)
        return;
    const CString path = m_openDlg->GetPathName();
    m_profile.WriteProfileString(kSettings, kOpenFolder,
                                 std::filesystem::path(path.GetString()).parent_path().string().c_str());
    OpenByExtension(path);
}

BOOL CZepApp::OpenDocumentFile(const char* path)
{
    if (!m_doc || !m_doc->SaveModified())
        return FALSE;
    // The reader reports a failure and leaves the open document as it was;
    // the views are updated by the open itself: the model is built once.
    if (!m_doc->OnOpenDocument(path))
        return FALSE;
    // Two windows on one input see nothing of each other's changes: said
    // once, as the second opens it (each save asks before it replaces the
    // other's).
    if (platform::FileInUseMark::HeldElsewhere(m_doc->GetPathName().str())) {
        platform::MessageBoxRequest box;
        box.stringId = IDS_OPEN_IN_OTHER_WINDOW;
        box.text = ZepText(IDS_OPEN_IN_OTHER_WINDOW, {m_doc->GetPathName()});
        box.type = MB_OK | MB_ICONINFORMATION;
        platform::ShowMessageBox(box);
    }
    return TRUE;
}

std::string CZepApp::ProgramName() const
{
    const auto* application = platform::ui::Application::Instance();
    return application ? application->GetName() : std::string(kAppName);
}

namespace {

// Whether path lies in the system's temporary folder, which a restart of
// the system may empty.
bool InTempFolder(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec)
        return false;
    const std::filesystem::path file = std::filesystem::path(path).lexically_normal();
    const auto [inTemp, inFile] =
        std::mismatch(temp.begin(), temp.end(), file.begin(), file.end());
    return inTemp == temp.end() && inFile != file.end();
}

// A deletion of a recovery copy is a choice of its own: the offer's button
// leads to this question, whose default keeps the copy.
bool ConfirmDeletion(const CString& copy)
{
    platform::MessageBoxRequest box;
    box.stringId = IDS_RECOVERY_DELETE_SURE;
    box.text = ZepText(IDS_RECOVERY_DELETE_SURE, {copy});
    box.type = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
    box.buttons = {platform::LoadResourceString(IDS_RECOVERY_DELETE_YES),
                   platform::LoadResourceString(IDS_RECOVERY_DELETE_NO)};
    return platform::ShowMessageBox(box) == IDYES;
}

} // namespace

void CZepApp::OfferRecoveryCopies()
{
    const std::string program = ProgramName();
    for (const platform::RecoveryCopy& kept : platform::KeptRecoveryCopies(program)) {
        const std::string copy = kept.copy.str();
        std::error_code ec;
        // Moved or deleted by the user: nothing is left to offer.
        if (!std::filesystem::exists(platform::ToNativePath(copy), ec)) {
            platform::ForgetRecoveryCopy(program, copy);
            continue;
        }
        // Another window works on it: it is that window's until saved.
        if (platform::FileInUseMark::HeldElsewhere(copy) || (m_doc && m_doc->GetHeldRecoveryCopy() == kept.copy))
            continue;
        platform::MessageBoxRequest box;
        box.stringId = IDS_RECOVERY_OFFER;
        box.text = ZepText(IDS_RECOVERY_OFFER,
                           {m_strProductTitle, kept.title, kept.copy,
                            kept.original.IsEmpty() ? platform::LoadResourceString(IDS_RECOVERY_NEW_INPUT)
                                                    : kept.original});
        if (InTempFolder(platform::ToNativePath(copy)))
            box.text += platform::LoadResourceString(IDS_RECOVERY_IN_TEMP);
        // Yes opens, No deletes, Cancel (and Escape) keeps: said as such.
        box.type = MB_YESNOCANCEL | MB_ICONQUESTION;
        box.buttons = {platform::LoadResourceString(IDS_RECOVERY_OPEN), platform::LoadResourceString(IDS_RECOVERY_DELETE),
                       platform::LoadResourceString(IDS_RECOVERY_KEEP)};
        const int answer = platform::ShowMessageBox(box);
        if (answer == IDCANCEL || answer == platform::kBoxWithdrawn)
            continue;
        // Opened, the copy stays until the work is saved: a second end
        // before that still finds it. An open that failed has said why; the
        // copy stays for a later try.
        if (answer == IDYES) {
            if (m_doc && m_doc->SaveModified())
                m_doc->OpenRecoveryCopy(kept.copy, kept.original, program);
            MarkHeldFiles();
            continue;
        }
        if (!ConfirmDeletion(kept.copy))
            continue;
        std::filesystem::remove(platform::ToNativePath(copy), ec);
        if (!std::filesystem::exists(platform::ToNativePath(copy), ec))
            platform::ForgetRecoveryCopy(program, copy);
    }
}

void CZepApp::MarkHeldFiles()
{
    if (!m_doc)
        return;
    const std::string input = m_doc->GetPathName().str(), copy = m_doc->GetHeldRecoveryCopy().str();
    if (input != m_inputMark.Path()) {
        if (input.empty())
            m_inputMark.Release();
        else
            m_inputMark.Take(input);
    }
    if (copy != m_copyMark.Path()) {
        if (copy.empty())
            m_copyMark.Release();
        else
            m_copyMark.Take(copy);
    }
}

void CZepApp::OnDocumentTitleChanged()
{
    if (m_frame)
        m_frame->OnUpdateFrameTitle();
    MarkHeldFiles();
    // A title change that only shows unsaved work leaves the stored list alone.
    if (m_mru && m_doc && !m_doc->GetPathName().IsEmpty()) {
        const std::string first = m_mru->GetCount() > 0 ? (*m_mru)[0] : std::string();
        m_mru->Add(m_doc->GetPathName().GetString());
        if ((*m_mru)[0] != first)
            m_mru->WriteList();
    }
}

void CZepApp::OpenRecentFile(int index)
{
    if (!m_mru || index < 0 || index >= m_mru->GetCount())
        return;
    const std::string path = (*m_mru)[index];
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        m_mru->Remove(index);
        m_mru->WriteList();
        platform::MessageBoxRequest box;
        box.stringId = IDS_RECENT_FILE_GONE;
        box.text = platform::LoadResourceString(IDS_RECENT_FILE_GONE);
        const int at = box.text.Find("%s");
        if (at >= 0)
            box.text = box.text.Left(at) + path.c_str() + box.text.Mid(at + 2);
        box.type = MB_OK | MB_ICONEXCLAMATION;
        platform::ShowMessageBox(box);
        return;
    }
    OpenByExtension(path.c_str());
}

void CZepApp::OpenByExtension(const char* given)
{
    const CString p = AbsolutePath(given);
    const char* path = p.GetString();
    const CString ext = ExtensionOf(path);
    auto is = [&](int tail) { return !ext.IsEmpty() && ext.CompareNoCase(KesEnv::GetTail(tail)) == 0; };
    const bool sim = is(KesEnv::TAIL_SIM), crystal = is(KesEnv::TAIL_MCR), molecules = is(KesEnv::TAIL_MOL);
    if (sim || crystal || molecules) {
        // The open document gives way only to a file that was read whole:
        // a file that fails leaves it as it was, changes and all.
        if (!m_frame || !m_doc || !m_doc->SaveModified())
            return;
        if (sim)
            m_frame->OnImportSim(p, true);
        else if (crystal)
            m_frame->OnImportMcrdb(p, true);
        else
            m_frame->OnImportMoldb(p, true);
    } else {
        OpenDocumentFile(path);
    }
}

// -------------------------------------------------------------- commands

void CZepApp::SetStatusText(int pane, const char* text)
{
    if (m_frame)
        m_frame->SetPaneText(pane, text);
}

void CZepApp::OnToggleRunMode()
{
    m_nRunMode = m_nRunMode == 1 ? 2 : 1;
    m_profile.WriteProfileInt(kSettings, kRunMode, m_nRunMode);
    if (m_frame)
        m_frame->OnRunModeChanged();
}

void CZepApp::OnWelcome()
{
    const BOOL hiddenAtStart = m_profile.GetProfileInt(kSettings, kShowWelcome, 1) != 1;
    CWelcomeDlg dlg(m_strProductTitle, m_frame ? static_cast<CWnd*>(m_frame.get()) : nullptr);
    dlg.m_bDoNotShow = hiddenAtStart;
    if (dlg.DoModal() == IDOK && dlg.m_nRunMode != m_nRunMode) {
        m_nRunMode = dlg.m_nRunMode;
        m_profile.WriteProfileInt(kSettings, kRunMode, m_nRunMode);
        if (m_frame)
            m_frame->OnRunModeChanged();
    }
    // The check is kept however the dialog was left.
    if (dlg.m_bDoNotShow != hiddenAtStart)
        m_profile.WriteProfileInt(kSettings, kShowWelcome, dlg.m_bDoNotShow ? 0 : 1);
}

std::vector<std::string> CZepApp::VescaArguments(const std::string& path)
{
    std::vector<std::string> args = {"Vesca"};
    if (!path.empty())
        args.push_back(path);
    return args;
}

void CZepApp::OnVesca()
{
    if (m_strVescaExe.IsEmpty())
        return;
    CWnd* parent = m_frame ? static_cast<CWnd*>(m_frame.get()) : nullptr;
    CNaviFileVescaDlg choice(parent);
    if (choice.DoModal() != IDOK)
        return;
    std::string path;
    if (choice.m_nChoice == CNaviFileDlg::kOpenExisting) {
        CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, "Chemical Sample (*.csf)|*.csf||", parent);
        if (dlg.DoModal() != IDOK)
            return;
        path = dlg.GetPathName().GetString();
    } else if (choice.m_nChoice != CNaviFileDlg::kCreateNew) {
        return;
    }
    // The vector's first element names the program itself (its argv[0]);
    // the package's arguments are the rest.
    const std::vector<std::string> argv = VescaArguments(path);
    platform::StartDetachedProcess(m_strVescaExe.GetString(), {argv.begin() + 1, argv.end()});
}

void CZepApp::StartNavigator()
{
    CNaviFileDlg choice;
    if (choice.DoModal() != IDOK)
        return;
    if (choice.m_nChoice == CNaviFileDlg::kCreateNew) {
        OnFileNew();
        // The user kept the changed document: no chain on it.
        if (m_frame && m_frame->GetActiveView() && m_doc && m_doc->IsModified())
            return;
        if (m_frame)
            m_frame->PostNaviChain();
    } else if (choice.m_nChoice == CNaviFileDlg::kOpenExisting) {
        CNaviFileOpenDlg open;
        for (int i = 0; m_mru && i < m_mru->GetCount(); ++i)
            open.m_recentFiles.push_back((*m_mru)[i].c_str());
        if (open.DoModal() == IDOK)
            OpenByExtension(open.m_strPath);
    }
}

} // namespace velt::mainwin
