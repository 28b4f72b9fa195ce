#pragma once
// Mouse viewing of a 3D window: the mode a drag works in, and the drag
// rules that turn mouse motion into rotation, shift and scale of the main
// view.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::gc {
class GlView;
}

namespace velt::wd {

class CKesView;

// What a drag does (the same numbers in every controller).
enum VIEWTYPE {
    VIEW_ROTATE_H = 0,
    VIEW_ROTATE_V = 1,
    VIEW_ROTATE_D = 2,
    VIEW_ROTATE_F = 3,
    VIEW_MOVE_H = 4,
    VIEW_MOVE_V = 5,
    VIEW_MOVE_D = 6,
    VIEW_MOVE_F = 7,
    VIEW_SCALE = 8,
    VIEW_SELECT = 9,
};

// One step of a drag of (dx, dy) device pixels (dy counted upwards) in a
// client area of w x h on a projection area of areaW x areaH: changes the
// view by the mode's rule; false when the mode's delta is 0.
bool ApplyDragRule(velt::gc::GlView& view, int mode, int dx, int dy, int w, int h, double areaW, double areaH);
// The same step of a drag that turns only the selection: the turn, as a
// 3 x 3 matrix for GcComp::TransformSpot, that the mode makes of it; false
// when the mode turns nothing or its delta is 0.
bool LocalDragTurn(velt::gc::GlView& view, int mode, int dx, int dy, int w, int h, double turn[3][3]);

// The viewing controller of a CKesView: mode, drag and the numeric
// orientation (angles, shifts, scale), and the modeless dialog that shows
// and applies them.
class CViewingDlg : public CDialog {
public:
    enum { IDD = 502 };
    enum : UINT {
        IDC_ANGLE_H = 1136,
        IDC_ANGLE_V = 1137,
        IDC_ANGLE_D = 1138,
        IDC_SHIFT_H = 1139,
        IDC_SHIFT_V = 1140,
        IDC_SHIFT_D = 1141,
        IDC_SCALE = 1142,
        IDC_APPLY = 1143,
        IDC_RESET = 1144,
        IDC_TOP = 1129,
        IDC_BOTTOM = 1130,
        IDC_LEFT = 1131,
        IDC_RIGHT = 1132,
        IDC_XY = 1133,
        IDC_YZ = 1134,
        IDC_ZX = 1135,
        IDC_CLOSE = 8000,
        IDC_SKELETON = 8067,
        IDC_PERSP_ANGLE = 8133,
        IDC_PERSP_TIMES = 8134
    };

    explicit CViewingDlg(CKesView* view, CWnd* parent = nullptr);
    ~CViewingDlg() override;

    // Creates the window hidden the first time; Show shows it.
    void Update();
    void Show();
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override { OnApply(); }
    void OnCancel() override;

    VIEWTYPE GetViewMode() const { return m_mode; }
    int IsViewing() const { return m_viewing; }
    void EnableLocalViewing(int on) { m_local = on; }

    void OnChangeMode(VIEWTYPE mode);
    void OnRotateh() { OnChangeMode(VIEW_ROTATE_H); }
    void OnRotatev() { OnChangeMode(VIEW_ROTATE_V); }
    void OnRotated() { OnChangeMode(VIEW_ROTATE_D); }
    void OnRotatef() { OnChangeMode(VIEW_ROTATE_F); }
    void OnMoveh() { OnChangeMode(VIEW_MOVE_H); }
    void OnMovev() { OnChangeMode(VIEW_MOVE_V); }
    void OnMoved() { OnChangeMode(VIEW_MOVE_D); }
    void OnMovef() { OnChangeMode(VIEW_MOVE_F); }
    void OnScale() { OnChangeMode(VIEW_SCALE); }
    void OnSelect() { OnChangeMode(VIEW_SELECT); }

    // Points in client device pixels, y downwards.
    void BeginViewing(int x, int y);
    void DoViewing(int x, int y);
    void EndViewing();

    // Typed orientation: the values below, applied in the order angles H,
    // V, D, shifts H, V, D, scale from the reset view.
    void OnApply();
    void OnReset();
    void OnTop();
    void OnBottom();
    void OnLeft();
    void OnRight();
    void OnXy();
    void OnYz();
    void OnZx();
    // Reads angles, shifts, scale and the perspective values from the view
    // (and shows them when the window exists).
    void SetValue();

    double m_angleH = 0, m_angleV = 0, m_angleD = 0;
    double m_shiftH = 0, m_shiftV = 0, m_shiftD = 0;
    double m_scale = 1;
    int m_skeleton = 1; // draw as a skeleton while dragging
    double m_perspAngle = 0, m_perspTimes = 0;

private:
    velt::gc::GlView* MainView() const;
    void DoLocalViewing(int dx, int dy);
    void Redraw();
    void Reload();

    CKesView* m_view;
    VIEWTYPE m_mode = VIEW_SELECT;
    int m_prevX = 0, m_prevY = 0;
    int m_width = 0, m_height = 0;
    double m_areaW = 0, m_areaH = 0;
    int m_savedStyle = 0;
    int m_skeletonUsed = 1;
    int m_viewing = 0;
    int m_local = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
