/*
 * Turns, shifts and scales the main view, either by mouse drags or by numbers and buttons in a
 * modeless dialog. A drag runs BeginViewing, DoViewing for each mouse step, then EndViewing; a
 * step goes to ApplyDragRule, or to LocalDragTurn when m_local is set and the selection turns
 * instead of the view. Drag steps and buttons make their changes between the view's Init and Draw.
 * SetValue copies the view's state into the members and controls, and OnApply goes the opposite
 * way.
 */
#include "VeltWD/ViewingDlg.h"

#include "VeltBS/Calc.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/GlView.h"
#include "VeltGC/Renderer.h"
#include "VeltWD/KesView.h"
#include "platform/ui/GlHost.h"

#include <cmath>

using namespace velt::base;
using namespace velt::gc;

namespace velt::wd {

// dx and dy are pixels, with dy positive upwards, as DoViewing passes them. They are divided by
// the window size, so a drag over the full width or height means one full turn whatever the size
// of the window. Returns false when the view was left as it was.
bool ApplyDragRule(GlView& view, int mode, int dx, int dy, int w, int h, double areaW, double areaH)
{
    if (w <= 0 || h <= 0)
        return false;
    const double nx = static_cast<double>(dx) / w;
    const double ny = static_cast<double>(dy) / h;
    switch (mode) {
    case VIEW_ROTATE_H:
        if (dy == 0)
            return false;
        view.RotateH(-360 * ny);
        return true;
    case VIEW_ROTATE_V:
        if (dx == 0)
            return false;
        view.RotateV(360 * nx);
        return true;
    case VIEW_ROTATE_D:
        if (dy == 0)
            return false;
        view.RotateD(-360 * ny);
        return true;
    case VIEW_ROTATE_F:
        if (dx == 0 && dy == 0)
            return false;
        // The axis (-dy, dx, 0) is at right angles to the drag, and the angle grows with the
        // drag's length. A zero drag would give no axis, hence the test above.
        view.Rotate(360 * std::sqrt(nx * nx + ny * ny), -dy, dx, 0);
        return true;
    case VIEW_MOVE_H:
        if (dx == 0)
            return false;
        // With an area 20 wide and a window of 400 pixels, a drag of 100 pixels shifts by 5.
        view.TranslateH(nx * areaW);
        return true;
    case VIEW_MOVE_V:
        if (dy == 0)
            return false;
        view.TranslateV(ny * areaH);
        return true;
    case VIEW_MOVE_D:
        if (dy == 0)
            return false;
        view.TranslateD(ny * areaH);
        return true;
    case VIEW_MOVE_F:
        if (dx == 0 && dy == 0)
            return false;
        view.Translate(nx * areaW, ny * areaH, 0);
        return true;
    case VIEW_SCALE:
        if (dy == 0)
            return false;
        // Half the window height upwards doubles the scale, half downwards halves it. Because the
        // factors multiply, many small steps give the same scale as one long drag.
        view.Scale(std::pow(2.0, 2 * ny));
        return true;
    default: return false;
    }
}

// The result goes into turn, which is written just when true is returned. Shifts and scaling have
// no local form here and give false.
bool LocalDragTurn(GlView& view, int mode, int dx, int dy, int w, int h, double turn[3][3])
{
    if (w <= 0 || h <= 0)
        return false;
    const double nx = static_cast<double>(dx) / w;
    const double ny = static_cast<double>(dy) / h;
    double m16[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Opposite signs to the view rules: the selection turns with the mouse.
    if (mode == VIEW_ROTATE_H && dy != 0)
        view.LocalRotateH(360 * ny, m16);
    else if (mode == VIEW_ROTATE_V && dx != 0)
        view.LocalRotate(-360 * nx, 0, 1, 0, m16);
    else if (mode == VIEW_ROTATE_D && dy != 0)
        view.LocalRotate(360 * ny, 0, 0, 1, m16);
    else if (mode == VIEW_ROTATE_F && (dx != 0 || dy != 0))
        view.LocalRotate(-360 * std::sqrt(nx * nx + ny * ny), -dy, dx, 0, m16);
    else
        return false;
    Calc::Mat16To3X3(m16, turn);
    return true;
}

namespace {

using platform::ui::Ctl;

const bool registeredViewingDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CViewingDlg::IDD,
     "Viewing",
     false,
     {{{0, Ctl::Static, "Rotation (degrees)"}},
      {{0, Ctl::Static, "Horizontal"}, {CViewingDlg::IDC_ANGLE_H, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Static, "Vertical"}, {CViewingDlg::IDC_ANGLE_V, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Static, "Depth"}, {CViewingDlg::IDC_ANGLE_D, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Static, "Shift (Å)"}},
      {{0, Ctl::Static, "Horizontal"}, {CViewingDlg::IDC_SHIFT_H, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Static, "Vertical"}, {CViewingDlg::IDC_SHIFT_V, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Static, "Depth"}, {CViewingDlg::IDC_SHIFT_D, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Static, "Scale"}, {CViewingDlg::IDC_SCALE, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Static, "Perspective angle"}, {CViewingDlg::IDC_PERSP_ANGLE, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Static, "Perspective distance"}, {CViewingDlg::IDC_PERSP_TIMES, Ctl::Edit, "", 0, {}, 80}},
      {{CViewingDlg::IDC_SKELETON, Ctl::Check, "Draw as skeleton while dragging"}},
      {{CViewingDlg::IDC_TOP, Ctl::Button, "Top"},
       {CViewingDlg::IDC_BOTTOM, Ctl::Button, "Bottom"},
       {CViewingDlg::IDC_LEFT, Ctl::Button, "Left"},
       {CViewingDlg::IDC_RIGHT, Ctl::Button, "Right"}},
      {{CViewingDlg::IDC_XY, Ctl::Button, "XY"},
       {CViewingDlg::IDC_YZ, Ctl::Button, "YZ"},
       {CViewingDlg::IDC_ZX, Ctl::Button, "ZX"}},
      {{0, Ctl::Stretch},
       {CViewingDlg::IDC_APPLY, Ctl::DefButton, "Apply"},
       {CViewingDlg::IDC_RESET, Ctl::Button, "Reset"},
       {CViewingDlg::IDC_CLOSE, Ctl::Button, "Close"}}}});

} // namespace

