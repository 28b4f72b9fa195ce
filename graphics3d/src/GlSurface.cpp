/*
 * Directs drawing to the framebuffer that stands for the window, which a toolkit may replace with
 * its own object. A query installed with SetDefaultFramebuffer supplies its id; otherwise the
 * currently bound draw framebuffer is taken.
 */
#include "VeltGC/GlSurface.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace velt::gc {

namespace {

GlSurface::FramebufferQuery& Query()
{
    static GlSurface::FramebufferQuery query;
    return query;
}

} // namespace

void GlSurface::SetDefaultFramebuffer(FramebufferQuery query)
{
    Query() = std::move(query);
}

unsigned int GlSurface::GetDefaultFramebuffer()
{
    if (Query())
        return Query()();
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    return static_cast<unsigned int>(bound);
}

void GlSurface::SelectDrawBuffer(int front)
{
    const unsigned int fbo = GetDefaultFramebuffer();
    if (fbo == 0) {
        glDrawBuffer(front ? GL_FRONT : GL_BACK);
        return;
    }
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    if (static_cast<unsigned int>(bound) != fbo)
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    // The draw buffer setting belongs to the bound framebuffer, so binding comes first.
    // Framebuffer objects have no front or back, hence front is ignored here.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

} // namespace velt::gc
