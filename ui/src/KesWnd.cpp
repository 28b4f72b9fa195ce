#include "VeltWD/KesWnd.h"

#include "VeltGC/Renderer.h"

#include <QWidget>

namespace velt::wd {

CKesWnd::CKesWnd() : viewing_(std::make_unique<CViewing4KesWnd>(this))
{
}

CKesWnd::~CKesWnd()
{
    if (QWidget* w = Detach())
        delete w;
}

BOOL CKesWnd::Create(CWnd* parent, const CRect& rc, UINT id)
{
    if (!Create(parent ? parent->GetWidget() : nullptr, rc.Width(), rc.Height()))
        return FALSE;
    GetWidget()->move(rc.left, rc.top);
    if (id)
        SetDlgCtrlID(id);
    return TRUE;
}

BOOL CKesWnd::Create(QWidget* parent, int width, int height)
{
    if (GetWidget())
        return FALSE;
    platform::ui::GlHost* host = scene_.Create(parent);
    host->resize(width, height);
    Attach(host);
    return TRUE;
}

void CKesWnd::Init()
{
    scene_.Init();
}

void CKesWnd::Draw()
{
    scene_.Draw();
}

void CKesWnd::OnLButtonDown(UINT, CPoint point)
{
    if (viewing_->GetViewMode() != VIEW_SELECT) {
        if (localViewing_)
            viewing_->EnableLocalViewing(1);
        SetCapture();
        const CPoint d = scene_.Device(point);
        viewing_->BeginViewing(d.x, d.y);
    }
    scene_.RecordEvent(EVENT_LDOWN, point);
}

void CKesWnd::OnMouseMove(UINT, CPoint point)
{
    if (viewing_->GetViewMode() != VIEW_SELECT) {
        const CPoint d = scene_.Device(point);
        viewing_->DoViewing(d.x, d.y);
    }
    scene_.RecordEvent(EVENT_MOVE, point);
}

void CKesWnd::OnLButtonUp(UINT, CPoint point)
{
    if (viewing_->GetViewMode() != VIEW_SELECT) {
        viewing_->EndViewing();
        ReleaseCapture();
    }
    scene_.RecordEvent(EVENT_LUP, point);
}

void CKesWnd::OnRButtonDown(UINT, CPoint point)
{
    scene_.RecordEvent(EVENT_RDOWN, point);
}

void CKesWnd::OnRButtonUp(UINT, CPoint point)
{
    scene_.RecordEvent(EVENT_RUP, point);
}

} // namespace velt::wd
