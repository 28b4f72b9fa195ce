/*
 * Shows a renderer's scene in a Qt GL widget and turns mouse input into view drags and recorded
 * events. Create builds the widget, whose callbacks drive start-up, resizing and painting. Init
 * must then succeed before Draw has an effect, and Draw only asks for a repaint that ends in
 * Paint. GetEvent blocks in a nested event loop until RecordEvent ends it. Bitmaps, films and
 * prints all start from the frame that Grab takes from the widget.
 */
#include "VeltWD/KesView.h"

#include "VeltWD/DisplaySwitches.h"

#include "VeltDB/KesEnv.h"
#include "VeltGC/GcComp.h"
#include "VeltGC/Renderer.h"
#include "platform/ui/GlHost.h"
#include "platform/ui/MotionJpeg.h"
#include "platform/ui/Printing.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPrinter>

#include <cstring>

#include <GL/gl.h>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace velt::wd {

CKesView::CKesView(BUFFERTYPE type)
    : m_bufferType(type), m_renderer(std::make_unique<Renderer>()), m_viewing(std::make_unique<CViewingDlg>(this))
{
}

// GetEvent may still be on the stack with its loop running. It shares the m_alive flag, so
// clearing that first tells it to return without touching members, and exit(1) ends the loop as
// one of the view's own exits. The widget is deleted here, while m_renderer, which its callbacks
// use, still exists.
CKesView::~CKesView()
{
    *m_alive = false;
    if (m_eventLoop)
        m_eventLoop->exit(1);
    if (m_host) {
        QWidget* w = Detach();
        delete w;
    }
}

BOOL CKesView::Create(QWidget* parent, int width, int height)
{
    if (m_host)
        return FALSE;
    auto* host = new platform::ui::GlHost(parent);
    // Qt sends moves without a pressed button only when tracking is on, and GetEvent reports such
    // moves too.
    host->setMouseTracking(true);
    host->resize(width, height);
    // The callbacks hold this, so the widget must not outlive the view; the destructor deletes it.
    host->SetCallbacks({[this]() { OnGlInitialize(); }, [this](int w, int h) { OnGlResize(w, h); },
                        [this]() { Paint(); }, [this]() { m_renderer->ContextLost(1); }});
    m_host = host;
    Attach(host);
    return TRUE;
}

void CKesView::OnGlInitialize()
{
    StartRendererContext(*m_renderer);
}

void CKesView::OnGlResize(int w, int h)
{
    m_renderer->Viewport(0, 0, w, h);
    // Kept for PaintXorRect, which maps one unit to one pixel of this size.
    m_clientWidth = w;
    m_clientHeight = h;
}

void CKesView::ApplyLights()
{
    ApplyLightSettings(*m_renderer);
}

void CKesView::InitKesEnv()
{
    if (!KesEnv::IsModified())
        return;
    KesEnv::Read();
    // The light settings go to GL, so they are applied only with the widget's context current.
    if (m_host && m_host->MakeCurrent())
        ApplyLights();
}

void CKesView::OnUpdate()
{
    m_viewing->Update();
}

void CKesView::Init()
{
    // Draw stays without effect until the context could be made current here once.
    if (m_host && m_host->MakeCurrent())
        m_initialized = 1;
}

void CKesView::Draw()
{
    if (!m_initialized || !m_host)
        return;
    // Qt merges pending updates, so several Draw calls in a row may give a single Paint.
    m_host->update();
}

void CKesView::Paint()
{
    if (!m_renderer->IsInitialized())
        return;
    m_renderer->Draw(m_displayed);
    // The foreground list lands in the same frame as the scene.
    m_renderer->DrawFg();
    ++m_frames;
    if (m_boxShown)
        PaintPlacementBox();
    CRect band;
    // The band is used in device pixels as it comes, while PaintPlacementBox scales its own
    // rectangle.
    if (GetBand(band))
        PaintXorRect(band.left, band.top, band.right, band.bottom);
    if (HasOverlay()) {
        // The 2D painter draws with the state the scene left unless told:
        // culled faces and depth would hide its rectangles.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        // Qt uploads its text glyphs with GL's default pixel storage in
        // mind; the byte alignment the scene's bitmap fonts leave would
        // shear every glyph whose rows are not a multiple of four bytes.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
        glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
        {
            // The inner block ends the painter before the pops, so that they also undo the state
            // it set.
            QPainter painter(m_host);
            PaintOverlay(painter);
        }
        glPopClientAttrib();
        glPopAttrib();
    }
}

void CKesView::PaintPlacementBox()
{
    // m_box is in widget units: at a ratio of 1.5 a left edge of 100 is drawn at 150.
    const double r = m_host->devicePixelRatioF();
    PaintXorRect(m_box.left * r, m_box.top * r, m_box.right * r, m_box.bottom * r);
}

bool CKesView::GetBand(CRect&) const
{
    // The caller's rectangle stays as it was, and Paint draws no band.
    return false;
}

