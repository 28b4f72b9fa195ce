#include "VeltWD/ViewingTmp.h"

#include "VeltBS/Calc.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/GlView.h"
#include "VeltGC/Renderer.h"
#include "VeltWD/KesDlg.h"
#include "VeltWD/KesWnd.h"

#include <cmath>

using namespace velt::base;
using namespace velt::gc;

namespace velt::wd {

GlView* ViewingValues::MainView() const
{
    return scene_->GetRenderer()->GetView(0, 0);
}

template <class F>
void ViewingValues::Turn(F change)
{
    scene_->Init();
    change(*MainView());
    scene_->Draw();
    SetValue();
}

void ViewingValues::SetValue()
{
    const GlView* v = MainView();
    v->GetAngle(m_angleH, m_angleV, m_angleD);
    v->GetShift(m_shiftH, m_shiftV, m_shiftD);
    m_scale = v->GetScale();
}

void ViewingValues::OnApply()
{
    scene_->Init();
    GlView* v = MainView();
    v->ResetModelView();
    v->RotateH(m_angleH);
    v->RotateV(m_angleV);
    v->RotateD(m_angleD);
    v->TranslateH(m_shiftH);
    v->TranslateV(m_shiftV);
    v->TranslateD(m_shiftD);
    v->Scale(m_scale);
    scene_->Draw();
}

void ViewingValues::OnReset()
{
    scene_->Init();
    MainView()->ResetModelView();
    scene_->Draw();
    m_angleH = m_angleV = m_angleD = 0;
    m_shiftH = m_shiftV = m_shiftD = 0;
    m_scale = 1;
}

void ViewingValues::OnTop()
{
    Turn([](GlView& v) { v.RotateH(90); });
}
void ViewingValues::OnBottom()
{
    Turn([](GlView& v) { v.RotateH(-90); });
}
void ViewingValues::OnLeft()
{
    Turn([](GlView& v) { v.RotateV(90); });
}
void ViewingValues::OnRight()
{
    Turn([](GlView& v) { v.RotateV(-90); });
}
void ViewingValues::OnXy()
{
    Turn([](GlView& v) {
        v.ResetRotate();
        double m[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
        v.LoadRotMatrix(m);
    });
}
void ViewingValues::OnYz()
{
    Turn([](GlView& v) { v.ResetRotate(); });
}
void ViewingValues::OnZx()
{
    Turn([](GlView& v) {
        v.ResetRotate();
        double m[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        v.LoadRotMatrix(m);
    });
}

// ----------------------------------------------------------- CViewingTmp

CViewingTmp::CViewingTmp(CKesDlg* dialog) : ViewingValues(&dialog->GetScene()), dialog_(dialog)
{
}

void CViewingTmp::OnViewing(CPoint point)
{
    int w = 0, h = 0;
    scene_->GetClientSize(w, h);
    CPoint d = scene_->Device(point);
    int prevX = d.x, prevY = h - d.y;
    double areaW = 0, areaH = 0, cx, cy, cz;
    MainView()->GetProjectionArea(areaW, areaH, cx, cy, cz);
    GcComp* comp = scene_->GetDisplayed();
    const int saved = comp ? comp->GetStyle() : GcComp::STYLE_SKELETON;
    if (comp && saved != GcComp::STYLE_SKELETON) {
        scene_->Init();
        comp->SetStyle(GcComp::STYLE_SKELETON);
    }
    for (;;) {
        CPoint p;
        CRect rc;
        const int event = dialog_->GetEvent(p, rc);
        // The release ends the drag; so does a window that went away.
        if (event == CKesDlg::EVENT_LUP || event == CKesDlg::EVENT_NONE)
            break;
        d = scene_->Device(p);
        const int y = h - d.y;
        scene_->Init();
        if (velt::wd::ApplyDragRule(*MainView(), mode_, d.x - prevX, y - prevY, w, h, areaW, areaH)) {
            scene_->Draw();
            SetValue();
            prevX = d.x;
            prevY = y;
        }
    }
    comp = scene_->GetDisplayed();
    if (comp && saved != GcComp::STYLE_SKELETON && scene_->GetHost()) {
        scene_->Init();
        comp->SetStyle(static_cast<GcComp::STYLE>(saved));
        scene_->Draw();
    }
}

// ----------------------------------------------------------- CViewing4KesWnd

CViewing4KesWnd::CViewing4KesWnd(CKesWnd* window) : ViewingValues(&window->GetScene())
{
}

CViewing4KesWnd::~CViewing4KesWnd()
{
    viewing_ = 0;
    local_ = 0;
}

void CViewing4KesWnd::OnChangeMode(VIEWTYPE mode)
{
    mode_ = mode;
    if (viewing_)
        EndViewing();
}

void CViewing4KesWnd::BeginViewing(int x, int y)
{
    scene_->GetClientSize(width_, height_);
    prevX_ = x;
    prevY_ = height_ - y;
    double cx, cy, cz;
    MainView()->GetProjectionArea(areaW_, areaH_, cx, cy, cz);
    viewing_ = 1;
}

void CViewing4KesWnd::DoViewing(int x, int y)
{
    if (!viewing_)
        return;
    const int cy = height_ - y;
    const int dx = x - prevX_;
    const int dy = cy - prevY_;
    if (local_) {
        DoLocalViewing(dx, dy);
    } else {
        scene_->Init();
        velt::wd::ApplyDragRule(*MainView(), mode_, dx, dy, width_, height_, areaW_, areaH_);
        scene_->Draw();
        SetValue();
    }
    prevX_ = x;
    prevY_ = cy;
}

void CViewing4KesWnd::DoLocalViewing(int dx, int dy)
{
    GcComp* comp = scene_->GetDisplayed();
    if (!comp || width_ <= 0 || height_ <= 0)
        return;
    const double nx = static_cast<double>(dx) / width_;
    const double ny = static_cast<double>(dy) / height_;
    double m16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GlView* v = MainView();
    // Opposite signs to the view rules: the selection turns with the mouse.
    if (mode_ == VIEW_ROTATE_H && dy != 0)
        v->LocalRotateH(360 * ny, m16);
    else if (mode_ == VIEW_ROTATE_V && dx != 0)
        v->LocalRotate(-360 * nx, 0, 1, 0, m16);
    else if (mode_ == VIEW_ROTATE_D && dy != 0)
        v->LocalRotate(360 * ny, 0, 0, 1, m16);
    else if (mode_ == VIEW_ROTATE_F && (dx != 0 || dy != 0))
        v->LocalRotate(-360 * std::sqrt(nx * nx + ny * ny), -dy, dx, 0, m16);
    else
        return;
    double m3[3][3];
    Calc::Mat16To3X3(m16, m3);
    scene_->Init();
    comp->TransformSpot(m3, nullptr);
    scene_->Draw();
}

void CViewing4KesWnd::EndViewing()
{
    viewing_ = 0;
    local_ = 0;
}

} // namespace velt::wd
