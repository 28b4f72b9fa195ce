#pragma once
// The graph view: shows the configuration attached to its painter, owns
// the five graph tool dialogs, turns mouse input into the event stream
// those dialogs read (GetEvent), saves its picture as a bitmap and prints
// it. The monitoring and result viewers derive their views from it.
//
// Painting happens only in the window's paint pass: Draw asks for one at
// once. What the tools show while they run (a crosshair, a rubber
// rectangle, the highlight of a picked curve or point) are marks the view
// keeps and paints over the graph. The client DC that Init makes measures
// texts in the view's fonts; nothing drawn on it shows.
#include "Velt2D/GcGraphConfig.h"
#include "Velt2D/Renderer.h"
#include "platform/Document.h"
#include "platform/ui/Wnd.h"

#include <QImage>

#include <deque>
#include <memory>

#pragma GCC visibility push(default)

class QEventLoop;
class QObject;
class QPainter;
class QPrinter;
class QRect;

namespace velt::g2d {

class CDrawCommentDlg;
class CEraseCommentDlg;
class CInquirePointDlg;
class CInquireStatisticsDlg;
class CViewing2dDlg;

class CGLView : public CWnd, public CDocumentView {
public:
    enum BUFFERTYPE { SINGLE_BUFFER = 0, DOUBLE_BUFFER = 1 };
    enum EVENTTYPE { EVENT_NONE = 0, EVENT_LDOWN = 1, EVENT_LUP = 2, EVENT_RDOWN = 3, EVENT_RUP = 4, EVENT_MOVE = 5 };

    // The buffering mode is kept and not used.
    explicit CGLView(BUFFERTYPE type = DOUBLE_BUFFER);
    ~CGLView() override;

    // Makes the view's window, a child of parent (top level when null), of
    // width x height pixels.
    BOOL Create(QWidget* parent, int width, int height);

    Renderer* GetRenderer() const { return m_renderer.get(); }
    // The view's own configuration of two graphs, attached to the painter
    // at construction. Line and point arrays hung on the two graphs are the
    // view's: DeleteGcContents and the destructor free them.
    GcGraphConfig* GetGraphConfig() { return &m_config; }
    GcGraph* GetGraphs() { return m_graphs; }
    BUFFERTYPE GetBufferType() const { return m_bufferType; }

    // Makes a new client DC.
    virtual void Init();
    // Repaints the view now and forgets the pick highlight; nothing before
    // the first Init.
    virtual void Draw();
    // The picture: background, graphs, comments.
    virtual void OnDraw(CDC* dc);
    // The document changed: the tool dialogs' windows exist (hidden), and
    // the pick is forgotten.
    void OnUpdate(CDocumentView* sender, std::intptr_t hint, void* object) override;

    // Waits in a nested event loop, the mouse held by the view, for the
    // next mouse event of the view and answers it: point is where it
    // happened, rect the client area. When the view's window closes or is
    // hidden, or the program quits, the wait ends as a right-button press,
    // which ends every tool's loop. A wait inside a wait ends at once in
    // the same way: one tool at a time.
    EVENTTYPE GetEvent(CPoint& point, CRect& rect);
    int IsWaiting() const { return m_waiting; }
    // False once the view is destroyed: a tool whose wait ended because
    // its view went away touches nothing more.
    std::shared_ptr<const bool> Alive() const { return m_alive; }

    // The curve picked by the last click outside a tool's wait: 1 with its
    // graph and line, 0 when that click hit nothing.
    int GetPick(int& graph, int& line) const;
    // Null before the first Init.
    CDC* GetClientDC() const { return m_clientDC.get(); }

    // The tools' marks, in the foreground colour over the graph.
    void ShowCrosshair(CPoint point);
    void HideCrosshair();
    void ShowRubberRect(const CRect& rect);
    void HideRubberRect();
    // Picks as the painter makes them; a hit of a curve or point (not of a
    // histogram bar) stays highlighted until the next Draw.
    int PickLine(int x, int y, int& graph, int& line);
    int PickPoint(int x, int y, int& graph, int& line, int& vertex);

    // The picture as painted, marks included.
    QImage RenderImage() const;
    // Draws, then writes the picture as a 24-bit bitmap file; ".bmp" is
    // appended unless the path ends in exactly ".bmp". False, with any
    // older file kept, when it cannot be written.
    bool savetoBitmap(const char* path);

    // Printing: OnPreparePrinting takes the picture; OnPrint puts all of
    // it on the page, as wide or as tall as the page allows, centred the
    // other way. Print does both on a printer; FilePrint asks for one.
    bool OnPreparePrinting();
    void OnPrint(QPainter& painter, const QRect& page);
    bool Print(QPrinter& printer);
    bool FilePrint();

    CDrawCommentDlg* GetDrawCommentDlg() const { return m_drawComment.get(); }
    CEraseCommentDlg* GetEraseCommentDlg() const { return m_eraseComment.get(); }
    CInquirePointDlg* GetInquirePointDlg() const { return m_inquirePoint.get(); }
    CInquireStatisticsDlg* GetInquireStatisticsDlg() const { return m_inquireStatistics.get(); }
    CViewing2dDlg* GetViewing2dDlg() const { return m_viewing.get(); }

protected:
    // Commands the derived views put under their menu items.
    void OnBackColorBlack();
    void OnBackColorWhite();
    // Zoom to a rectangle the user drags; back to the whole graph.
    void OnZoomGraph();
    void OnUnzoomGraph();
    // Frees the lines and points of the two graphs and leaves them empty.
    void DeleteGcContents();

    void OnPaint() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;

private:
    class WindowWatch;
    struct Event {
        EVENTTYPE type;
        CPoint point;
    };
    enum class Highlight { None, Line, Point };

    void RecordEvent(EVENTTYPE type, CPoint point);
    void EndWait();
    void PaintMarks(CDC& dc);

    BUFFERTYPE m_bufferType;
    std::unique_ptr<CDC> m_clientDC;
    EVENTTYPE m_event = EVENT_NONE;
    CPoint m_eventPoint;
    int m_width = 0, m_height = 0;
    int m_waiting = 0;
    int m_pickResult = 0;
    int m_pickGraph = -1, m_pickLine = -1;

    std::unique_ptr<Renderer> m_renderer;
    GcGraphConfig m_config;
    GcGraph m_graphs[2];
    std::unique_ptr<CEraseCommentDlg> m_eraseComment;
    std::unique_ptr<CDrawCommentDlg> m_drawComment;
    std::unique_ptr<CInquirePointDlg> m_inquirePoint;
    std::unique_ptr<CInquireStatisticsDlg> m_inquireStatistics;
    std::unique_ptr<CViewing2dDlg> m_viewing;

    // The wait of GetEvent and the mouse events it has not handed out.
    QEventLoop* m_loop = nullptr;
    std::deque<Event> m_pending;
    std::unique_ptr<QObject> m_watch;

    bool m_crosshair = false;
    CPoint m_crosshairAt;
    bool m_rubber = false;
    CRect m_rubberRect;
    Highlight m_highlight = Highlight::None;
    int m_highlightGraph = -1, m_highlightLine = -1, m_highlightVertex = -1;

    QImage m_printImage;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace velt::g2d

#pragma GCC visibility pop
