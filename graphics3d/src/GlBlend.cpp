/*
 * Switches blending on and off, weighting new colour by its alpha over the old.
 */
#include "VeltGC/GlBlend.h"

#include <GL/gl.h>

namespace velt::gc {

GlBlend::~GlBlend() = default;

void GlBlend::EnableBlend()
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void GlBlend::DisableBlend()
{
    glDisable(GL_BLEND);
}

} // namespace velt::gc
