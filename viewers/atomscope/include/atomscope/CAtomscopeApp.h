#pragma once
// The trajectory viewer's start: the language file, the live server (a
// start with "-Embedding" serves live windows only; "/REGSERVER" registers
// and ends), the settings, the main window and the first trajectory.
#include "atomscope/CAtomscopeDoc.h"
#include "atomscope/CMainFrame.h"
#include "platform/Resources.h"
#include "platform/ui/CommandRegistry.h"
#include "platform/ui/LocalServerHost.h"

#include <memory>
#include <string>
#include <vector>

namespace velt::atomscope {

inline constexpr char kNoResourceFile[] = "No resource file found!";

class CAtomscopeApp {
public:
    CAtomscopeApp();
    ~CAtomscopeApp();

    // What the start leads to: run the event loop or end with the code.
    struct Start {
        bool run = false;
        int exitCode = 0;
    };
    // argv as main has it; the application object (Qt) must exist.
    Start InitInstance(int argc, char** argv);

    // Opens a trajectory as the document; false (the document stays) when
    // the file cannot be opened.
    bool OpenDocumentFile(const char* path);

    CAtomscopeDoc& GetDocument() { return m_doc; }
    CMainFrame* GetMainFrame() const { return m_frame.get(); }
    platform::ui::CommandRegistry& Commands() { return m_commands; }

private:
    std::shared_ptr<const platform::ResourceFile> m_resources;
    std::unique_ptr<platform::ui::LocalServerHost> m_host;
    platform::ui::CommandRegistry m_commands;
    CAtomscopeDoc m_doc;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace velt::atomscope
