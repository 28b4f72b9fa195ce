/*
 * Changes the direction, shift and scale of the main view by typed values, preset directions or
 * mouse drags, and reads the result back so that the members match the view. One drag style runs
 * its own event loop until the button is released; the other is driven from outside by begin, do
 * and end calls and keeps its state between them. In its local form the latter turns the selection
 * instead of the view.
 */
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
    return m_scene->GetRenderer()->GetView(0, 0);
}

// Frames a change with Init and Draw and then refreshes the members, so the presets only have to
// say what changes.
template <class F>
void ViewingValues::Turn(F change)
{
    m_scene->Init();
    change(*MainView());
    m_scene->Draw();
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
    m_scene->Init();
    GlView* v = MainView();
    // The members hold absolute values, so the old matrix must go first; the turns, shifts and
    // scale are then laid on in a fixed order, on which the result depends.
    v->ResetModelView();
    v->RotateH(m_angleH);
    v->RotateV(m_angleV);
    v->RotateD(m_angleD);
    v->TranslateH(m_shiftH);
    v->TranslateV(m_shiftV);
    v->TranslateD(m_shiftD);
    v->Scale(m_scale);
    m_scene->Draw();
}

void ViewingValues::OnReset()
{
    m_scene->Init();
    MainView()->ResetModelView();
    m_scene->Draw();
    m_angleH = m_angleV = m_angleD = 0;
    m_shiftH = m_shiftV = m_shiftD = 0;
    m_scale = 1;
}

void ViewingValues::OnTop()
{
    // There is no ResetRotate here, unlike in the plane presets: the turn starts from the current
    // direction.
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
        // A cyclic exchange of the three axes, with determinant 1 and so a pure rotation. The
        // matrix in OnZx is its transpose, that is its inverse; OnYz is the plain reset state.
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

CViewingTmp::CViewingTmp(CKesDlg* dialog) : ViewingValues(&dialog->GetScene()), m_dialog(dialog)
{
}

void CViewingTmp::OnViewing(CPoint point)
{
    int w = 0, h = 0;
    m_scene->GetClientSize(w, h);
    CPoint d = m_scene->Device(point);
    int prevX = d.x, prevY = h - d.y;
    double areaW = 0, areaH = 0, cx, cy, cz;
    MainView()->GetProjectionArea(areaW, areaH, cx, cy, cz);
    GcComp* comp = m_scene->GetDisplayed();
    // The drag is drawn as a skeleton and the old style is put back afterwards. With nothing
    // displayed, saved equals the skeleton style and both style changes are skipped.
    const int saved = comp ? comp->GetStyle() : GcComp::STYLE_SKELETON;
    if (comp && saved != GcComp::STYLE_SKELETON) {
        m_scene->Init();
        comp->SetStyle(GcComp::STYLE_SKELETON);
    }
    for (;;) {
        CPoint p;
        CRect rc;
        const int event = m_dialog->GetEvent(p, rc);
        // The release ends the drag; so does a window that went away.
        if (event == CKesDlg::EVENT_LUP || event == CKesDlg::EVENT_NONE)
            break;
        d = m_scene->Device(p);
        const int y = h - d.y;
        m_scene->Init();
        // The start point moves on only when the rule reports a change, so a movement that had no
        // effect still counts in the next event.
        if (velt::wd::ApplyDragRule(*MainView(), m_mode, d.x - prevX, y - prevY, w, h, areaW, areaH)) {
            m_scene->Draw();
            SetValue();
            prevX = d.x;
            prevY = y;
        }
    }
    // The component is fetched again because the display may have changed while the loop handled
    // events; without a host there is nothing left to redraw.
    comp = m_scene->GetDisplayed();
    if (comp && saved != GcComp::STYLE_SKELETON && m_scene->GetHost()) {
        m_scene->Init();
        comp->SetStyle(static_cast<GcComp::STYLE>(saved));
        m_scene->Draw();
    }
}

// ----------------------------------------------------------- CViewing4KesWnd

CViewing4KesWnd::CViewing4KesWnd(CKesWnd* window) : ViewingValues(&window->GetScene())
{
}

CViewing4KesWnd::~CViewing4KesWnd()
{
    m_viewing = 0;
    m_local = 0;
}

void CViewing4KesWnd::OnChangeMode(VIEWTYPE mode)
{
    // A change of mode during a drag ends it, and further moves are ignored until the next
    // BeginViewing.
    m_mode = mode;
    if (m_viewing)
        EndViewing();
}

void CViewing4KesWnd::BeginViewing(int x, int y)
{
    // Size and projection area are taken once and hold for the whole drag. DoViewing flips y with
    // this same m_height, so both points share one origin.
    m_scene->GetClientSize(m_width, m_height);
    m_prevX = x;
    m_prevY = m_height - y;
    double cx, cy, cz;
    MainView()->GetProjectionArea(m_areaW, m_areaH, cx, cy, cz);
    m_viewing = 1;
}

void CViewing4KesWnd::DoViewing(int x, int y)
{
    if (!m_viewing)
        return;
    const int cy = m_height - y;
    const int dx = x - m_prevX;
    const int dy = cy - m_prevY;
    if (m_local) {
        // The view does not move in this branch, so there are no values to read back.
        DoLocalViewing(dx, dy);
    } else {
        m_scene->Init();
        velt::wd::ApplyDragRule(*MainView(), m_mode, dx, dy, m_width, m_height, m_areaW, m_areaH);
        m_scene->Draw();
        SetValue();
    }
    // Here the start point advances on each move, even if the rule changed nothing.
    m_prevX = x;
    m_prevY = cy;
}

void CViewing4KesWnd::DoLocalViewing(int dx, int dy)
{
    GcComp* comp = m_scene->GetDisplayed();
    double turn[3][3];
    if (!comp || !LocalDragTurn(*MainView(), m_mode, dx, dy, m_width, m_height, turn))
        return;
    m_scene->Init();
    // The null stands where the angle dialog passes its undo list, so these turns are not recorded
    // there.
    comp->TransformSpot(turn, nullptr);
    m_scene->Draw();
}

void CViewing4KesWnd::EndViewing()
{
    // Clearing m_local as well makes a local drag last for one drag only.
    m_viewing = 0;
    m_local = 0;
}

} // namespace velt::wd
