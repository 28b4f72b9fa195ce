#pragma once
// The viewing controllers of the dialog and child-window hosts: the drag
// rules of the view's controller without its dialog.
#include "VeltWD/ViewingDlg.h"
#include "platform/ui/Geometry.h"

#pragma GCC visibility push(default)

namespace velt::gc {
class Renderer;
}

namespace velt::wd {

class CKesDlg;
class CKesWnd;

class GlScene;

// Angles, shifts, scale and the numeric commands on a scene's main view.
class ViewingValues {
public:
    virtual ~ViewingValues() = default;

    VIEWTYPE GetViewMode() const { return m_mode; }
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
    virtual void OnChangeMode(VIEWTYPE mode) { m_mode = mode; }

    void OnApply();
    void OnReset();
    void OnTop();
    void OnBottom();
    void OnLeft();
    void OnRight();
    void OnXy();
    void OnYz();
    void OnZx();
    void SetValue();

    double m_angleH = 0, m_angleV = 0, m_angleD = 0;
    double m_shiftH = 0, m_shiftV = 0, m_shiftD = 0;
    double m_scale = 1;

protected:
    explicit ViewingValues(GlScene* scene) : m_scene(scene) { }
    velt::gc::GlView* MainView() const;
    template <class F>
    void Turn(F change);

    GlScene* m_scene;
    VIEWTYPE m_mode = VIEW_SELECT;
};

// The controller of a CKesDlg: a drag is a modal loop over GetEvent.
class CViewingTmp : public velt::wd::ViewingValues {
public:
    explicit CViewingTmp(CKesDlg* dialog);
    // Runs the drag that a left press at point (client logical pixels)
    // starts, until the button is released.
    void OnViewing(CPoint point);

private:
    CKesDlg* m_dialog;
};

// The controller of a CKesWnd: drags by Begin/Do/EndViewing.
class CViewing4KesWnd : public velt::wd::ViewingValues {
public:
    explicit CViewing4KesWnd(CKesWnd* window);
    ~CViewing4KesWnd() override;

    int IsViewing() const { return m_viewing; }
    void EnableLocalViewing(int on) { m_local = on; }
    void OnChangeMode(VIEWTYPE mode) override;
    // Points in device pixels, y downwards.
    void BeginViewing(int x, int y);
    void DoViewing(int x, int y);
    void EndViewing();

private:
    void DoLocalViewing(int dx, int dy);

    int m_prevX = 0, m_prevY = 0;
    int m_width = 0, m_height = 0;
    double m_areaW = 0, m_areaH = 0;
    int m_viewing = 0;
    int m_local = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
