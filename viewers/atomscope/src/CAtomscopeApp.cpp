#include "atomscope/CAtomscopeApp.h"

#include "atomscope/AtomscopeCommands.h"
#include "atomscope/CMini3dgDlg.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/UDataTransEx.h"
#include "live/LiveServerStart.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/HelpBook.h"
#include "platform/ui/TopLevel.h"


#include <filesystem>

using velt::db::KesEnv;

namespace velt::atomscope {

namespace {

// The suite's settings; a user who has none yet gets the defaults without
// being asked anything.
void ReadSettings()
{
    KesEnv::ReadSystem();
    CString folder, file;
    KesEnv::GetPrivateEnv(folder, file);
    std::error_code ec;
    if (!file.IsEmpty() && std::filesystem::exists(file.GetString(), ec))
        KesEnv::ReadPrivate();
    else
        KesEnv::ReadDefaults();
}

} // namespace

CAtomscopeApp::CAtomscopeApp() = default;

CAtomscopeApp::~CAtomscopeApp()
{
    m_frame.reset();
    m_host.reset();
}

CAtomscopeApp::Start CAtomscopeApp::InitInstance(int argc, char** argv)
{
    m_resources = platform::LoadLanguageResources("atomscope", kNoResourceFile);
    if (!m_resources)
        return {false, 1};
    platform::SetCurrentResources(m_resources);
    platform::SetMessageBoxCaption(CMainFrame::kTitle);
    // The libraries' own texts (the views library's questions and dialogs).
    if (auto* application = platform::ui::Application::Instance(); application && !application->StartModules())
        return {false, 1};

    switch (velt::live::StartLiveServer(
        argc, argv, velt::live::kAtomscopeLiveClass, [] { return std::make_unique<CMini3dgDlg>(); }, m_host)) {
    case velt::live::LiveStart::Registered: return {false, 0};
    case velt::live::LiveStart::Serving:
        // The live windows draw with the element table of the settings.
        ReadSettings();
        velt::db::UDataTransEx::Init();
        return {true, 0};
    case velt::live::LiveStart::Failed: return {false, 1};
    case velt::live::LiveStart::Normal: break;
    }

    ReadSettings();
    velt::db::UDataTransEx::Init();
    m_frame = std::make_unique<CMainFrame>(m_doc, m_commands);
    if (!m_frame->LoadFrame())
        return {false, 1};
    m_commands.Add(ID_HELP_INDEX, [] { platform::ui::ShowProgramHelp("Atomscope.html"); });
    // F1 opens the page of the window in front, the main window's too.
    if (auto* application = platform::ui::Application::Instance())
        application->SetProgramHelp("Atomscope.html");
    m_commands.Add(platform::ui::kHelpCommandId,
                   [this] { m_frame->WinHelp(platform::ui::kMainWindowHelpContext, HELP_CONTEXT); });
    m_doc.OnNewDocument();
    // Any argument but the switches is the trajectory to open, as a command:
    // what it throws is said, and the program stays.
    if (argc >= 2)
        platform::ui::GuardCommand([&] { return OpenDocumentFile(argv[1]) ? TRUE : FALSE; });
    // Opened by the suite at a run's end: over the run's main window, under
    // its status, without the keys.
    if (platform::ui::StartedWithoutFocus())
        platform::ui::ShowOverOwnerWithoutFocus(m_frame->GetWidget());
    else
        m_frame->ShowWindow(SW_SHOW);
    m_frame->StartFollowingFile();
    // The view's GL window has its context once shown; only from then on
    // are the step's time and colour bars drawn over the frame.
    if (CAtomscopeView* view = m_frame->GetView(); view && m_doc.IsHeaderLoaded()) {
        view->Init();
        view->Draw();
    }
    return {true, 0};
}

bool CAtomscopeApp::OpenDocumentFile(const char* path)
{
    if (!m_doc.OnOpenDocument(path))
        return false;
    m_doc.UpdateAllViews(nullptr);
    if (m_frame)
        m_frame->SetWindowText((m_doc.GetTitle() + " - " + CMainFrame::kTitle).GetString());
    return true;
}

} // namespace velt::atomscope
