#include "MdDataObjImpl.h"
#include "RunState.h"

#include "platform/EndingSteps.h"
#include "platform/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/LocalServerHost.h"
#include "platform/ui/TopLevel.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace velt::runwatch {

MdDataObjImpl::MdDataObjImpl(EngineEntry engine, std::function<void()> ended)
    : m_dialog(std::make_unique<CRunProgressDlg>(engine)), m_ended(std::move(ended))
{
}

platform::HRESULT MdDataObjImpl::SetData(const std::string& format, platform::Medium medium,
                                         std::span<const std::uint8_t> bytes)
{
    if (format != kRunRequestFormat || medium != platform::Medium::File)
        return platform::DV_E_FORMATETC;
    if (m_dialog->IsClosed())
        return platform::E_FAIL; // one run per object
    const std::string text(bytes.begin(), bytes.end());
    // A run that ended normally or was cancelled by the user answers S_OK;
    // a bad request, a folder that cannot be entered and an engine that
    // failed answer E_FAIL with the sentence that says why.
    platform::HRESULT hr = platform::E_FAIL;
    // The request names the run, and so the window, before it shows.
    if (m_dialog->Prepare(text)) {
        m_dialog->ShowWindow(SW_SHOWNORMAL);
        // The run the user just asked for: its window comes up with the
        // keyboard, above the windows of earlier runs.
        platform::ui::ActivateForUser(m_dialog->GetWidget());
        const int result = m_dialog->StartRun();
        hr = result == kEngineNormalEnd || result == kEngineCancelled ? platform::S_OK : platform::E_FAIL;
    }
    if (m_ended)
        m_ended();
    return hr;
}

std::string MdDataObjImpl::ErrorText() const
{
    return m_dialog->Failure();
}

// The switch after the first '-' or '/' that is one of the names, compared
// to the end of the line without case; the next '-' or '/' is tried when it
// is not.
std::string FindRegistrationSwitch(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    for (std::size_t at = line.find_first_of("-/"); at != std::string::npos; at = line.find_first_of("-/", at + 1)) {
        const char* rest = line.c_str() + at + 1;
        for (const char* name : {"UnregServer", "RegServer"})
            if (::strcasecmp(rest, name) == 0)
                return name;
    }
    return {};
}

int RunwatchMain(int argc, char** argv, EngineEntry engine)
{
    const std::string registration = FindRegistrationSwitch(argc, argv);
    if (!registration.empty()) {
        if (registration == "UnregServer")
            return platform::UnregisterServerClass(kRunwatchClass) ? 0 : 1;
        std::error_code ec;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        return !self.empty() && platform::RegisterServerClass({kRunwatchClass, kRunwatchClassId, self}) ? 0 : 1;
    }

    platform::ui::Application app(argc, argv, "Runwatch");
    // The main program asks for the end of the calculation with this signal
    // when its user closes its window during the run: as Cancel does.
    // The other signal ends it keeping a restart file where it stops.
    static std::atomic<int>* const canceled = &CurrentRun().canceled;
    struct sigaction cancel {};
    cancel.sa_handler = [](int) { *canceled = velt::db::kEndRun; };
    ::sigemptyset(&cancel.sa_mask);
    ::sigaction(kEndRunSignal, &cancel, nullptr);
    struct sigaction keep {};
    keep.sa_handler = [](int) { *canceled = velt::db::kEndRunKeepingRestart; };
    ::sigemptyset(&keep.sa_mask);
    ::sigaction(kEndRunKeepingRestartSignal, &keep, nullptr);
    // Ended unasked (a shutdown, a logout, the display gone), the run can
    // still be continued from where it stopped.
    const platform::EndingStep keepRestart([](const std::string&) { EndRunKeepingRestart(); });
    platform::ui::LocalServerHost host(kRunwatchClass, platform::ServerUse::Single, [engine] {
        // The process ends after the answer to the run request is out.
        return std::make_unique<MdDataObjImpl>(
            engine, [] { QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit); });
    });
    host.SetOnIdle([] { QCoreApplication::quit(); });
    std::string error;
    if (!host.Start(error)) {
        std::fprintf(stderr, "Runwatch: %s\n", error.c_str());
        return 1;
    }
    return app.Run();
}

} // namespace velt::runwatch
