/*
 * Clears the window and sets up depth testing and the draw buffer. Init turns depth testing on and
 * selects the back buffer.
 */
#include "VeltGC/GlBuffer.h"

#include "VeltGC/GlSurface.h"

#include <GL/gl.h>

namespace velt::gc {

GlBuffer::GlBuffer() : m_foreground(1.0f, 1.0f, 1.0f, 1.0f), m_background(0.0f, 0.0f, 0.0f, 1.0f)
{
}

GlBuffer::~GlBuffer() = default;

void GlBuffer::ClearBackground()
{
    glClearColor(m_background.r, m_background.g, m_background.b, m_background.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlBuffer::Init()
{
    DepthBufferOn();
    BackBuffer();
}

void GlBuffer::DepthBufferOn()
{
    // LEQUAL lets something drawn later at the same depth replace what is there.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    // Culling is switched together with depth testing, so back faces vanish in this state.
    glEnable(GL_CULL_FACE);
}

void GlBuffer::DepthBufferOff()
{
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

void GlBuffer::FrontBuffer()
{
    GlSurface::SelectDrawBuffer(1);
}

void GlBuffer::BackBuffer()
{
    GlSurface::SelectDrawBuffer(0);
}

} // namespace velt::gc
