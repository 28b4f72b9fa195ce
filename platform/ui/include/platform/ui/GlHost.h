#pragma once
// OpenGL in a window and off screen, with the fixed-function pipeline
// (compatibility profile) through Mesa.
//
// Rules of the host:
//   - Drawing goes into the host's framebuffer object, never framebuffer 0:
//     code that binds framebuffers binds GetDrawFramebuffer() back.
//   - Qt may destroy and recreate the context (a widget moved to another
//     window): OnContextLost runs with the old context current, so display
//     lists, fonts and quadrics can be released, and OnInitialize runs
//     again with the new one, so they are built anew.
//   - Sizes passed to OnResize are device pixels (viewports, picking).
//   - Drawing "to the front buffer" lands in the next frame.
//   - What a callback throws is said in a box and the program goes on.
#include "platform/Types.h"
#include "platform/ui/Application.h"

#include <QOpenGLWidget>
#include <QSurfaceFormat>

#include <functional>
#include <memory>

#pragma GCC visibility push(default)

class QFont;
class QImage;

namespace platform::ui {

struct GlCallbacks {
    std::function<void()> initialize; // context new or recreated, current
    std::function<void(int, int)> resize; // device pixels
    std::function<void()> paint; // draw one frame
    std::function<void()> contextLost; // old context current, about to go
};

// 24-bit colour, 24-bit depth, 8-bit stencil, double-buffered, compatibility.
QSurfaceFormat GlCompatibilityFormat();

// Makes sure that an OpenGL context can be made (tried once per process)
// and holds the address space the next one will take until that view is
// shown. When not, a box says why, each modified document's work is kept
// as at any end the user did not choose, and the process ends with
// kUncaughtFailureExitCode: never a crash in the driver. Every GlHost
// calls it as it is made.
void EnsureGlContext();

class GlHost : public QOpenGLWidget {
public:
    explicit GlHost(QWidget* parent = nullptr);
    ~GlHost() override;

    void SetCallbacks(GlCallbacks callbacks) { m_callbacks = std::move(callbacks); }
    // Makes the host's context current (the old view's Init).
    bool MakeCurrent();
    void DoneCurrent();
    unsigned GetDrawFramebuffer() const { return defaultFramebufferObject(); }
    int DeviceWidth() const;
    int DeviceHeight() const;
    // Draws a frame and returns it as an image.
    QImage RenderImage();
    // How often the context was (re)made.
    int ContextGeneration() const { return m_generation; }

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    GlCallbacks m_callbacks;
    int m_generation = 0;
    bool m_skipFrame = false; // a resize before the first frame was shown
    bool m_frameShown = false;
    bool m_roomGiven = false; // the room held for its context is given back
    // The callbacks run as the user's commands; a frame or size that fails
    // is said once, not at every frame.
    RepeatedGuard m_paintGuard, m_resizeGuard;
};

// Off-screen rendering into an image of a fixed size, with its own context
// and framebuffer object (bitmaps, films, printing, tests).
class GlOffscreen {
public:
    GlOffscreen(int width, int height);
    ~GlOffscreen();
    GlOffscreen(const GlOffscreen&) = delete;
    GlOffscreen& operator=(const GlOffscreen&) = delete;

    bool IsValid() const;
    bool MakeCurrent();
    void DoneCurrent();
    unsigned GetDrawFramebuffer() const;
    // Makes the context current, binds the framebuffer, calls draw and reads
    // the pixels back.
    QImage Render(const std::function<void()>& draw);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Bitmap font display lists: one list per character code first ..
// first + count - 1, starting at listBase, each drawing the glyph with
// glBitmap and advancing the raster position. The context must be current.
bool UseFontBitmaps(const QFont& font, int first, int count, unsigned listBase);

} // namespace platform::ui

#pragma GCC visibility pop
