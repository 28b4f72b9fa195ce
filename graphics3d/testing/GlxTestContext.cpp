#include "GlxTestContext.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

struct GlxTestContext::Impl {
    Display* display = nullptr;
    Window window = 0;
    Colormap colormap = 0;
    GLXContext context = nullptr;
    GLXWindow glxWindow = 0;
};

GlxTestContext::GlxTestContext(int width, int height) : impl_(new Impl), width_(width), height_(height)
{
    Impl& d = *impl_;
    d.display = XOpenDisplay(nullptr);
    if (!d.display)
        return;
    const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                              GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
                              GLX_DEPTH_SIZE, 24, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(d.display, DefaultScreen(d.display), attributes, &count);
    if (!configs || count == 0) {
        if (configs)
            XFree(configs);
        return;
    }
    GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(d.display, config);
    if (!visual)
        return;
    Window root = RootWindow(d.display, visual->screen);
    d.colormap = XCreateColormap(d.display, root, visual->visual, AllocNone);
    XSetWindowAttributes wa{};
    wa.colormap = d.colormap;
    wa.border_pixel = 0;
    d.window = XCreateWindow(d.display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                             visual->depth, InputOutput, visual->visual, CWColormap | CWBorderPixel, &wa);
    XFree(visual);
    d.glxWindow = glXCreateWindow(d.display, config, d.window, nullptr);
    // The legacy creation call gives a compatibility context with the
    // fixed-function pipeline.
    d.context = glXCreateNewContext(d.display, config, GLX_RGBA_TYPE, nullptr, True);
    if (!d.context)
        return;
    valid_ = MakeCurrent();
}

GlxTestContext::~GlxTestContext()
{
    Impl& d = *impl_;
    if (d.display) {
        glXMakeContextCurrent(d.display, None, None, nullptr);
        if (d.context)
            glXDestroyContext(d.display, d.context);
        if (d.glxWindow)
            glXDestroyWindow(d.display, d.glxWindow);
        if (d.window)
            XDestroyWindow(d.display, d.window);
        if (d.colormap)
            XFreeColormap(d.display, d.colormap);
        XCloseDisplay(d.display);
    }
    delete impl_;
}

bool GlxTestContext::MakeCurrent()
{
    Impl& d = *impl_;
    return d.context && glXMakeContextCurrent(d.display, d.glxWindow, d.glxWindow, d.context);
}

void GlxTestContext::SwapBuffers()
{
    glXSwapBuffers(impl_->display, impl_->glxWindow);
}
