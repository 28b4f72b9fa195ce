#pragma once
// Clear and foreground colours, depth test with back-face culling, and the
// draw buffer.
#include "VeltBS/Color4V.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class GlBuffer {
public:
    GlBuffer();
    GlBuffer(const GlBuffer&) = default;
    GlBuffer& operator=(const GlBuffer&) = default;
    virtual ~GlBuffer();

    void SetForegroundColor(velt::base::Color4V c) { m_foreground = c; }
    velt::base::Color4V GetForegroundColor() const { return m_foreground; }
    void SetBackgroundColor(velt::base::Color4V c) { m_background = c; }
    velt::base::Color4V GetBackgroundColor() const { return m_background; }

    void ClearBackground();
    void Init();

    static void DepthBufferOn();
    static void DepthBufferOff();
    // Both go through GlSurface, so a host's framebuffer object is kept.
    static void FrontBuffer();
    static void BackBuffer();

private:
    velt::base::Color4V m_foreground;
    velt::base::Color4V m_background;
};

} // namespace velt::gc

#pragma GCC visibility pop
