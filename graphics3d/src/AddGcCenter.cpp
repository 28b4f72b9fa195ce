/*
 * Draws a square bitmap marker at a given point, with the attribute state saved around it so the
 * marker's colour does not leak out.
 */
#include "VeltGC/AddGcCenter.h"

#include "VeltGC/Renderer.h"

using namespace velt::base;

namespace velt::gc {

void AddGcCenter::DrawCenter(Renderer* renderer, Vertex3D at)
{
    if (m_centerShape == GcComp::SHAPE_NONE)
        return;
    GlObject::PushAttrib();
    // A highlighted marker keeps the colour the caller has set.
    if (m_centerShape != GcComp::SHAPE_HIGHLIGHT)
        renderer->Color(m_centerColor);
    if (m_centerShape == GcComp::SHAPE_3) {
        // This shape shows no marker.
        renderer->EnableLights();
        renderer->DisableLights();
    } else {
        renderer->DrawSymbol(GlBmpSymbol::SQUARE, GlBmpSymbol::SIZE13, at);
    }
    GlObject::PopAttrib();
}

} // namespace velt::gc
