#pragma once
// The result viewer's start: the language file beside the program, the
// settings, the main window, and the command line (a result file into
// graph 1, or alone a front end's switch choosing the open dialogs'
// filter).
#include "curvist/CSelfDriftView.h"

#include "gauge/CGaugeFrame.h"
#include "platform/Resources.h"

#include <memory>
#include <string>
#include <vector>

namespace velt::curvist {

inline constexpr char kCurvistTitle[] = "2D-Graph";

class CurvistApp {
public:
    CurvistApp();
    ~CurvistApp();
    struct Start {
        bool run = false;
        int exitCode = 0;
    };
    Start InitInstance(int argc, char** argv);
    CSelfDriftDoc& GetDocument() { return m_doc; }
    CSelfDriftView* GetView() const { return m_view.get(); }
    velt::gauge::CGaugeFrame* GetFrame() const { return m_frame.get(); }

private:
    std::shared_ptr<const platform::ResourceFile> m_resources;
    CSelfDriftDoc m_doc;
    std::unique_ptr<CSelfDriftView> m_view;
    std::unique_ptr<velt::gauge::CGaugeFrame> m_frame;
};

} // namespace velt::curvist
