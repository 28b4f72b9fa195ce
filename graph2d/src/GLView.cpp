/*
 * Draws graphs in a Qt widget and turns mouse input into events for the tool dialogs. In OnPaint
 * the renderer draws graph and comments, then the picked mark, crosshair and rubber rectangle go
 * on top from member state. Tools call GetEvent, which blocks in a nested event loop until
 * RecordEvent queues something or the window goes away; outside such a wait, a button press picks
 * a line instead. Init has to run before Draw has any effect. The view owns the graphs' line and
 * vertex arrays.
 */
#include "Velt2D/GLView.h"

#include "Velt2D/DrawCommentDlg.h"
#include "Velt2D/EraseCommentDlg.h"
#include "Velt2D/InquirePointDlg.h"
#include "Velt2D/InquireStatisticsDlg.h"
#include "Velt2D/Viewing2dDlg.h"
#include "VeltBS/CBmpFile.h"
#include "platform/ui/MotionJpeg.h"
#include "platform/ui/Printing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QWidget>

namespace velt::g2d {

// Ends a tool's wait when the view's window goes out of sight.
class CGLView::WindowWatch : public QObject {
public:
    explicit WindowWatch(CGLView* view) : m_view(view) { }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A hidden window gets no more mouse input, so a waiting tool would never return.
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            m_view->EndWait();
        // False lets the widget handle the event as usual.
        return false;
    }

private:
    CGLView* m_view;
};

CGLView::CGLView(BUFFERTYPE type) : m_bufferType(type), m_renderer(std::make_unique<Renderer>())
{
    m_config.setGraph(2, m_graphs);
    m_renderer->set(&m_config);
    m_eraseComment = std::make_unique<CEraseCommentDlg>(this);
    // The erase dialog has to exist first, since this one keeps a pointer to it.
    m_drawComment = std::make_unique<CDrawCommentDlg>(this, m_eraseComment.get());
    m_inquirePoint = std::make_unique<CInquirePointDlg>(this);
    m_inquireStatistics = std::make_unique<CInquireStatisticsDlg>(this);
    m_viewing = std::make_unique<CViewing2dDlg>(this);
}

CGLView::~CGLView()
{
    *m_alive = false;
    // Makes a GetEvent still on the stack return; it finds the flag cleared and leaves the members
    // alone.
    EndWait();
    // Goes before the erase dialog it points to.
    m_drawComment.reset();
    m_eraseComment.reset();
    m_inquirePoint.reset();
    m_inquireStatistics.reset();
    m_viewing.reset();
    m_clientDC.reset();
    if (QWidget* w = GetWidget()) {
        w->removeEventFilter(m_watch.get());
        Detach();
        delete w;
    }
    // The renderer was given m_config, which refers to the graphs, so it goes before their arrays
    // are freed.
    m_renderer.reset();
    DeleteGcContents();
}

BOOL CGLView::Create(QWidget* parent, int width, int height)
{
    if (GetWidget())
        return FALSE;
    auto* widget = new QWidget(parent);
    // Qt no longer clears the background, so OnDraw has to fill the whole area.
    widget->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is down and the crosshair could not
    // follow the mouse.
    widget->setMouseTracking(true);
    widget->resize(width, height);
    Attach(widget);
    m_watch = std::make_unique<WindowWatch>(this);
    widget->installEventFilter(m_watch.get());
    m_renderer->setViewport(0, 0, width, height);
    m_width = width;
    m_height = height;
    return TRUE;
}

void CGLView::Init()
{
    m_clientDC = std::make_unique<CImageDC>(1, 1);
}

void CGLView::Draw()
{
    if (!m_clientDC)
        return;
    // Drops the mark of the last pick, so a new pick has to come after Draw.
    m_highlight = Highlight::None;
    if (QWidget* w = GetWidget())
        w->repaint();
}

void CGLView::OnDraw(CDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    m_renderer->clear(dc, &rc);
    m_renderer->drawGraph(dc);
    m_renderer->drawComments(dc);
}

void CGLView::OnPaint()
{
    CPaintDC dc(this);
    OnDraw(&dc);
    PaintMarks(dc);
}

