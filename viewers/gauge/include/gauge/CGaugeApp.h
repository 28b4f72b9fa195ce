#pragma once
// The monitoring viewer's start: the language file beside the program, the
// live server (a start with "-Embedding" serves live windows only;
// "/RegServer" registers and ends), the settings, the main window and the
// trajectories named on the command line.
#include "gauge/CGaugeFrame.h"
#include "gauge/CStateView.h"

#include "platform/Resources.h"
#include "platform/ui/LocalServerHost.h"

#include <memory>

namespace velt::gauge {

inline constexpr char kNoResourceFile[] = "No resource file found!";
inline constexpr char kGaugeTitle[] = "Monitoring";

class CGaugeApp {
public:
    CGaugeApp();
    ~CGaugeApp();
    struct Start {
        bool run = false;
        int exitCode = 0;
    };
    Start InitInstance(int argc, char** argv);
    CStateDoc& GetDocument() { return m_doc; }
    CStateView* GetView() const { return m_view.get(); }
    CGaugeFrame* GetFrame() const { return m_frame.get(); }

private:
    std::shared_ptr<const platform::ResourceFile> m_resources;
    std::unique_ptr<platform::ui::LocalServerHost> m_host;
    CStateDoc m_doc;
    std::unique_ptr<CStateView> m_view;
    std::unique_ptr<CGaugeFrame> m_frame;
};

// The suite's settings; a user who has none yet gets the defaults.
void ReadViewerSettings();
// The about box of a viewer: its title and the text of string 10006.
void ShowAbout(const char* language);

} // namespace velt::gauge
