/*
 * Turns the selected part of a displayed crystal, either by three typed angles or by dragging the
 * mouse. Both ways have the main GlView build a 4 x 4 matrix, cut it to 3 x 3 and hand that to the
 * displayed objects; the view itself keeps its direction. Init() on the 3D window comes before a
 * change and Draw() after it. The typed angles go through the window's undo list, while the drag
 * passes none.
 */
#include "VeltWD/ViewingLocalDlg.h"

#include "VeltBS/Calc.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/GlView.h"
#include "VeltGC/Renderer.h"
#include "VeltWD/McrView.h"
#include "platform/ui/GlHost.h"

#include <cmath>

using namespace velt::base;
using namespace velt::gc;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

// The constant exists for its initialiser, which registers the template during static
// initialisation, before a window is created by IDD.
const bool registeredViewingLocalDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CViewingLocalDlg::IDD,
     "Turn Selection",
     false,
     {{{0, Ctl::Static, "Horizontal axis (degrees)"}, {CViewingLocalDlg::IDC_ANGLE_H, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Static, "Vertical axis (degrees)"}, {CViewingLocalDlg::IDC_ANGLE_V, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Static, "Depth axis (degrees)"}, {CViewingLocalDlg::IDC_ANGLE_D, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Stretch},
       {CViewingLocalDlg::IDC_APPLY, Ctl::DefButton, "Apply"},
       {CViewingLocalDlg::IDC_RESET, Ctl::Button, "Reset"}}}});

} // namespace

CViewingLocalDlg::CViewingLocalDlg(CKesView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
}

void CViewingLocalDlg::Update()
{
    if (!GetWidget())
        Create(IDD, nullptr);
}

void CViewingLocalDlg::Show()
{
    Update();
    // Creation can fail and leave no widget, and then there is nothing to show.
    if (!GetWidget())
        return;
    ShowWindow(SW_SHOW);
    RedrawWindow();
}

void CViewingLocalDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ANGLE_H, m_angleH);
    DDX_Text(dx, IDC_ANGLE_V, m_angleV);
    DDX_Text(dx, IDC_ANGLE_D, m_angleD);
}

BOOL CViewingLocalDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_APPLY: OnApply(); return TRUE;
    case IDC_RESET: OnReset(); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CViewingLocalDlg::OnCancel()
{
    // Closing hides the window instead of destroying it, so the next Show finds the same widget
    // with the typed angles.
    if (GetWidget())
        ShowWindow(SW_HIDE);
}

void CViewingLocalDlg::OnReset()
{
    // Only the numbers go back to 0; turns already applied to the crystal stay.
    m_angleH = m_angleV = m_angleD = 0;
    if (GetWidget())
        UpdateData(FALSE);
}

void CViewingLocalDlg::OnApply()
{
    // Text that fails the exchange stops here, before anything is turned. Without a window the
    // members are used as they are.
    if (GetWidget() && !UpdateData(TRUE))
        return;
    m_view->Init();
    GcComp* comp = m_view->GetDisplayed();
    const GlView* v = m_view->GetRenderer()->GetView(0, 0);
    // The order H, V, D matters, because turns about different axes do not commute.
    const struct {
        double angle;
        void (GlView::*turn)(double, double[16]) const;
    } turns[] = {
        {m_angleH, &GlView::LocalRotateH}, {m_angleV, &GlView::LocalRotateV}, {m_angleD, &GlView::LocalRotateD}};
    for (const auto& t : turns) {
        if (t.angle == 0 || !comp)
            continue;
        // A fresh identity for each angle keeps an earlier turn out of the next matrix; the turns
        // add up in the objects instead.
        double m16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        (v->*t.turn)(t.angle, m16);
        double m3[3][3];
        Calc::Mat16To3X3(m16, m3);
        comp->TransformSpot(m3, m_view->GetUndo());
    }
    // One mark after the loop groups up to three turns into a single undo step.
    m_view->GetUndo()->MarkEnd();
    m_view->Draw();
}

// ----------------------------------------------------------- CViewingLcl

void CViewingLcl::OnViewing(CPoint point)
{
    GcMolCrystal* crystal = m_view->GetGcMcr();
    int w = 0, h = 0;
    m_view->GetClientSize(w, h);
    // The size test also protects the divisions by w and h in the loop.
    if (!crystal || w <= 0 || h <= 0)
        return;
    const double r = m_view->GetHost() ? m_view->GetHost()->devicePixelRatioF() : 1.0;
    // Y is flipped to count upwards: with h = 200 and r = 1, a point at y = 60 becomes 140.
    int prevX = static_cast<int>(point.x * r), prevY = h - static_cast<int>(point.y * r);
    double areaW = 0, areaH = 0, cx, cy, cz;
    const GlView* v = m_view->GetRenderer()->GetView(0, 0);
    v->GetProjectionArea(areaW, areaH, cx, cy, cz);
    m_view->SetCapture();
    for (;;) {
        CPoint p;
        CRect rc;
        const int event = m_view->GetEvent(p, rc);
        if (event == CKesView::EVENT_LUP || event == CKesView::EVENT_NONE)
            break;
        const int x = static_cast<int>(p.x * r), y = h - static_cast<int>(p.y * r);
        const int dx = x - prevX, dy = y - prevY;
        const double nx = static_cast<double>(dx) / w, ny = static_cast<double>(dy) / h;
        double m16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        bool changed = true;
        switch (m_mode) {
        // The comma expression builds the matrix only for a non-zero movement and then yields
        // true. A drag across the whole window is one full turn: dx = 75 with w = 300 gives nx =
        // 0.25, so 90 degrees.
        case VIEW_ROTATE_H: changed = dy != 0 && (v->LocalRotateH(-360 * ny, m16), true); break;
        case VIEW_ROTATE_V: changed = dx != 0 && (v->LocalRotateV(360 * nx, m16), true); break;
        case VIEW_ROTATE_D: changed = dy != 0 && (v->LocalRotateD(-360 * ny, m16), true); break;
        case VIEW_ROTATE_F:
            // The axis (-dy, dx, 0) lies at right angles to the drag, so the objects roll along
            // with the mouse.
            changed =
                (dx != 0 || dy != 0) && (v->LocalRotate(360 * std::sqrt(nx * nx + ny * ny), -dy, dx, 0, m16), true);
            break;
        // The moves build a translation, whose 3 x 3 part is the identity.
        case VIEW_MOVE_H: changed = dx != 0 && (v->LocalTranslateH(nx * areaW, m16), true); break;
        case VIEW_MOVE_V: changed = dy != 0 && (v->LocalTranslateV(ny * areaH, m16), true); break;
        case VIEW_MOVE_D: changed = dy != 0 && (v->LocalTranslateD(ny * areaH, m16), true); break;
        case VIEW_MOVE_F:
            changed = (dx != 0 || dy != 0) && (v->LocalTranslate(nx * areaW, ny * areaH, 0, m16), true);
            break;
        default: changed = false; break;
        }
        if (!changed)
            continue;
        double m3[3][3];
        Calc::Mat16To3X3(m16, m3);
        m_view->Init();
        for (GcMolecule* mol : crystal->GetMolList())
            if (mol->IsSpotEnabled())
                mol->Transform(m3);
        m_view->Draw();
        // Transform changes the molecules themselves, so each matrix may cover only the step since
        // the last handled event.
        prevX = x;
        prevY = y;
    }
    CWnd::ReleaseCapture();
}

} // namespace velt::wd
