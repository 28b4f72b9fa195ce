/*
 * Turns a view's drawing options into OpenGL state: linear fog as a depth cue, and blended smooth
 * lines. CallOption sets or clears both each time, so an option switched off does not linger from
 * an earlier call.
 */
#include "VeltGC/GlOption.h"

#include "VeltGC/GlView.h"

#include <GL/gl.h>

namespace velt::gc {

GlOption::GlOption(GlView* view) : m_view(view)
{
}

GlOption::~GlOption() = default;

void GlOption::CallOption() const
{
    const double d = m_view ? m_view->GetMaxDistance() : 0;
    // Orthographic views are never fogged: their distance is not an eye
    // distance.
    if (m_depthCueing && m_view && d > 0 && m_view->IsPerspective()) {
        glEnable(GL_FOG);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glHint(GL_FOG_HINT, GL_NICEST);
        GLfloat colour[4];
        // Fog in the clear colour makes far parts fade into the background.
        glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
        // At level 0.5 and distance 100, fog starts at 50 and is full at 200.
        glFogf(GL_FOG_START, static_cast<GLfloat>(m_fogLevel * d));
        glFogf(GL_FOG_END, static_cast<GLfloat>(d / m_fogLevel));
        glFogfv(GL_FOG_COLOR, colour);
    } else {
        glDisable(GL_FOG);
    }
    if (m_antiAliasing) {
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glHint(GL_LINE_SMOOTH_HINT, GL_DONT_CARE);
    } else {
        glDisable(GL_BLEND);
        glDisable(GL_LINE_SMOOTH);
    }
}

} // namespace velt::gc
