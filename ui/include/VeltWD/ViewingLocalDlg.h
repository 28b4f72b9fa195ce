#pragma once
// Local viewing of the editing view: the selection turned by typed angles
// (CViewingLocalDlg), or by a mouse drag in a modal loop (CViewingLcl).
#include "VeltWD/ViewingDlg.h"
#include "platform/ui/Dialog.h"

namespace velt::wd {

class CKesView;
class CMcrView;

class CViewingLocalDlg : public CDialog {
public:
    enum { IDD = 810 };
    enum : UINT { IDC_ANGLE_H = 1136, IDC_ANGLE_V = 1137, IDC_ANGLE_D = 1138, IDC_APPLY = 1143, IDC_RESET = 1144 };

    explicit CViewingLocalDlg(CKesView* view, CWnd* parent = nullptr);

    void Update();
    void Show();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    // Turns the selection by the angles about H, V, D, as one undo step.
    void OnApply();
    void OnReset();
    void OnOK() override { OnApply(); }
    void OnCancel() override;

    double m_angleH = 0, m_angleV = 0, m_angleD = 0;

private:
    CKesView* view_;
};

// A controller whose drag turns the selected molecules of a view in a modal
// loop over the view's GetEvent (no undo).
class CViewingLcl {
public:
    explicit CViewingLcl(CMcrView* view) : view_(view) { }

    VIEWTYPE GetViewMode() const { return mode_; }
    void OnChangeMode(VIEWTYPE mode) { mode_ = mode; }
    void OnRotateh() { mode_ = VIEW_ROTATE_H; }
    void OnRotatev() { mode_ = VIEW_ROTATE_V; }
    void OnRotated() { mode_ = VIEW_ROTATE_D; }
    void OnRotatef() { mode_ = VIEW_ROTATE_F; }
    void OnMoveh() { mode_ = VIEW_MOVE_H; }
    void OnMovev() { mode_ = VIEW_MOVE_V; }
    void OnMoved() { mode_ = VIEW_MOVE_D; }
    void OnMovef() { mode_ = VIEW_MOVE_F; }
    void OnScale() { mode_ = VIEW_SCALE; }
    void OnSelect() { mode_ = VIEW_SELECT; }

    // The drag that a left press at point (client logical pixels) starts,
    // until the button is released.
    void OnViewing(CPoint point);

private:
    CMcrView* view_;
    VIEWTYPE mode_ = VIEW_SELECT;
};

} // namespace velt::wd
