#pragma once
// The OpenGL document view every 3D window of the suite is built on: a GL
// host widget, the renderer that composes its frames, the drawable it shows,
// the display commands, a blocking mouse-event reader, bitmaps and films of
// its framebuffer.
#include "VeltBS/CBmpFile.h"
#include "VeltWD/AviRec.h"
#include "VeltWD/ViewingDlg.h"
#include "VeltGC/UndoGcList.h"
#include "platform/ui/GlHost.h"
#include "platform/ui/Wnd.h"

#include <QPointer>

#include <memory>

#pragma GCC visibility push(default)

namespace velt::gc {
class GcComp;
}
namespace velt::gc {
class Renderer;
}
class QPainter;
class QImage;
class QEventLoop;
class QPrinter;

namespace velt::wd {

class CKesView : public CWnd {
public:
    enum BUFFERTYPE { SINGLE_BUFFER = 0, DOUBLE_BUFFER = 1 };
    enum EVENTTYPE { EVENT_NONE = 0, EVENT_LDOWN = 1, EVENT_LUP = 2, EVENT_RDOWN = 3, EVENT_RUP = 4, EVENT_MOVE = 5 };

    explicit CKesView(BUFFERTYPE type = DOUBLE_BUFFER);
    ~CKesView() override;

    // Makes the view's window: a GL host, child of parent (top level when
    // null), of width x height logical pixels.
    BOOL Create(QWidget* parent, int width, int height);
    platform::ui::GlHost* GetHost() const { return m_host; }

    // The document changed: the viewing dialog's window exists (hidden)
    // before the first drag.
    virtual void OnUpdate();

    // Makes the view's context current.
    virtual void Init();
    // One frame: the scene, overlays and the foreground list.
    virtual void Draw();
    velt::gc::Renderer* GetRenderer() const { return m_renderer.get(); }
    // Re-reads the settings files when they changed and applies the lights.
    void InitKesEnv();

    // Last size of the viewport, device pixels.
    void GetClientSize(int& w, int& h) const
    {
        w = m_clientWidth;
        h = m_clientHeight;
    }
    CViewingDlg* GetViewing() const { return m_viewing.get(); }
    // Viewing commands: they set the mouse mode of the controller.
    void Selection() { m_viewing->OnSelect(); }
    void RotateH() { m_viewing->OnRotateh(); }
    void RotateV() { m_viewing->OnRotatev(); }
    void RotateD() { m_viewing->OnRotated(); }
    void RotateF() { m_viewing->OnRotatef(); }
    void MoveH() { m_viewing->OnMoveh(); }
    void MoveV() { m_viewing->OnMovev(); }
    void MoveD() { m_viewing->OnMoved(); }
    void MoveF() { m_viewing->OnMovef(); }
    void Scale() { m_viewing->OnScale(); }
    void Top() { m_viewing->OnTop(); }
    void Bottom() { m_viewing->OnBottom(); }
    void Left() { m_viewing->OnLeft(); }
    void Right() { m_viewing->OnRight(); }
    void Xyplane() { m_viewing->OnXy(); }
    void Yzplane() { m_viewing->OnYz(); }
    void Zxplane() { m_viewing->OnZx(); }
    void ResetView() { m_viewing->OnReset(); }

    void SetDisplayed(velt::gc::GcComp* comp) { m_displayed = comp; }
    velt::gc::GcComp* GetDisplayed() const { return m_displayed; }
    velt::gc::UndoGcList* GetUndo() { return &m_undo; }

    virtual void NameOnOff();
    virtual void NumberOnOff();
    virtual void XyzAxisOnOff();
    virtual void DepthCueOnOff();
    virtual void SymbolStyle();
    virtual void SkeletonStyle();
    virtual void WireframeStyle();
    virtual void SolidStyle();
    virtual void SpacefillStyle();
    virtual void LineStyle();
    virtual void BackBlack();
    virtual void BackWhite();
    virtual void MaterialOnOff();
    virtual void LightSrcOnOff();
    void FourView();
    void Parallel();
    void Perspective();

    // Waits, without polling, for the next mouse event of the view and
    // answers it (0 when the window closed or the program quits first);
    // point is where it happened, rect the client area.
    int GetEvent(CPoint& point, CRect& rect);
    int IsWaiting() const { return m_waiting; }
    int GetEventCode() const { return m_eventCode; }

    // The frame as drawn after Draw, overlays included: rows bottom-up,
    // blue, green, red, padded to 4 bytes.
    bool Capture(velt::base::Dib24& image);
    // Writes the client area as a 24-bit BMP (".bmp" appended by the naming
    // rule); false, with no file left, when it cannot be written.
    bool savetoBitmap(const char* name);

    // Films of the view: BeginAvi opens one of at most frames frames (the
    // first frame comes from the first WriteAvi); WriteAvi adds the current
    // image; EndAvi fills the film up with it to its frame limit and closes
    // it. A frame of another size than the first is scaled to the film's.
    int BeginAvi(const char* name, int frames, int rate);
    int WriteAvi();
    void EndAvi();
    CAviRec* GetAviRec() { return &m_avi; }

    // Printing: OnPreparePrinting takes the picture of the view as drawn;
    // OnPrint puts it on a page at its real size, whole width or height,
    // centred. Print does both; FilePrint asks for the printer first.
    bool OnPreparePrinting();
    bool OnPrint(QPrinter& printer);
    bool Print(QPrinter& printer);
    bool FilePrint();

    // The box that shows where a comment will go while it is placed
    // (client logical pixels), drawn over the frame; shown 0 removes it.
    void SetPlacementBox(int shown, CRect rc);
    int IsPlacementBoxShown() const { return m_boxShown; }

    // Frames drawn since the window was made (tests and films).
    int GetFrameCount() const { return m_frames; }

protected:
    // Texts and marks painted with QPainter over the GL frame in the same
    // paint pass, when HasOverlay answers true.
    virtual bool HasOverlay() const;
    virtual void PaintOverlay(QPainter& painter);
    // A rectangle (client device pixels) drawn in XOR over the frame, such
    // as a selection band; false when there is none.
    virtual bool GetBand(CRect& device) const;
    // Hooks of the GL host: context (re)made, size in device pixels.
    virtual void OnGlInitialize();
    virtual void OnGlResize(int w, int h);

    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

    void RecordEvent(EVENTTYPE code, CPoint point);
    void ApplyLights();
    void SetStyleOf(int style);

    BUFFERTYPE m_bufferType;
    std::unique_ptr<velt::gc::Renderer> m_renderer;
    std::unique_ptr<CViewingDlg> m_viewing;
    velt::gc::GcComp* m_displayed = nullptr;
    velt::gc::UndoGcList m_undo;
    int m_eventCode = 0;
    CPoint m_eventPoint {0, 0};
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_waiting = 0;
    int m_initialized = 0;
    int m_frames = 0;
    CAviRec m_avi;

private:
    void Paint();
    void PaintPlacementBox();
    void PaintXorRect(double left, double top, double right, double bottom);
    QImage Grab();
    bool FilmFrame(std::string& bits);

    QPointer<platform::ui::GlHost> m_host;
    QPointer<QEventLoop> m_eventLoop;
    std::unique_ptr<QImage> m_printImage;
    int m_boxShown = 0;
    CRect m_box;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velt::wd

#pragma GCC visibility pop
