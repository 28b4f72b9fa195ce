/*
 * Draws an arrow from a point along a vector, sized by the view and not by the vector's magnitude.
 */
#include "VeltGC/AddGcVector.h"

#include "VeltGC/Renderer.h"

#include <algorithm>

using namespace velt::base;

namespace velt::gc {

void AddGcVector::DrawVector(Renderer* renderer, Vertex3D from, Vertex3D v)
{
    const double length = v.GetAbsolute();
    if (m_vectorShape == GcComp::SHAPE_NONE || length == 0)
        return;
    double w, h;
    Vertex3D centre;
    renderer->GetProjectionArea(w, h, centre);
    Vertex3D step = v;
    // With scale 10 and a 100 x 50 view the arrow is 10 * 0.004 * 100 = 4 long, whatever the
    // length of v.
    step *= m_vectorScale * 0.004 * std::max(w, h) / length;
    Vertex3D tip = from + step;
    GlObject::PushAttrib();
    if (m_vectorShape != GcComp::SHAPE_HIGHLIGHT && m_vectorColor.r >= 0)
        renderer->Color(m_vectorColor);
    if (m_vectorShape == GcComp::SHAPE_9) {
        renderer->EnableLights();
        renderer->DrawMushArrow(from, tip);
        renderer->DisableLights();
    } else {
        renderer->DrawLineArrow(from, tip);
    }
    GlObject::PopAttrib();
}

} // namespace velt::gc
