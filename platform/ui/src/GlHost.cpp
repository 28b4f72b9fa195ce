#include "platform/ui/GlHost.h"
#include "platform/CaughtFailures.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/ui/CommandGuard.h"

#include <QFontMetrics>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include <sys/mman.h>

namespace platform::ui {

QSurfaceFormat GlCompatibilityFormat()
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setVersion(2, 1);
    f.setRedBufferSize(8);
    f.setGreenBufferSize(8);
    f.setBlueBufferSize(8);
    f.setDepthBufferSize(24);
    f.setStencilBufferSize(8);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return f;
}

namespace {

// What the first context and the window it draws into take beyond what
// the program holds: the software driver's code and its threads' stacks
// (some 200 MB), and for the largest screen its window's shared image,
// the widget's frame buffer with its depth and stencil, and the driver's
// back buffer, each four bytes a pixel.
std::size_t ContextNeeds()
{
    std::size_t pixels = 1920 * 1200;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QSize size = screen->size() * screen->devicePixelRatio();
        pixels = std::max(pixels, std::size_t(size.width()) * std::size_t(size.height()));
    }
    return (std::size_t(256) << 20) + 4 * 4 * pixels;
}

// The address space a context about to be made will take, held from the
// moment its view is made until the context is: what the program reads in
// between (a large trajectory) cannot take it, and fails as any read that
// runs out of memory fails, with a box.
void* heldRoom = nullptr;
std::size_t heldSize = 0;

bool HoldRoom()
{
    if (heldRoom)
        return true;
    heldSize = ContextNeeds();
    void* room = ::mmap(nullptr, heldSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return false;
    heldRoom = room;
    return true;
}

void GiveRoom()
{
    if (heldRoom)
        ::munmap(heldRoom, heldSize);
    heldRoom = nullptr;
}

void TryFirstContext();

// Throws why no OpenGL context can be made here. Where address space runs
// out while a context is made, the software driver fails inside itself (a
// segmentation fault after a failed map of the window's image, or an abort
// in the toolkit's window system code): the space is tried first.
void TryContext(bool& made)
{
    ForceTestFault("glcontext");
    // Off screen (tests, batch use) no window is shown to anyone and the
    // toolkit has no OpenGL views at all: there is no driver to fail.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    if (!HoldRoom())
        throw std::runtime_error("there is not enough memory left to make its OpenGL context (it needs " +
                                 platform::SizeText(ContextNeeds()) + " of address space)");
    if (made)
        return;
    // The first context also loads the driver, which a window made later
    // then finds loaded. It is made in the room just held, given back for
    // it: a driver short of room fails inside itself, not with an answer.
    GiveRoom();
    TryFirstContext();
    made = true;
    if (!HoldRoom())
        throw std::runtime_error("there is not enough memory left to make its OpenGL context (it needs " +
                                 platform::SizeText(ContextNeeds()) + " of address space)");
}

void TryFirstContext()
{
    QOpenGLContext context;
    context.setFormat(GlCompatibilityFormat());
    if (!context.create())
        throw std::runtime_error("no OpenGL context can be made on this display");
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        throw std::runtime_error("the OpenGL context made on this display cannot draw");
    const bool drawing = glGetString(GL_VERSION) != nullptr;
    context.doneCurrent();
    if (!drawing)
        throw std::runtime_error("the OpenGL context made on this display cannot draw");
}

} // namespace

void EnsureGlContext()
{
    static bool made = false;
    std::string cause;
    try {
        TryContext(made);
        return;
    } catch (const std::exception& e) {
        cause = e.what();
    } catch (...) {
        cause = "no OpenGL context can be made on this display";
    }
    GiveRoom();
    std::string text = "The program cannot draw its views and ends: " + cause + ".";
    text += KeepWorkAtUnchosenEnd();
    std::fprintf(stderr, "%s\n", text.c_str());
    platform::NoteCaughtFailure(text);
    platform::ShowMessageBox(0, text.c_str(), MB_OK | MB_ICONSTOP);
    std::fflush(nullptr);
    std::_Exit(kUncaughtFailureExitCode);
}

bool GlHost::event(QEvent* event)
{
    // The context is made as the view is first shown, sized or painted: the
    // room held for it is its own from then on.
    if (!m_roomGiven &&
        (event->type() == QEvent::Show || event->type() == QEvent::Resize || event->type() == QEvent::Paint)) {
        m_roomGiven = true;
        GiveRoom();
    }
    return QOpenGLWidget::event(event);
}

GlHost::GlHost(QWidget* parent) : QOpenGLWidget(parent)
{
    EnsureGlContext();
    setFormat(GlCompatibilityFormat());
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] { m_frameShown = true; });
}

GlHost::~GlHost()
{
    if (context() && m_callbacks.contextLost) {
        makeCurrent();
        m_callbacks.contextLost();
        doneCurrent();
    }
}

bool GlHost::MakeCurrent()
{
    if (!context())
        return false;
    makeCurrent();
    return true;
}

void GlHost::DoneCurrent()
{
    doneCurrent();
}