CViewingDlg::CViewingDlg(CKesView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
    SetTemplateModule("VeltWD");
}

void CViewingDlg::Update()
{
    if (!GetWidget())
        Create(IDD, nullptr);
}

void CViewingDlg::Show()
{
    Update();
    if (!GetWidget())
        return;
    Reload();
    ShowWindow(SW_SHOW);
    RedrawWindow();
}

// The members are filled before the base class runs its first data exchange, so the controls start
// with the view's values.
BOOL CViewingDlg::OnInitDialog()
{
    SetValue();
    return CDialog::OnInitDialog();
}

void CViewingDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_ANGLE_H, m_angleH);
    DDX_Text(dx, IDC_ANGLE_V, m_angleV);
    DDX_Text(dx, IDC_ANGLE_D, m_angleD);
    DDX_Text(dx, IDC_SHIFT_H, m_shiftH);
    DDX_Text(dx, IDC_SHIFT_V, m_shiftV);
    DDX_Text(dx, IDC_SHIFT_D, m_shiftD);
    DDX_Text(dx, IDC_SCALE, m_scale);
    DDX_Text(dx, IDC_PERSP_ANGLE, m_perspAngle);
    DDX_Text(dx, IDC_PERSP_TIMES, m_perspTimes);
    DDX_Check(dx, IDC_SKELETON, m_skeleton);
}

