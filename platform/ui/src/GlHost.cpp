#include "platform/ui/GlHost.h"

#include <QFontMetrics>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>

#include <GL/gl.h>

#include <vector>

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

GlHost::GlHost(QWidget* parent) : QOpenGLWidget(parent)
{
    setFormat(GlCompatibilityFormat());
}

GlHost::~GlHost()
{
    if (context() && callbacks_.contextLost) {
        makeCurrent();
        callbacks_.contextLost();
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
    ++generation_;
    // A recreated context loses every list and texture of the old one.
    QObject::connect(
        context(), &QOpenGLContext::aboutToBeDestroyed, this,
        [this]() {
            if (callbacks_.contextLost) {
                makeCurrent();
                callbacks_.contextLost();
                doneCurrent();
            }
        },
        Qt::DirectConnection);
    if (callbacks_.initialize)
        callbacks_.initialize();
}

void GlHost::resizeGL(int w, int h)
{
    if (callbacks_.resize)
        callbacks_.resize(static_cast<int>(w * devicePixelRatioF() + 0.5),
                          static_cast<int>(h * devicePixelRatioF() + 0.5));
}

void GlHost::paintGL()
{
    if (callbacks_.paint)
        callbacks_.paint();
}

struct GlOffscreen::Impl {
    QOffscreenSurface surface;
    QOpenGLContext context;
    std::unique_ptr<QOpenGLFramebufferObject> fbo;
    int width = 0, height = 0;
    bool valid = false;
};

GlOffscreen::GlOffscreen(int width, int height) : impl_(std::make_unique<Impl>())
{
    impl_->width = width > 0 ? width : 1;
    impl_->height = height > 0 ? height : 1;
    QSurfaceFormat f = GlCompatibilityFormat();
    impl_->surface.setFormat(f);
    impl_->surface.create();
    impl_->context.setFormat(f);
    if (!impl_->context.create() || !impl_->context.makeCurrent(&impl_->surface))
        return;
    QOpenGLFramebufferObjectFormat ff;
    ff.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    impl_->fbo = std::make_unique<QOpenGLFramebufferObject>(impl_->width, impl_->height, ff);
    impl_->valid = impl_->fbo->isValid();
    impl_->context.doneCurrent();
}

GlOffscreen::~GlOffscreen()
{
    if (impl_->context.isValid() && impl_->context.makeCurrent(&impl_->surface)) {
        impl_->fbo.reset();
        impl_->context.doneCurrent();
    }
}

bool GlOffscreen::IsValid() const
{
    return impl_->valid;
}

bool GlOffscreen::MakeCurrent()
{
    if (!impl_->valid || !impl_->context.makeCurrent(&impl_->surface))
        return false;
    impl_->fbo->bind();
    return true;
}

void GlOffscreen::DoneCurrent()
{
    impl_->context.doneCurrent();
}

unsigned GlOffscreen::GetDrawFramebuffer() const
{
    return impl_->fbo ? impl_->fbo->handle() : 0;
}

QImage GlOffscreen::Render(const std::function<void()>& draw)
{
    if (!MakeCurrent())
        return QImage();
    glViewport(0, 0, impl_->width, impl_->height);
    if (draw)
        draw();
    glFinish();
    QImage image = impl_->fbo->toImage();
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