int GlHost::DeviceWidth() const
{
    return static_cast<int>(width() * devicePixelRatioF() + 0.5);
}
int GlHost::DeviceHeight() const
{
    return static_cast<int>(height() * devicePixelRatioF() + 0.5);
}

QImage GlHost::RenderImage()
{
    return grabFramebuffer();
}

void GlHost::initializeGL()
{
    ++m_generation;
    // A recreated context loses every list and texture of the old one.
    QObject::connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, Guarded([this]() {
                         if (m_callbacks.contextLost) {
                             makeCurrent();
                             m_callbacks.contextLost();
                             doneCurrent();
                         }
                     }),
                     Qt::DirectConnection);
    if (m_callbacks.initialize)
        GuardCommand([this] {
            m_callbacks.initialize();
            return TRUE;
        });
}

void GlHost::resizeGL(int w, int h)
{
    if (m_callbacks.resize)
        m_resizeGuard.Run([&] {
            m_callbacks.resize(static_cast<int>(w * devicePixelRatioF() + 0.5),
                               static_cast<int>(h * devicePixelRatioF() + 0.5));
        });
}

void GlHost::resizeEvent(QResizeEvent* event)
{
    // The base class draws a frame into the resized buffer. When the view is
    // being shown, the paint event of its showing follows and draws the
    // frame again: a large system would be drawn twice before the user sees
    // it. Later resizes draw here, as no paint event need follow them.
    m_skipFrame = !m_frameShown;
    QOpenGLWidget::resizeEvent(event);
    m_skipFrame = false;
}

void GlHost::paintGL()
{
    if (m_skipFrame)
        return;
    if (m_callbacks.paint)
        m_paintGuard.Run([this] {
            ForceTestFault("paint");
            m_callbacks.paint();
        });
}

struct GlOffscreen::Impl {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    int width = 0, height = 0;
    bool valid = false;
};

GlOffscreen::GlOffscreen(int width, int height) : m_impl(std::make_unique<Impl>())
{
    m_impl->width = width > 0 ? width : 1;
    m_impl->height = height > 0 ? height : 1;
    QSurfaceFormat f = GlCompatibilityFormat();
    m_impl->surface.setFormat(f);
    m_impl->surface.create();
    m_impl->context.setFormat(f);
    if (!m_impl->context.create() || !m_impl->context.makeCurrent(&m_impl->surface))
        return;
    QOpenGLFramebufferObjectFormat ff;
    ff.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    m_impl->fbo = std::make_unique<QOpenGLFramebufferObject>(m_impl->width, m_impl->height, ff);
    m_impl->valid = m_impl->fbo->isValid();
    m_impl->context.doneCurrent();
}

GlOffscreen::~GlOffscreen()
{
    if (m_impl->context.isValid() && m_impl->context.makeCurrent(&m_impl->surface)) {
        m_impl->fbo.reset();
        m_impl->context.doneCurrent();
    }
}

bool GlOffscreen::IsValid() const
{
    return m_impl->valid;
}

bool GlOffscreen::MakeCurrent()
{
    if (!m_impl->valid || !m_impl->context.makeCurrent(&m_impl->surface))
        return false;
    m_impl->fbo->bind();
    return true;
}

void GlOffscreen::DoneCurrent()
{
    m_impl->context.doneCurrent();
}

unsigned GlOffscreen::GetDrawFramebuffer() const
{
    return m_impl->fbo ? m_impl->fbo->handle() : 0;
}

QImage GlOffscreen::Render(const std::function<void()>& draw)
{
    if (!MakeCurrent())
        return QImage();
    glViewport(0, 0, m_impl->width, m_impl->height);
    if (draw)
        draw();
    glFinish();
    QImage image = m_impl->fbo->toImage();
    DoneCurrent();
    return image;
}

bool UseFontBitmaps(const QFont& font, int first, int count, unsigned listBase)
{
    if (count <= 0 || !QOpenGLContext::currentContext())
        return false;
    QFontMetrics fm(font);
    int h = fm.height();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < count; ++i) {
        int code = first + i;
        QChar ch = QChar(static_cast<char16_t>(code < 0x20 ? 0x20 : code));
        int w = std::max(1, fm.horizontalAdvance(ch));
        QImage glyph(w, h, QImage::Format_Mono);
        glyph.fill(0);
        if (code >= 0x20) {
            QPainter p(&glyph);
            p.setFont(font);
            p.setPen(Qt::color1);
            p.drawText(0, fm.ascent(), QString(ch));
        }
        // glBitmap takes rows bottom-up, bits most significant first.
        int rowBytes = (w + 7) / 8;
        std::vector<GLubyte> bits(static_cast<size_t>(rowBytes * h), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (glyph.pixelIndex(x, y))
                    bits[static_cast<size_t>((h - 1 - y) * rowBytes + x / 8)] |= static_cast<GLubyte>(0x80 >> (x % 8));
        glNewList(listBase + static_cast<unsigned>(i), GL_COMPILE);
        glBitmap(w, h, 0.0f, static_cast<GLfloat>(fm.descent()), static_cast<GLfloat>(w), 0.0f, bits.data());
        glEndList();
    }
    return glGetError() == GL_NO_ERROR;
}

} // namespace platform::ui
