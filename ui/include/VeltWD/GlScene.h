#pragma once
// The OpenGL side of the dialog and child-window hosts: a GL widget with the
// renderer, its lights and the one drawable it shows, the display commands
// and the mouse events that GetEvent waits for.
#include "platform/ui/GlHost.h"
#include "platform/ui/Wnd.h"

#include <QPointer>

#include <functional>
#include <memory>

#pragma GCC visibility push(default)

namespace velt::gc {
class GcComp;
}
namespace velt::gc {
class Renderer;
}
class QEventLoop;

namespace velt::wd {

class GlScene {
public:
    GlScene();
    ~GlScene();
    GlScene(const GlScene&) = delete;
    GlScene& operator=(const GlScene&) = delete;

    // Makes the GL widget, child of parent (top level when null).
    platform::ui::GlHost* Create(QWidget* parent);
    platform::ui::GlHost* GetHost() const { return m_host; }
    velt::gc::Renderer* GetRenderer() const { return m_renderer.get(); }
    void SetDisplayed(velt::gc::GcComp* comp) { m_displayed = comp; }
    velt::gc::GcComp* GetDisplayed() const { return m_displayed; }

    // Makes the context current; false while the widget has none.
    bool Init();
    // Asks for a frame (drawn in the widget's paint pass).
    void Draw();
    // Runs around every frame's drawing (the preview's selection colour).
    std::function<void()> beforePaint;
    std::function<void()> afterPaint;

    // Device pixels of the client area (the viewport's size once drawn).
    void GetClientSize(int& w, int& h) const;
    // Logical pixels to device pixels (picks and drags).
    CPoint Device(CPoint p) const;

    void NameOnOff();
    void NumberOnOff();
    void DepthCueOnOff();
    void SetStyle(int style);
    void MaterialOnOff();
    void BackBlack();
    void BackWhite();
    void FourView();
    void Parallel();
    void Perspective();
    // Fits the projection to the drawable (2 x its size about its centre);
    // an empty one keeps the last projection.
    void FitProjection();

    void RecordEvent(int code, CPoint point);
    // Waits without polling for the next mouse event (0 when the window
    // goes or the program quits first).
    int GetEvent(CPoint& point, CRect& rect);
    int IsWaiting() const { return m_waiting; }

private:
    void Paint();
    void Redraw();

    std::unique_ptr<velt::gc::Renderer> m_renderer;
    QPointer<platform::ui::GlHost> m_host;
    velt::gc::GcComp* m_displayed = nullptr;
    int m_width = 0, m_height = 0;
    int m_eventCode = 0;
    CPoint m_eventPoint {0, 0};
    int m_waiting = 0;
    QPointer<QEventLoop> m_eventLoop;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velt::wd

#pragma GCC visibility pop