void CKesView::PaintXorRect(double left, double top, double right, double bottom)
{
    // Drawn with GL in XOR, so it shows on any background; Qt's GL painter
    // has no XOR and crashes when asked for one.
    QOpenGLContext::currentContext()->functions()->glUseProgram(0);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glViewport(0, 0, m_clientWidth, m_clientHeight);
    glMatrixMode(GL_PROJECTION);
    // glPushAttrib does not save matrix contents, so both matrices are pushed and popped by hand.
    glPushMatrix();
    glLoadIdentity();
    // Zero at the top and the height at the bottom make y run downwards, as in window coordinates.
    glOrtho(0, m_clientWidth, m_clientHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    glColor3f(1.0f, 1.0f, 1.0f);
    glLineWidth(1.0f);
    // Half a pixel moves the lines onto pixel centres: an edge at 10 is drawn at 10.5.
    const double x0 = left + 0.5, y0 = top + 0.5;
    const double x1 = right + 0.5, y1 = bottom + 0.5;
    glBegin(GL_LINE_LOOP);
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}

bool CKesView::HasOverlay() const
{
    return false;
}
void CKesView::PaintOverlay(QPainter&)
{
}

// ----------------------------------------------------------- display commands

void CKesView::NameOnOff()
{
    SwitchDisplay(*this, DisplaySwitch::Names);
}
void CKesView::NumberOnOff()
{
    SwitchDisplay(*this, DisplaySwitch::Numbers);
}
void CKesView::XyzAxisOnOff()
{
    SwitchDisplay(*this, DisplaySwitch::XyzAxis);
}
void CKesView::DepthCueOnOff()
{
    SwitchDisplay(*this, DisplaySwitch::DepthCue);
}
void CKesView::SetStyleOf(int style)
{
    SwitchDisplay(*this, DisplaySwitch::Style, style);
}
void CKesView::SymbolStyle()
{
    SetStyleOf(0);
}
void CKesView::SkeletonStyle()
{
    SetStyleOf(1);
}
void CKesView::WireframeStyle()
{
    SetStyleOf(2);
}
void CKesView::SolidStyle()
{
    SetStyleOf(3);
}
void CKesView::SpacefillStyle()
{
    SetStyleOf(4);
}
void CKesView::LineStyle()
{
    SetStyleOf(6);
}
void CKesView::BackBlack()
{
    SwitchDisplay(*this, DisplaySwitch::BackBlack);
}
void CKesView::BackWhite()
{
    SwitchDisplay(*this, DisplaySwitch::BackWhite);
}
void CKesView::MaterialOnOff()
{
    SwitchDisplay(*this, DisplaySwitch::Material);
}
void CKesView::LightSrcOnOff()
{
    SwitchDisplay(*this, DisplaySwitch::LightSources);
}
void CKesView::FourView()
{
    SwitchDisplay(*this, DisplaySwitch::FourView);
}
void CKesView::Parallel()
{
    SwitchDisplay(*this, DisplaySwitch::Parallel);
}
void CKesView::Perspective()
{
    SwitchDisplay(*this, DisplaySwitch::Perspective);
}

// ----------------------------------------------------------- mouse

void CKesView::RecordEvent(EVENTTYPE code, CPoint point)
{
    m_eventCode = code;
    m_eventPoint = point;
    // Ends the wait in GetEvent. A mere move is enough, since OnMouseMove records too.
    if (m_waiting && m_eventLoop)
        m_eventLoop->exit(1);
}

// Device pixels for the drag, as for the viewport.
static CPoint DevicePoint(const QWidget* w, CPoint p)
{
    // Without a widget the ratio is 1. Fractions are cut off below: x 101 at a ratio of 1.25 gives
    // 126.25 and so 126.
    const double r = w ? w->devicePixelRatioF() : 1.0;
    return CPoint(static_cast<int>(p.x * r), static_cast<int>(p.y * r));
}

void CKesView::OnLButtonDown(UINT, CPoint point)
{
    if (m_viewing->GetViewMode() != VIEW_SELECT) {
        // The widget holds the mouse while a button is down, so a release
        // outside the window still ends the drag.
        SetCapture();
        const CPoint d = DevicePoint(m_host, point);
        m_viewing->BeginViewing(d.x, d.y);
    }
    // The event keeps widget units; only the drag uses device pixels.
    RecordEvent(EVENT_LDOWN, point);
}

void CKesView::OnLButtonUp(UINT, CPoint point)
{
    if (m_viewing->GetViewMode() != VIEW_SELECT) {
        m_viewing->EndViewing();
        ReleaseCapture();
    }
    RecordEvent(EVENT_LUP, point);
}
void CKesView::OnRButtonDown(UINT, CPoint point)
{
    RecordEvent(EVENT_RDOWN, point);
}
void CKesView::OnRButtonUp(UINT, CPoint point)
{
    RecordEvent(EVENT_RUP, point);
}
void CKesView::OnMouseMove(UINT, CPoint point)
{
    if (m_viewing->GetViewMode() != VIEW_SELECT) {
        const CPoint d = DevicePoint(m_host, point);
        m_viewing->DoViewing(d.x, d.y);
    }
    RecordEvent(EVENT_MOVE, point);
}

// Waits for the next recorded mouse event and hands out its point, the client rectangle and its
// code. The result is EVENT_NONE without a widget, during another wait, or when the view or its
// widget goes away meanwhile.
int CKesView::GetEvent(CPoint& point, CRect& rect)
{
    if (!m_host || m_waiting)
        return EVENT_NONE;
    m_eventCode = EVENT_NONE;
    m_waiting = 1;
    // This copy keeps the flag readable after the view itself is destroyed.
    std::shared_ptr<bool> alive = m_alive;
    QEventLoop loop;
    m_eventLoop = &loop;
    QObject::connect(m_host.data(), &QObject::destroyed, &loop, [&loop]() { loop.exit(1); });
    // Our own ends exit with 1; anything else is the program quitting.
    const int code = loop.exec();
    // The nested loop has taken the quit for itself, so it is passed on to the application with
    // the same code.
    if (code != 1 && QCoreApplication::instance())
        QCoreApplication::exit(code);
    if (!*alive)
        return EVENT_NONE;
    m_waiting = 0;
    m_eventLoop = nullptr;
    if (!m_host)
        return EVENT_NONE;
    point = m_eventPoint;
    GetClientRect(&rect);
    return m_eventCode;
}

// ----------------------------------------------------------- bitmaps

QImage CKesView::Grab()
{
    if (!m_host)
        return QImage();
    // The framebuffer after a full frame, never the screen.
    return m_host->RenderImage();
}

bool CKesView::Capture(velt::base::Dib24& image)
{
    const QImage frame = Grab();
    if (frame.isNull())
        return false;
    const std::string bits = platform::ui::FrameBitsOf(frame);
    image.width = frame.width();
    image.height = frame.height();
    image.bits.assign(bits.begin(), bits.end());
    return true;
}

bool CKesView::savetoBitmap(const char* name)
{
    if (!name)
        return false;
    velt::base::Dib24 image;
    if (!Capture(image))
        return false;
    return velt::base::WriteBmp24(velt::base::BmpFileName(name), image);
}

// ----------------------------------------------------------- films

bool CKesView::FilmFrame(std::string& bits)
{
    // BeginAvi fixed the film's size, so an 800 by 480 view in a 640 by 480 film is squeezed
    // sideways rather than cropped.
    QImage frame = Grab();
    if (frame.isNull())
        return false;
    // A view resized during the film still gives frames of the film's size.
    if (frame.width() != m_avi.GetWidth() || frame.height() != m_avi.GetHeight())
        frame = frame.scaled(m_avi.GetWidth(), m_avi.GetHeight(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    bits = platform::ui::FrameBitsOf(frame);
    return true;
}

int CKesView::BeginAvi(const char* name, int frames, int rate)
{
    const QImage frame = Grab();
    if (frame.isNull() || !name)
        return 0;
    return m_avi.BeginWriteAvi(name, frame.width(), frame.height(), frames, rate);
}

int CKesView::WriteAvi()
{
    std::string bits;
    // IsWriting is tested first, so no frame is rendered outside a film.
    if (!m_avi.IsWriting() || !FilmFrame(bits))
        return 0;
    return m_avi.WriteAvi(reinterpret_cast<const unsigned char*>(bits.data()), static_cast<int>(bits.size()));
}

void CKesView::EndAvi()
{
    if (!m_avi.IsWriting())
        return;
    std::string bits;
    if (FilmFrame(bits)) {
        const auto* p = reinterpret_cast<const unsigned char*>(bits.data());
        // Fills the film up to its frame limit with the current picture: with a limit of 100 and
        // 97 written, three copies follow. The first refused frame ends the filling, and
        // EndWriteAvi still runs.
        for (int n = m_avi.GetFrameLimit() - m_avi.GetFramesWritten(); n > 0; --n)
            if (!m_avi.WriteAvi(p, static_cast<int>(bits.size())))
                break;
    }
    m_avi.EndWriteAvi();
}

void CKesView::SetPlacementBox(int shown, CRect rc)
{
    m_boxShown = shown;
    m_box = rc;
    // Init goes first because Draw returns early until m_initialized is set.
    Init();
    Draw();
}

// ----------------------------------------------------------- printing

bool CKesView::OnPreparePrinting()
{
    // The picture as drawn, overlays included; views of any size print whole.
    QImage frame = Grab();
    if (frame.isNull())
        return false;
    m_printImage = std::make_unique<QImage>(std::move(frame));
    return true;
}

bool CKesView::OnPrint(QPrinter& printer)
{
    // Prints the picture kept by OnPreparePrinting; without one the result is false.
    return m_printImage && platform::ui::PrintImage(*m_printImage, printer);
}

bool CKesView::Print(QPrinter& printer)
{
    return OnPreparePrinting() && OnPrint(printer);
}

bool CKesView::FilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    // The picture is taken before the print dialog opens, so the page shows the view as it was
    // when the command was given.
    if (!OnPreparePrinting() || !platform::ui::RunPrintDialog(printer, m_host))
        return false;
    return OnPrint(printer);
}

} // namespace velt::wd
