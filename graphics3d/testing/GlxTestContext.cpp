/*
 * Makes an OpenGL context on an X window through GLX, so that drawing code can run without a
 * toolkit. The constructor goes from connection to framebuffer configuration, visual, window and
 * context, then makes the context current; a step found to have failed leaves a message and an
 * object that is not valid. The destructor releases only the handles that were set and leaves the
 * connection open, since the contexts of the process share it.
 */
#include "GlxTestContext.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace gc_test {

namespace {

// One connection for the whole process: opening and closing a connection
// per context now and then fails under Xvfb.
Display* SharedDisplay()
{
    // The static initialiser runs once: up to 20 tries 50 ms apart, about a second in all. A null
    // result is kept too, so later contexts fail at once instead of waiting again.
    static Display* display = [] {
        Display* d = nullptr;
        for (int attempt = 0; attempt < 20 && !d; ++attempt) {
            d = XOpenDisplay(nullptr);
            if (!d)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return d;
    }();
    return display;
}

} // namespace

struct GlxTestContext::Impl {
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    GLXContext context = nullptr;
    GLXWindow glxWindow = 0;
};

GlxTestContext::GlxTestContext(int width, int height) : m_impl(new Impl), m_width(width), m_height(height)
{
    Impl& d = *m_impl;
    d.display = SharedDisplay();
    if (!d.display) {
        m_failure = "cannot open the X display";
        return;
    }
    const int attributes[] = {GLX_X_RENDERABLE,
                              True,
                              GLX_DRAWABLE_TYPE,
                              GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,
                              GLX_RGBA_BIT,
                              GLX_DOUBLEBUFFER,
                              True,
                              GLX_RED_SIZE,
                              8,
                              GLX_GREEN_SIZE,
                              8,
                              GLX_BLUE_SIZE,
                              8,
                              GLX_DEPTH_SIZE,
                              24,
                              None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(d.display, DefaultScreen(d.display), attributes, &count);
    if (!configs || count == 0) {
        if (configs)
            XFree(configs);
        m_failure = "no double-buffered RGB configuration with depth";
        return;
    }
    // The array belongs to Xlib's caller and is freed here; the handle copied out of it stays
    // valid.
    GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(d.display, config);
    if (!visual) {
        m_failure = "no visual for the configuration";
        return;
    }
    Window root = RootWindow(d.display, visual->screen);
    d.colormap = XCreateColormap(d.display, root, visual->visual, AllocNone);
    // The visual can differ from the root window's, so the window needs its own colormap and
    // border pixel; inheriting the parent's would end in a BadMatch error.
    XSetWindowAttributes wa {};
    wa.colormap = d.colormap;
    wa.border_pixel = 0;
    d.window = XCreateWindow(d.display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                             visual->depth, InputOutput, visual->visual, CWColormap | CWBorderPixel, &wa);
    XFree(visual);
    d.glxWindow = glXCreateWindow(d.display, config, d.window, nullptr);
    // The legacy creation call gives a compatibility context with the
    // fixed-function pipeline.
    d.context = glXCreateNewContext(d.display, config, GLX_RGBA_TYPE, nullptr, True);
    if (!d.context) {
        m_failure = "glXCreateNewContext failed";
        return;
    }
    m_valid = MakeCurrent();
    if (!m_valid)
        m_failure = "glXMakeContextCurrent failed";
}

GlxTestContext::~GlxTestContext()
{
    Impl& d = *m_impl;
    if (d.display) {
        // A context that is still current is not destroyed until it is released, so this comes
        // first.
        glXMakeContextCurrent(d.display, None, None, nullptr);
        if (d.context)
            glXDestroyContext(d.display, d.context);
        if (d.glxWindow)
            glXDestroyWindow(d.display, d.glxWindow);
        if (d.window)
            XDestroyWindow(d.display, d.window);
        if (d.colormap)
            XFreeColormap(d.display, d.colormap);
        // Waits until the server has handled the destroy requests, before another context uses the
        // same connection.
        XSync(d.display, False);
    }
    delete m_impl;
}

bool GlxTestContext::MakeCurrent()
{
    Impl& d = *m_impl;
    // Without a context this gives false and GLX is not called.
    return d.context && glXMakeContextCurrent(d.display, d.glxWindow, d.glxWindow, d.context);
}

void GlxTestContext::SwapBuffers()
{
    glXSwapBuffers(m_impl->display, m_impl->glxWindow);
}

} // namespace gc_test
