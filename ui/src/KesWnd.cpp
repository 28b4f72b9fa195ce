/*
 * Wraps a GL scene as a window that drags the view and records mouse events. Create builds the
 * widget through m_scene, once. The left button and move handlers then drive m_viewing unless it
 * is in VIEW_SELECT mode, and the handlers pass their events to m_scene in either case.
 */
#include "VeltWD/KesWnd.h"

#include "VeltGC/Renderer.h"

#include <QWidget>

namespace velt::wd {

CKesWnd::CKesWnd() : m_viewing(std::make_unique<CViewing4KesWnd>(this))
{
}

CKesWnd::~CKesWnd()
{
    // Without a successful Create there is no widget here to delete.
    if (QWidget* w = Detach())
        delete w;
}

BOOL CKesWnd::Create(CWnd* parent, const CRect& rc, UINT id)
{
    if (!Create(parent ? parent->GetWidget() : nullptr, rc.Width(), rc.Height()))
        return FALSE;
    GetWidget()->move(rc.left, rc.top);
    // An id of 0 means that no control id is set.
    if (id)
        SetDlgCtrlID(id);
    return TRUE;
}

BOOL CKesWnd::Create(QWidget* parent, int width, int height)
{
    if (GetWidget())
        return FALSE;
    platform::ui::GlHost* host = m_scene.Create(parent);
    host->resize(width, height);
    Attach(host);
    return TRUE;
}

void CKesWnd::Init()
{
    m_scene.Init();
}

void CKesWnd::Draw()
{
    m_scene.Draw();
}

void CKesWnd::OnLButtonDown(UINT, CPoint point)
{
    if (m_viewing->GetViewMode() != VIEW_SELECT) {
        // Local viewing is switched on before BeginViewing, so the drag starts with it.
        if (m_localViewing)
            m_viewing->EnableLocalViewing(1);
        SetCapture();
        const CPoint d = m_scene.Device(point);
        m_viewing->BeginViewing(d.x, d.y);
    }
    m_scene.RecordEvent(EVENT_LDOWN, point);
}

void CKesWnd::OnMouseMove(UINT, CPoint point)
{
    if (m_viewing->GetViewMode() != VIEW_SELECT) {
        const CPoint d = m_scene.Device(point);
        m_viewing->DoViewing(d.x, d.y);
    }
    m_scene.RecordEvent(EVENT_MOVE, point);
}

void CKesWnd::OnLButtonUp(UINT, CPoint point)
{
    if (m_viewing->GetViewMode() != VIEW_SELECT) {
        m_viewing->EndViewing();
        ReleaseCapture();
    }
    m_scene.RecordEvent(EVENT_LUP, point);
}

void CKesWnd::OnRButtonDown(UINT, CPoint point)
{
    m_scene.RecordEvent(EVENT_RDOWN, point);
}

void CKesWnd::OnRButtonUp(UINT, CPoint point)
{
    m_scene.RecordEvent(EVENT_RUP, point);
}

} // namespace velt::wd
