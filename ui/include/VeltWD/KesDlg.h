/*
 * Joins a scene and a viewing controller behind one dialog base. Display commands and the event
 * wait go straight to the scene, while rotations, moves, scaling and preset directions go to the
 * controller. A derived dialog hands over its drawable with SetDisplayed before there is anything
 * to show.
 */
#pragma once
// A dialog with a 3D scene on its GL area: the renderer, one drawable, the
// display commands and a viewing controller whose drags run as a modal loop.
#include "VeltWD/GlScene.h"
#include "VeltWD/ViewingTmp.h"
#include "platform/ui/Dialog.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::wd {

class CKesDlg : public CDialog {
public:
    enum EVENTTYPE { EVENT_NONE = 0, EVENT_LDOWN = 1, EVENT_LUP = 2, EVENT_RDOWN = 3, EVENT_RUP = 4, EVENT_MOVE = 5 };
    // The area of a template that receives the GL widget (the whole dialog
    // when the template has none).
    enum : UINT { IDC_GLAREA = 1230 };

    explicit CKesDlg(UINT templateId, CWnd* parent = nullptr);
    // Defined out of line because deleting m_area needs the full definition of Area, which is only
    // declared here.
    ~CKesDlg() override;

    BOOL OnInitDialog() override;

    // Returns nothing, so a caller can't learn here that the widget has no context; GlScene::Init
    // reports that as false.
    virtual void Init();
    virtual void Draw();
    velt::gc::Renderer* GetRenderer() const { return m_scene.GetRenderer(); }
    velt::wd::GlScene& GetScene() { return m_scene; }
    platform::ui::GlHost* GetHost() const { return m_scene.GetHost(); }
    CViewingTmp* GetViewing() const { return m_viewing.get(); }
    // Keeps a plain pointer without taking ownership: the drawable must outlive its display, or be
    // replaced by null first.
    void SetDisplayed(velt::gc::GcComp* comp) { m_scene.SetDisplayed(comp); }
    velt::gc::GcComp* GetDisplayed() const { return m_scene.GetDisplayed(); }

    // Blocks until a mouse event arrives; 0, equal to EVENT_NONE, means that the window went or
    // the program quits.
    int GetEvent(CPoint& point, CRect& rect) { return m_scene.GetEvent(point, rect); }
    int IsWaiting() const { return m_scene.IsWaiting(); }

    // These calls bypass the virtual Init and Draw above, so an override in a derived dialog isn't
    // called from here.
    void FourView() { m_scene.FourView(); }
    void Parallel() { m_scene.Parallel(); }
    void Perspective() { m_scene.Perspective(); }
    void NameOnOff() { m_scene.NameOnOff(); }
    void NumberOnOff() { m_scene.NumberOnOff(); }
    void DepthCueOnOff() { m_scene.DepthCueOnOff(); }
    void SymbolStyle() { m_scene.SetStyle(0); }
    void SkeletonStyle() { m_scene.SetStyle(1); }
    void WireframeStyle() { m_scene.SetStyle(2); }
    void SolidStyle() { m_scene.SetStyle(3); }
    void SpacefillStyle() { m_scene.SetStyle(4); }
    // Style codes aren't consecutive here: 6 follows 4.
    void LineStyle() { m_scene.SetStyle(6); }
    void MaterialOnOff() { m_scene.MaterialOnOff(); }
    void BackBlack() { m_scene.BackBlack(); }
    void BackWhite() { m_scene.BackWhite(); }

    // The viewing commands dereference m_viewing unchecked, so the controller must exist first.
    void Selection() { m_viewing->OnSelect(); }
    void RotateF() { m_viewing->OnRotatef(); }
    void RotateH() { m_viewing->OnRotateh(); }
    void RotateV() { m_viewing->OnRotatev(); }
    void RotateD() { m_viewing->OnRotated(); }
    void MoveF() { m_viewing->OnMovef(); }
    void MoveH() { m_viewing->OnMoveh(); }
    void MoveV() { m_viewing->OnMovev(); }
    void MoveD() { m_viewing->OnMoved(); }
    void Scale() { m_viewing->OnScale(); }
    void Top() { m_viewing->OnTop(); }
    void Bottom() { m_viewing->OnBottom(); }
    void Left() { m_viewing->OnLeft(); }
    void Right() { m_viewing->OnRight(); }
    void Xyplane() { m_viewing->OnXy(); }
    void Yzplane() { m_viewing->OnYz(); }
    void Zxplane() { m_viewing->OnZx(); }
    void ResetView() { m_viewing->OnReset(); }

    // Mouse on the GL area (client logical pixels of the area).
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

private:
    class Area;
    // Declared first and so destroyed last, after m_area and m_viewing.
    velt::wd::GlScene m_scene;
    std::unique_ptr<CViewingTmp> m_viewing;
    std::unique_ptr<Area> m_area;
};

} // namespace velt::wd

#pragma GCC visibility pop
