#pragma once
// The main window of the monitoring and result viewers: menu, tool bar and
// status bar from the program's language file, the graph view in the
// middle; commands go to the view first, then to the program's handlers.
#include "gauge/CGaugeView.h"

#include "platform/ui/Frame.h"

#include <QToolBar>

#include <functional>
#include <memory>
#include <map>
#include <string>

namespace velt::gauge {

class CGaugeFrame : public CFrameWnd {
public:
    enum : UINT { IDR_MAINFRAME = 128 };
    CGaugeFrame(CGaugeView& view, std::string title, std::string language, int width, int height);
    // Window, bars and view; false when one cannot be made.
    BOOL LoadFrame(const std::vector<UINT>& toolBar);
    void AddCommand(UINT id, std::function<void()> handler) { m_handlers[id] = std::move(handler); }
    BOOL OnCommand(UINT id, UINT code) override;
    void OnUpdateCommand(CCmdUI* ui) override;
    void OnDropFiles(const std::vector<CString>& paths) override;
    std::function<void(const std::string&)> onDrop;
    std::function<void(CCmdUI*)> onUpdate;
    const std::string& Title() const { return m_title; }

private:
    CGaugeView& m_view;
    std::string m_title, m_language;
    int m_width, m_height;
    std::map<UINT, std::function<void()>> m_handlers;
    std::unique_ptr<CToolBar> m_bar;
};

} // namespace velt::gauge
