/*
 * Builds the viewers' main window around a view and passes commands, menu states and dropped files
 * on. LoadFrame must succeed before the frame is shown: it creates the window, the tool bar and
 * the view in that order. A command is offered first to the frame's own handlers, then to the
 * view, then to the base class.
 */
#include "gauge/CGaugeFrame.h"

#include "gauge/GaugeIds.h"
#include "platform/Resources.h"
#include "platform/ui/Text.h"
#include "platform/ui/TopLevel.h"

#include <QAction>
#include <QMainWindow>
#include <QStatusBar>

namespace velt::gauge {

CGaugeFrame::CGaugeFrame(CGaugeView& view, std::string title, std::string language, int width, int height)
    : m_view(view), m_title(std::move(title)), m_language(std::move(language)), m_width(width), m_height(height)
{
}

// Gives FALSE at the first step that fails, without undoing the earlier ones.
BOOL CGaugeFrame::LoadFrame(const std::vector<UINT>& toolBar)
{
    auto resources = platform::FindLanguageResources(m_language);
    if (!resources || !resources->GetMenu(IDR_MAINFRAME))
        return FALSE;
    if (!Create(m_title.c_str(), IDR_MAINFRAME, IDR_MAINFRAME, resources))
        return FALSE;
    QMainWindow* w = GetMainWindow();
    w->resize(m_width, m_height);
    // Clear of the front end that starts the viewer, which opens at the top left.
    platform::ui::PlaceOnScreen(w, platform::ui::ScreenPlace::TopRight);
    const std::string barName = m_language + ".main";
    // Registered once per language name, for example as "gauge.main"; a later frame of that name
    // gets the first one's buttons, whatever toolBar holds. The button texts stay empty here and
    // are set below.
    if (!platform::ui::FindToolBarTemplate(barName))
        platform::ui::RegisterToolBarTemplate({barName, toolBar, std::vector<std::string>(toolBar.size())});
    m_bar = std::make_unique<CToolBar>();
    if (!m_bar->Create(this) || !m_bar->LoadToolBar(barName.c_str()))
        return FALSE;
    if (auto* q = qobject_cast<QToolBar*>(m_bar->GetWidget()))
        for (QAction* a : q->actions()) {
            if (a->isSeparator())
                continue;
            // "tip\nshort name" in the resources.
            const CString text = resources->GetString(a->data().toUInt());
            // "Open a file\nOpen" gives the tip "Open a file" and the label "Open"; a text without
            // a line break serves as both.
            const int nl = text.Find('\n');
            a->setToolTip(platform::ui::ToQString(nl >= 0 ? text.Left(nl) : text));
            a->setText(platform::ui::ToQString(nl >= 0 ? text.Mid(nl + 1) : text));
        }
    // Asking for the status bar also creates it.
    w->statusBar()->showMessage(QString());
    if (!m_view.Create(w, m_width, m_height - 120))
        return FALSE;
    SetView(&m_view);
    DragAcceptFiles(TRUE);
    AddCommand(ID_APP_EXIT, [this] { OnClose(); });
    return TRUE;
}

BOOL CGaugeFrame::OnCommand(UINT id, UINT code)
{
    // Looked up first, so a handler added to the frame takes precedence over the view's own answer
    // to the same id.
    const auto it = m_handlers.find(id);
    if (it != m_handlers.end()) {
        it->second();
        return TRUE;
    }
    if (m_view.OnCommand(id, code))
        return TRUE;
    return CFrameWnd::OnCommand(id, code);
}

void CGaugeFrame::OnUpdateCommand(CCmdUI* ui)
{
    m_view.OnUpdateCommand(ui);
    // Runs after the view, so it can override the state the view has set.
    if (onUpdate)
        onUpdate(ui);
}

void CGaugeFrame::OnDropFiles(const std::vector<CString>& paths)
{
    if (onDrop)
        for (const CString& p : paths)
            onDrop(p.GetString());
}

} // namespace velt::gauge