BOOL CViewingDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_APPLY: OnApply(); return TRUE;
    case IDC_RESET: OnReset(); return TRUE;
    case IDC_TOP: OnTop(); return TRUE;
    case IDC_BOTTOM: OnBottom(); return TRUE;
    case IDC_LEFT: OnLeft(); return TRUE;
    case IDC_RIGHT: OnRight(); return TRUE;
    case IDC_XY: OnXy(); return TRUE;
    case IDC_YZ: OnYz(); return TRUE;
    case IDC_ZX: OnZx(); return TRUE;
    case IDC_CLOSE: OnCancel(); return TRUE;
    // Takes effect without Apply, but a drag under way keeps the choice it began with.
    case IDC_SKELETON: m_skeleton = IsDlgButtonChecked(IDC_SKELETON) ? 1 : 0; return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

// Hides the window instead of destroying it, so the next Show reuses it.
void CViewingDlg::OnCancel()
{
    if (GetWidget())
        ShowWindow(SW_HIDE);
}

void CViewingDlg::Reload()
{
    if (GetWidget())
        UpdateData(FALSE);
}

CViewingDlg::~CViewingDlg()
{
    // The view may be half gone: end the drag without touching it.
    m_viewing = 0;
    m_local = 0;
}

GlView* CViewingDlg::MainView() const
{
    return m_view->GetRenderer()->GetView(0, 0);
}

void CViewingDlg::Redraw()
{
    m_view->Init();
    m_view->Draw();
}

// A change of mode ends a running drag, so its steps do not go on under another rule and the
// drawing style is restored.
void CViewingDlg::OnChangeMode(VIEWTYPE mode)
{
    m_mode = mode;
    if (m_viewing)
        EndViewing();
}

// Must be paired with EndViewing: called twice in a row, it could save the temporary skeleton
// style as the one to restore.
void CViewingDlg::BeginViewing(int x, int y)
{
    m_view->GetClientSize(m_width, m_height);
    m_prevX = x;
    // Window y runs downwards, while the drag rules want it upwards. In a window 400 high, y 300
    // becomes 100.
    m_prevY = m_height - y;
    double cx, cy, cz;
    MainView()->GetProjectionArea(m_areaW, m_areaH, cx, cy, cz);
    // A copy is kept so that changing the check box during the drag cannot stop EndViewing from
    // restoring the style.
    m_skeletonUsed = m_skeleton;
    if (GcComp* comp = m_view->GetDisplayed()) {
        m_savedStyle = comp->GetStyle();
        if (m_skeletonUsed && m_savedStyle != GcComp::STYLE_SKELETON) {
            m_view->Init();
            comp->SetStyle(GcComp::STYLE_SKELETON);
        }
    }
    m_viewing = 1;
}

// Works on the distance since the last call: in a window 400 high, moving from y 300 to 200 gives
// dy = 200 - 100 = 100. Moves outside a drag are ignored.
void CViewingDlg::DoViewing(int x, int y)
{
    if (!m_viewing)
        return;
    const int cy = m_height - y;
    const int dx = x - m_prevX;
    const int dy = cy - m_prevY;
    if (m_local) {
        DoLocalViewing(dx, dy);
    } else {
        m_view->Init();
        velt::wd::ApplyDragRule(*MainView(), m_mode, dx, dy, m_width, m_height, m_areaW, m_areaH);
        m_view->Draw();
        SetValue();
    }
    m_prevX = x;
    m_prevY = cy;
}

void CViewingDlg::DoLocalViewing(int dx, int dy)
{
    GcComp* comp = m_view->GetDisplayed();
    double turn[3][3];
    if (!comp || !LocalDragTurn(*MainView(), m_mode, dx, dy, m_width, m_height, turn))
        return;
    m_view->Init();
    comp->TransformSpot(turn, m_view->GetUndo());
    m_view->Draw();
}

