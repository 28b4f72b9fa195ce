/*
 * Sets the current GL colour, from a colour object or from four separate components.
 */
#include "VeltGC/GlColor.h"

#include <GL/gl.h>

using namespace velt::base;

namespace velt::gc {

GlColor::~GlColor() = default;

void GlColor::Color(Color4V c)
{
    const GLfloat v[4] = {c.r, c.g, c.b, c.a};
    glColor4fv(v);
}

void GlColor::Color(float r, float g, float b, float a)
{
    const GLfloat v[4] = {r, g, b, a};
    glColor4fv(v);
}

} // namespace velt::gc