void CGLView::PaintMarks(CDC& dc)
{
    if (m_highlight == Highlight::Line)
        m_renderer->drawPickedLine(&dc, m_highlightGraph, m_highlightLine);
    else if (m_highlight == Highlight::Point)
        m_renderer->drawPickedPoint(&dc, m_highlightGraph, m_highlightLine, m_highlightVertex);
    if (!m_crosshair && !m_rubber)
        return;
    // Where the old marks were drawn in exclusive-or with white, they are
    // drawn in the colour that gave over the background.
    const int v = m_renderer->getBackground() == Renderer::WHITE ? 0 : 255;
    CRect rc;
    GetClientRect(&rc);
    if (m_crosshair) {
        m_renderer->Polyline(&dc, rc.left, m_crosshairAt.y, rc.right, m_crosshairAt.y, v, v, v);
        m_renderer->Polyline(&dc, m_crosshairAt.x, rc.bottom, m_crosshairAt.x, rc.top, v, v, v);
    }
    if (m_rubber)
        m_renderer->FrameRect(&dc, m_rubberRect.left, m_rubberRect.top, m_rubberRect.right, m_rubberRect.bottom, v, v,
                              v);
}

void CGLView::OnSize(UINT, int cx, int cy)
{
    m_renderer->setViewport(0, 0, cx, cy);
    m_width = cx;
    m_height = cy;
}

void CGLView::OnUpdate(CDocumentView*, std::intptr_t, void*)
{
    m_viewing->Update();
    m_drawComment->Update();
    m_eraseComment->Update();
    m_inquirePoint->Update();
    m_inquireStatistics->Update();
    // The data may have changed, so the old indices no longer stand for a line.
    m_pickResult = 0;
    m_pickGraph = m_pickLine = -1;
}

int CGLView::GetPick(int& graph, int& line) const
{
    graph = m_pickGraph;
    line = m_pickLine;
    return m_pickResult;
}

// ----------------------------------------------------------- marks

void CGLView::ShowCrosshair(CPoint point)
{
    m_crosshair = true;
    m_crosshairAt = point;
    Invalidate();
}

void CGLView::HideCrosshair()
{
    // Saves a repaint when nothing is shown.
    if (!m_crosshair)
        return;
    m_crosshair = false;
    Invalidate();
}

void CGLView::ShowRubberRect(const CRect& rect)
{
    m_rubber = true;
    m_rubberRect = rect;
    Invalidate();
}

void CGLView::HideRubberRect()
{
    if (!m_rubber)
        return;
    m_rubber = false;
    Invalidate();
}

int CGLView::PickLine(int x, int y, int& graph, int& line)
{
    const int hit = m_renderer->pickGraph(nullptr, x, y, graph, line);
    const GcGraphConfig* c = m_renderer->getGcGraphConfig();
    // A hit in a HIST_ON graph is still answered, but gets no mark.
    if (hit && c && c->type != GcGraphConfig::HIST_ON) {
        m_highlight = Highlight::Line;
        m_highlightGraph = graph;
        m_highlightLine = line;
        Invalidate();
    }
    return hit;
}

int CGLView::PickPoint(int x, int y, int& graph, int& line, int& vertex)
{
    const int hit = m_renderer->pickGraph(nullptr, x, y, graph, line, vertex);
    const GcGraphConfig* c = m_renderer->getGcGraphConfig();
    if (hit && c && c->type != GcGraphConfig::HIST_ON) {
        m_highlight = Highlight::Point;
        m_highlightGraph = graph;
        m_highlightLine = line;
        m_highlightVertex = vertex;
        Invalidate();
    }
    return hit;
}

// ----------------------------------------------------------- mouse

void CGLView::RecordEvent(EVENTTYPE type, CPoint point)
{
    if (m_waiting) {
        // Several events can arrive before the loop has ended; the queue keeps them in order for
        // the next calls of GetEvent.
        m_pending.push_back({type, point});
        if (m_loop)
            m_loop->exit(1);
        return;
    }
    // Input outside a tool's wait: what an ended tool left unread is stale.
    m_pending.clear();
    m_event = type;
    m_eventPoint = point;
}

void CGLView::EndWait()
{
    if (m_loop)
        m_loop->exit(1);
}

CGLView::EVENTTYPE CGLView::GetEvent(CPoint& point, CRect& rect)
{
    QWidget* widget = GetWidget();
    // Queued events are served first, without waiting.
    if (m_pending.empty()) {
        // Only one wait can run at a time, and an unseen window gets no clicks. Both cases answer
        // a right click, on which a tool ends.
        if (m_waiting || !widget || !widget->isVisible()) {
            point = m_eventPoint;
            GetClientRect(&rect);
            return EVENT_RDOWN;
        }
        m_waiting = 1;
        QEventLoop loop;
        m_loop = &loop;
        widget->grabMouse();
        // Covers a widget deleted by its Qt parent rather than by the view.
        QObject::connect(widget, &QObject::destroyed, &loop, [&loop]() { loop.exit(1); });
        // Our own ends exit with 1; anything else is the program quitting.
        const std::shared_ptr<bool> alive = m_alive;
        const int code = loop.exec();
        // Passes a quit on, as this inner loop has taken the exit code.
        if (code != 1 && QCoreApplication::instance())
            QCoreApplication::exit(code);
        // The view died during the loop; no member may be touched, and point and rect stay unset.
        if (!*alive)
            return EVENT_RDOWN;
        m_loop = nullptr;
        m_waiting = 0;
        // Asked for again, because the widget may have gone while the view lives on.
        if (QWidget* w = GetWidget())
            w->releaseMouse();
    }
    GetClientRect(&rect);
    if (m_pending.empty()) {
        // The window went away or the program quits.
        point = m_eventPoint;
        return EVENT_RDOWN;
    }
    const Event e = m_pending.front();
    m_pending.pop_front();
    m_event = e.type;
    m_eventPoint = e.point;
    point = e.point;
    return e.type;
}

