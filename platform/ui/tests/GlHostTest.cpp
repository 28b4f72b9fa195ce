/*
 * Renders one fixed-function OpenGL scene through an off-screen context and through a widget, then
 * checks pixels, framebuffer and frame counts. GL calls act on whichever context is current: the
 * drawing function relies on its caller for that, being run by GlOffscreen::Render or from the
 * widget's paint callback, while the font test makes the context current itself. The widget tests
 * count callbacks and swapped frames to see when drawing happens.
 */
#include "platform/ui/Application.h"
#include "platform/ui/GlHost.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>

#include <GL/gl.h>
#include <GL/glu.h>

using namespace platform::ui;

namespace {

// A white-lit red sphere in the middle of a black frame.
void DrawLitSphere()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The view is 4 units wide and high, so in a 64 pixel image one unit is 16 pixels and the
    // sphere of radius 1 reaches 16 pixels from the centre, leaving the corners black.
    glOrtho(-2, 2, -2, 2, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The final 0 makes this a directional light shining from the viewer's side. The position is
    // transformed by the current modelview matrix, so the identity must be loaded before
    // glLightfv.
    GLfloat pos[] = {0, 0, 5, 0};
    GLfloat white[] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, pos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    // With lighting on, glColor3f is ignored unless colour material is enabled; without this the
    // sphere would come out grey, not red.
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(1, 0, 0);
    GLUquadric* q = gluNewQuadric();
    gluSphere(q, 1.0, 32, 16);
    gluDeleteQuadric(q);
}

} // namespace

TEST(GlHostTest, OffscreenRendersLitSphere)
{
    EnsureApplication();
    GlOffscreen gl(64, 64);
    ASSERT_TRUE(gl.IsValid()) << "no OpenGL context off screen";
    QImage image = gl.Render(DrawLitSphere);
    ASSERT_EQ(64, image.width());
    QColor centre = image.pixelColor(32, 32);
    QColor corner = image.pixelColor(1, 1);
    EXPECT_GT(centre.red(), 200) << "the lit front of the sphere should be bright red";
    EXPECT_LT(centre.green(), 40);
    EXPECT_EQ(QColor(0, 0, 0), corner) << "the corner shows the background";
    // Lighting shades the rim darker than the centre.
    EXPECT_LT(image.pixelColor(32, 32 + 15).red(), centre.red());
}

TEST(GlHostTest, WidgetHostDrawsIntoItsFramebufferAndReportsItsContext)
{
    EnsureApplication();
    GlHost host;
    int initialised = 0;
    int resized[2] = {0, 0};
    unsigned fboDuringPaint = 0;
    host.SetCallbacks({[&]() { ++initialised; },
                       [&](int w, int h) {
                           resized[0] = w;
                           resized[1] = h;
                       },
                       [&]() {
                           // Asked during the paint, when the host's own target is bound. It is
                           // not framebuffer 0, so drawing code that binds another one has to
                           // return to GetDrawFramebuffer.
                           GLint bound = 0;
                           glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
                           fboDuringPaint = static_cast<unsigned>(bound);
                           DrawLitSphere();
                       },
                       nullptr});
    host.resize(80, 60);
    host.show();
    QImage image = host.RenderImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(1, initialised);
    EXPECT_EQ(80, resized[0]);
    EXPECT_EQ(60, resized[1]);
    EXPECT_NE(0u, fboDuringPaint) << "drawing must go to the widget's framebuffer object";
    EXPECT_EQ(host.GetDrawFramebuffer(), fboDuringPaint);
    EXPECT_GT(image.pixelColor(40, 30).red(), 200);
    EXPECT_EQ(QColor(0, 0, 0), image.pixelColor(1, 1));
}

// A view being shown draws its first frame once, at its shown size: a large
// system is not drawn twice before the user sees it. Later resizes draw.
TEST(GlHostTest, AViewBeingShownDrawsItsFirstFrameOnce)
{
    EnsureApplication();
    GlHost host;
    int paints = 0, swaps = 0;
    GLint viewport[4] = {};
    host.SetCallbacks({nullptr, nullptr,
                       [&]() {
                           ++paints;
                           glGetIntegerv(GL_VIEWPORT, viewport);
                           DrawLitSphere();
                       },
                       nullptr});
    QObject::connect(&host, &QOpenGLWidget::frameSwapped, [&] { ++swaps; });
    // Runs the event loop until the wanted number of frames was swapped or ten seconds have
    // passed, then a little longer so that a surplus frame would be counted too.
    auto settle = [&](int wanted) {
        QElapsedTimer clock;
        clock.start();
        while (swaps < wanted && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (int i = 0; i < 10; ++i) // room for a frame that should not come
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    host.resize(80, 60);
    host.show();
    settle(1);
    ASSERT_GE(swaps, 1) << "the view never showed a frame";
    EXPECT_EQ(paints, 1);
    // Compared with the device size rather than 80 by 60, since a scaled screen has more device
    // pixels than widget units.
    EXPECT_EQ(viewport[2], host.DeviceWidth());
    EXPECT_EQ(viewport[3], host.DeviceHeight());

    const int before = paints;
    host.resize(120, 90);
    // The target is worked out before the wait starts, so this waits for one frame beyond those
    // already shown.
    settle(swaps + 1);
    EXPECT_GT(paints, before) << "a resized view draws again";
    EXPECT_EQ(viewport[2], host.DeviceWidth());
    EXPECT_EQ(viewport[3], host.DeviceHeight());
}

TEST(GlHostTest, FontBitmapListsAreBuilt)
{
    EnsureApplication();
    GlOffscreen gl(32, 32);
    // Needed before glGenLists and the other calls below, which have no effect without a current
    // context.
    ASSERT_TRUE(gl.MakeCurrent());
    GLuint base = glGenLists(256);
    // Character codes 0 to 255 map to consecutive lists from base, so 'A', code 65, is list base +
    // 65.
    EXPECT_TRUE(UseFontBitmaps(QFont(), 0, 256, base));
    EXPECT_TRUE(glIsList(base + 'A'));
    // Deleted while the context is still current, because the lists belong to it.
    glDeleteLists(base, 256);
    gl.DoneCurrent();
}