void CViewingDlg::EndViewing()
{
    GcComp* comp = m_view->GetDisplayed();
    if (m_viewing && comp && m_skeletonUsed && m_savedStyle != GcComp::STYLE_SKELETON) {
        m_view->Init();
        comp->SetStyle(static_cast<GcComp::STYLE>(m_savedStyle));
        m_view->Draw();
    }
    // One mark is set for the whole drag, although each step handed the undo object to
    // TransformSpot.
    if (m_viewing && m_local)
        m_view->GetUndo()->MarkEnd();
    m_viewing = 0;
    m_local = 0;
}

void CViewingDlg::SetValue()
{
    const GlView* v = MainView();
    m_perspAngle = v->GetPerspectiveAngle();
    m_perspTimes = v->GetPerspectiveTimes();
    v->GetAngle(m_angleH, m_angleV, m_angleD);
    v->GetShift(m_shiftH, m_shiftV, m_shiftD);
    m_scale = v->GetScale();
    Reload();
}

void CViewingDlg::OnApply()
{
    if (GetWidget() && !UpdateData(TRUE))
        return;
    m_view->Init();
    GlView* v = MainView();
    v->PerspectiveAngle(m_perspAngle);
    v->PerspectiveTimes(m_perspTimes);
    // A perspective view is set up again with the new angle and distance; a parallel one is not
    // switched over.
    if (v->IsPerspective())
        v->Perspective();
    // The fields hold totals while the calls below add to the current state, so the view is reset
    // first; otherwise applying 30 degrees twice would give 60. The order of the calls matters
    // too, since rotations about different axes do not commute.
    v->ResetModelView();
    v->RotateH(m_angleH);
    v->RotateV(m_angleV);
    v->RotateD(m_angleD);
    v->TranslateH(m_shiftH);
    v->TranslateV(m_shiftV);
    v->TranslateD(m_shiftD);
    v->Scale(m_scale);
    m_view->Draw();
}

void CViewingDlg::OnReset()
{
    m_view->Init();
    MainView()->ResetModelView();
    m_view->Draw();
    // The members are set by hand to match the reset view; the perspective values are not part of
    // the reset and stay.
    m_angleH = m_angleV = m_angleD = 0;
    m_shiftH = m_shiftV = m_shiftD = 0;
    m_scale = 1;
    Reload();
}

namespace {

template <class F>
void Turn(CKesView* view, GlView* v, F change)
{
    view->Init();
    change(*v);
    view->Draw();
}

} // namespace

void CViewingDlg::OnTop()
{
    // Adds a quarter turn to the present orientation, so pressing the button twice turns by 180
    // degrees. The same holds for the next three handlers.
    Turn(m_view, MainView(), [](GlView& v) { v.RotateH(90); });
    SetValue();
}
void CViewingDlg::OnBottom()
{
    Turn(m_view, MainView(), [](GlView& v) { v.RotateH(-90); });
    SetValue();
}
void CViewingDlg::OnLeft()
{
    Turn(m_view, MainView(), [](GlView& v) { v.RotateV(90); });
    SetValue();
}
void CViewingDlg::OnRight()
{
    Turn(m_view, MainView(), [](GlView& v) { v.RotateV(-90); });
    SetValue();
}
void CViewingDlg::OnXy()
{
    Turn(m_view, MainView(), [](GlView& v) {
        v.ResetRotate();
        // Unlike the quarter turns, the plane views start from ResetRotate, so the result does not
        // depend on the former orientation. The matrix exchanges the three axes in a cycle, which
        // is a turn of 120 degrees without mirroring.
        double m[16] = {0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
        v.LoadRotMatrix(m);
    });
    SetValue();
}
void CViewingDlg::OnYz()
{
    // The YZ plane is what the view shows without rotation, so no matrix is loaded.
    Turn(m_view, MainView(), [](GlView& v) { v.ResetRotate(); });
    SetValue();
}
void CViewingDlg::OnZx()
{
    Turn(m_view, MainView(), [](GlView& v) {
        v.ResetRotate();
        // This is the inverse of the matrix in OnXy: the axes cycle the other way round.
        double m[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        v.LoadRotMatrix(m);
    });
    SetValue();
}

} // namespace velt::wd
