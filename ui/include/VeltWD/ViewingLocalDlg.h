#pragma once
// Local viewing of the editing view: the selection turned by typed angles
// (CViewingLocalDlg), or by a mouse drag in a modal loop (CViewingLcl).
#include "VeltWD/ViewingDlg.h"
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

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
    CKesView* m_view;
};

// A controller whose drag turns the selected molecules of a view in a modal
// loop over the view's GetEvent (no undo).
class CViewingLcl {
public:
    explicit CViewingLcl(CMcrView* view) : m_view(view) { }

    VIEWTYPE GetViewMode() const { return m_mode; }
    void OnChangeMode(VIEWTYPE mode) { m_mode = mode; }
    void OnRotateh() { m_mode = VIEW_ROTATE_H; }
    void OnRotatev() { m_mode = VIEW_ROTATE_V; }
    void OnRotated() { m_mode = VIEW_ROTATE_D; }
    void OnRotatef() { m_mode = VIEW_ROTATE_F; }
    void OnMoveh() { m_mode = VIEW_MOVE_H; }
    void OnMovev() { m_mode = VIEW_MOVE_V; }
    void OnMoved() { m_mode = VIEW_MOVE_D; }
    void OnMovef() { m_mode = VIEW_MOVE_F; }
    void OnScale() { m_mode = VIEW_SCALE; }
    void OnSelect() { m_mode = VIEW_SELECT; }

    // The drag that a left press at point (client logical pixels) starts,
    // until the button is released.
    void OnViewing(CPoint point);

private:
    CMcrView* m_view;
    VIEWTYPE m_mode = VIEW_SELECT;
};

} // namespace velt::wd

#pragma GCC visibility pop