void CGLView::OnLButtonDown(UINT, CPoint point)
{
    // During a wait the click belongs to the tool. Otherwise Draw first removes the old mark, then
    // the pick sets the new one, and its result is kept for GetPick.
    if (!m_waiting) {
        Init();
        Draw();
        m_pickResult = PickLine(point.x, point.y, m_pickGraph, m_pickLine);
    }
    RecordEvent(EVENT_LDOWN, point);
}

void CGLView::OnRButtonDown(UINT, CPoint point)
{
    if (!m_waiting) {
        Init();
        Draw();
        m_pickResult = PickLine(point.x, point.y, m_pickGraph, m_pickLine);
    }
    RecordEvent(EVENT_RDOWN, point);
}

void CGLView::OnLButtonUp(UINT, CPoint point)
{
    RecordEvent(EVENT_LUP, point);
}

void CGLView::OnRButtonUp(UINT, CPoint point)
{
    RecordEvent(EVENT_RUP, point);
}

void CGLView::OnMouseMove(UINT, CPoint point)
{
    RecordEvent(EVENT_MOVE, point);
}

// ----------------------------------------------------------- commands

void CGLView::OnBackColorBlack()
{
    Init();
    m_renderer->setBackground(Renderer::BLACK);
    Draw();
}

void CGLView::OnBackColorWhite()
{
    Init();
    m_renderer->setBackground(Renderer::WHITE);
    Draw();
}

void CGLView::OnZoomGraph()
{
    m_viewing->OnZoom();
}

void CGLView::OnUnzoomGraph()
{
    m_viewing->OnUnzoom();
}

void CGLView::DeleteGcContents()
{
    // The arrays must come from new[]. Emptying the graph afterwards makes a second call harmless.
    for (GcGraph& g : m_graphs) {
        for (int j = 0; g.line && j < g.nline; ++j)
            delete[] g.line[j].vertex;
        delete[] g.line;
        g.setGLine(0, nullptr);
    }
}

// ----------------------------------------------------------- bitmaps and printing

QImage CGLView::RenderImage() const
{
    QWidget* w = GetWidget();
    // A widget without area gives a null image, which savetoBitmap and OnPreparePrinting report as
    // failure.
    if (!w || w->width() <= 0 || w->height() <= 0)
        return QImage();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool CGLView::savetoBitmap(const char* path)
{
    if (!path || !GetWidget())
        return false;
    // Redraws without the pick mark, so that it stays out of the picture.
    Draw();
    const QImage picture = RenderImage();
    if (picture.isNull())
        return false;
    velt::base::Dib24 image;
    image.width = picture.width();
    image.height = picture.height();
    const std::string bits = platform::ui::FrameBitsOf(picture);
    image.bits.assign(bits.begin(), bits.end());
    return velt::base::WriteBmp24(velt::base::BmpFileName(path), image);
}

bool CGLView::OnPreparePrinting()
{
    m_printImage = RenderImage();
    return !m_printImage.isNull();
}

void CGLView::OnPrint(QPainter& painter, const QRect& page)
{
    if (m_printImage.isNull())
        return;
    painter.drawImage(platform::ui::PrintPlacement(m_printImage.width(), m_printImage.height(), page), m_printImage);
}

bool CGLView::Print(QPrinter& printer)
{
    // Takes a fresh picture, even when FilePrint has already taken one before its dialog.
    if (!OnPreparePrinting())
        return false;
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    OnPrint(painter, painter.viewport());
    return painter.end();
}

bool CGLView::FilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    // Tries the picture first, so that no print dialog opens when there is nothing to print.
    if (!OnPreparePrinting() || !platform::ui::RunPrintDialog(printer, GetWidget()))
        return false;
    return Print(printer);
}

} // namespace velt::g2d
