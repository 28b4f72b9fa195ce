#include "curvist/CurvistApp.h"

#include "gauge/CGaugeApp.h"
#include "gauge/GaugeIds.h"
#include "platform/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/HelpBook.h"

using namespace velt::gauge;

namespace velt::curvist {

CurvistApp::CurvistApp() = default;

CurvistApp::~CurvistApp()
{
    m_frame.reset();
    m_view.reset();
}

CurvistApp::Start CurvistApp::InitInstance(int argc, char** argv)
{
    m_resources = platform::LoadLanguageResources("curvist", kNoResourceFile);
    if (!m_resources)
        return {false, 1};
    platform::SetCurrentResources(m_resources);
    platform::SetMessageBoxCaption(kCurvistTitle);
    ReadViewerSettings();

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const CommandLine line = ParseCommandLine(args);
    m_view = std::make_unique<CSelfDriftView>(m_doc, line.filter);
    m_frame = std::make_unique<CGaugeFrame>(*m_view, kCurvistTitle, "curvist", 492, 579);
    if (!m_frame->LoadFrame({ID_OPEN_SLOT1, ID_OPEN_SLOT2, ID_FILE_EXPORT, 0, ID_GRAPH_SETTINGS, ID_SUPERPOSE, 0,
                             ID_POINT, ID_STATISTICS, ID_ZOOM, ID_UNZOOM, 0, ID_APP_ABOUT}))
        return {false, 1};
    m_frame->AddCommand(ID_HELP_INDEX, [] { platform::ui::ShowProgramHelp("Curvist.html"); });
    // F1 opens the page of the window in front, the main window's too.
    if (auto* app = platform::ui::Application::Instance())
        app->SetProgramHelp("Curvist.html");
    m_frame->AddCommand(platform::ui::kHelpCommandId,
                        [this] { m_frame->WinHelp(platform::ui::kMainWindowHelpContext, HELP_CONTEXT); });
    m_frame->AddCommand(ID_APP_ABOUT, [] { ShowAbout("curvist"); });
    m_frame->onDrop = [this](const std::string& path) { m_view->OpenInto(1, path); };
    m_frame->ShowWindow(SW_SHOW);
    m_view->StartFollowingFiles();
    // The file of the command line opens as a command: what it throws is
    // said, and the program stays.
    if (!line.file.empty())
        platform::ui::GuardCommand([&] {
            m_view->OpenInto(1, line.file);
            return TRUE;
        });
    return {true, 0};
}

} // namespace velt::curvist
