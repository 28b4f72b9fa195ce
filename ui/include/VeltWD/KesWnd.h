/*
 * Turns window commands into calls on two members: display toggles and drawing styles go to
 * scene_, while selection, movement, scaling and view directions go to the controller in viewing_.
 * The forwards return nothing, so a caller can't learn from them whether a command took effect.
 * Mouse input enters through the protected handler overrides instead. The controller is used
 * without a null test, so viewing_ must be set before any of its commands is called.
 */
#pragma once
// A child window with a 3D scene: the renderer, one drawable, the display
// commands and a viewing controller driven by the window's mouse handlers.
#include "VeltWD/GlScene.h"
#include "VeltWD/ViewingTmp.h"
#include "platform/ui/Wnd.h"

#include <memory>

namespace velt::wd {

class CKesWnd : public CWnd {
public:
    enum EVENTTYPE { EVENT_NONE = 0, EVENT_LDOWN = 1, EVENT_LUP = 2, EVENT_RDOWN = 3, EVENT_RUP = 4, EVENT_MOVE = 5 };

    CKesWnd();
    ~CKesWnd() override;

    // Makes the window inside parent (top level when null) at rc.
    BOOL Create(CWnd* parent, const CRect& rc, UINT id = 0);
    BOOL Create(QWidget* parent, int width, int height);

    virtual void Init();
    virtual void Draw();
    velt::gc::Renderer* GetRenderer() const { return scene_.GetRenderer(); }
    velt::wd::GlScene& GetScene() { return scene_; }
    platform::ui::GlHost* GetHost() const { return scene_.GetHost(); }
    // The window keeps ownership; the pointer is good only while viewing_ holds that controller.
    CViewing4KesWnd* GetViewing() const { return viewing_.get(); }
    void SetDisplayed(velt::gc::GcComp* comp) { scene_.SetDisplayed(comp); }
    velt::gc::GcComp* GetDisplayed() const { return scene_.GetDisplayed(); }
    // Stores the flag and nothing more, with no redraw. It starts at 0 here, while CMainView
    // starts its own flag at 1.
    void EnableLocalViewing(int on) { localViewing_ = on; }

    // Both arguments are handed on by reference, so the scene can change the caller's point and
    // rectangle.
    int GetEvent(CPoint& point, CRect& rect) { return scene_.GetEvent(point, rect); }

    void FourView() { scene_.FourView(); }
    void Parallel() { scene_.Parallel(); }
    void Perspective() { scene_.Perspective(); }
    void NameOnOff() { scene_.NameOnOff(); }
    void NumberOnOff() { scene_.NumberOnOff(); }
    void DepthCueOnOff() { scene_.DepthCueOnOff(); }
    void SymbolStyle() { scene_.SetStyle(0); }
    void SkeletonStyle() { scene_.SetStyle(1); }
    void WireframeStyle() { scene_.SetStyle(2); }
    void SolidStyle() { scene_.SetStyle(3); }
    void SpacefillStyle() { scene_.SetStyle(4); }
    // The styles run from 0 to 4 and then jump to 6, the same numbers CMcrView passes to
    // SpotStyle.
    void LineStyle() { scene_.SetStyle(6); }
    void MaterialOnOff() { scene_.MaterialOnOff(); }
    void BackBlack() { scene_.BackBlack(); }
    void BackWhite() { scene_.BackWhite(); }

    void Selection() { viewing_->OnSelect(); }
    void RotateF() { viewing_->OnRotatef(); }
    void RotateH() { viewing_->OnRotateh(); }
    void RotateV() { viewing_->OnRotatev(); }
    void RotateD() { viewing_->OnRotated(); }
    void MoveF() { viewing_->OnMovef(); }
    void MoveH() { viewing_->OnMoveh(); }
    void MoveV() { viewing_->OnMovev(); }
    void MoveD() { viewing_->OnMoved(); }
    void Scale() { viewing_->OnScale(); }
    void Top() { viewing_->OnTop(); }
    void Bottom() { viewing_->OnBottom(); }
    void Left() { viewing_->OnLeft(); }
    void Right() { viewing_->OnRight(); }
    void Xyplane() { viewing_->OnXy(); }
    void Yzplane() { viewing_->OnYz(); }
    void Zxplane() { viewing_->OnZx(); }
    void ResetView() { viewing_->OnReset(); }

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

    velt::wd::GlScene scene_;
    // Declared after scene_, so it is destroyed first, while the scene still exists.
    std::unique_ptr<CViewing4KesWnd> viewing_;
    int localViewing_ = 0;
};

} // namespace velt::wd
