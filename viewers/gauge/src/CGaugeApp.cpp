#include "gauge/CGaugeApp.h"

#include "gauge/CMiniGaugeDlg.h"
#include "gauge/GaugeIds.h"
#include "VeltDB/KesEnv.h"
#include "live/LiveServerStart.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "VeltBS/Version.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/HelpBook.h"

#include <filesystem>

using velt::db::KesEnv;

namespace velt::gauge {

void ReadViewerSettings()
{
    KesEnv::ReadSystem();
    CString folder, file;
    KesEnv::GetPrivateEnv(folder, file);
    std::error_code ec;
    if (!file.IsEmpty() && std::filesystem::exists(file.GetString(), ec))
        KesEnv::ReadPrivate();
    else
        KesEnv::ReadDefaults();
    // Without a private folder (the main program never started) the defaults
    // name folders among the program's files: the open dialogs start at home.
    if (folder.IsEmpty())
        for (int kind : {KesEnv::DIR_PRV_DATA, KesEnv::DIR_PRV_ANALYSIS})
            KesEnv::SetDir(kind, platform::HomeDir().c_str());
}

void ShowAbout(const char* language)
{
    const auto res = platform::FindLanguageResources(language);
    CString text = res ? res->GetString(10006) : CString();
    text += ("\n\n" + velt::base::VersionLine()).c_str();
    AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

CGaugeApp::CGaugeApp() = default;

CGaugeApp::~CGaugeApp()
{
    m_frame.reset();
    m_view.reset();
    m_host.reset();
}

CGaugeApp::Start CGaugeApp::InitInstance(int argc, char** argv)
{
    m_resources = platform::LoadLanguageResources("gauge", kNoResourceFile);
    if (!m_resources)
        return {false, 1};
    platform::SetCurrentResources(m_resources);
    platform::SetMessageBoxCaption(kGaugeTitle);

    switch (velt::live::StartLiveServer(
        argc, argv, velt::live::kGaugeLiveClass, [] { return std::make_unique<CMiniGaugeDlg>(); }, m_host)) {
    case velt::live::LiveStart::Registered: return {false, 0};
    case velt::live::LiveStart::Serving: return {true, 0};
    case velt::live::LiveStart::Failed: return {false, 1};
    case velt::live::LiveStart::Normal: break;
    }

    ReadViewerSettings();
    m_view = std::make_unique<CStateView>(m_doc);
    m_frame = std::make_unique<CGaugeFrame>(*m_view, kGaugeTitle, "gauge", 612, 579);
    if (!m_frame->LoadFrame({ID_FILE_OPEN, ID_FILE_CLOSE_ALL, ID_FILE_EXPORT, 0, ID_GRAPH_SETTINGS, 0, ID_POINT,
                             ID_STATISTICS, ID_ZOOM, ID_UNZOOM, 0, ID_APP_ABOUT}))
        return {false, 1};
    m_frame->AddCommand(ID_HELP_INDEX, [] { platform::ui::ShowProgramHelp("Gauge.html"); });
    // F1 opens the page of the window in front, the main window's too.
    if (auto* app = platform::ui::Application::Instance())
        app->SetProgramHelp("Gauge.html");
    m_frame->AddCommand(platform::ui::kHelpCommandId,
                        [this] { m_frame->WinHelp(platform::ui::kMainWindowHelpContext, HELP_CONTEXT); });
    m_frame->AddCommand(ID_APP_ABOUT, [] { ShowAbout("gauge"); });
    m_frame->onDrop = [this](const std::string& path) { m_view->OpenFile(path); };
    m_frame->ShowWindow(SW_SHOW);
    m_view->StartFollowingFiles();
    // Every argument that is not a switch is a trajectory to open, each as
    // a command of its own: what one throws is said, and the program stays.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '\0' && argv[i][0] != '-' && !velt::live::IsSwitch(argv[i], "RegServer"))
            platform::ui::GuardCommand([&] {
                m_view->OpenFile(argv[i]);
                return TRUE;
            });
    return {true, 0};
}

} // namespace velt::gauge
