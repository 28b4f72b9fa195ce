#pragma once
// Where "the back buffer" and "the front buffer" are in the current host.
//
// A window-system drawable has both; a toolkit widget that renders into a
// framebuffer object has neither, and binding framebuffer 0 there would draw
// into nothing. A host that renders into a framebuffer object installs a
// query for it; front-buffer drawing then lands in that framebuffer and
// shows with the next frame. Without a query the framebuffer bound at the
// call is used: a non-zero binding is taken as the host's.
#include <functional>

#pragma GCC visibility push(default)

namespace velt::gc {

class GlSurface {
public:
    using FramebufferQuery = std::function<unsigned int()>;

    // The host's framebuffer object (0 for the window system's); an empty
    // query removes the hook.
    static void SetDefaultFramebuffer(FramebufferQuery query);
    static unsigned int GetDefaultFramebuffer();

    // glDrawBuffer(GL_BACK) or GL_FRONT for a window-system drawable; the
    // host's framebuffer object and its first colour attachment otherwise.
    static void SelectDrawBuffer(int front);
};

} // namespace velt::gc

#pragma GCC visibility pop
