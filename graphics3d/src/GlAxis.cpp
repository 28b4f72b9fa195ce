/*
 * Draws unit axes labelled X, Y and Z from one display list. Init records the lines and labels,
 * DrawAxis replays them, and Release forgets the list, deleting it if asked.
 */
#include "VeltGC/GlAxis.h"

#include "VeltGC/GlBmpString.h"
#include "VeltGC/GlPrimitive.h"

#include <GL/gl.h>

using namespace velt::base;

namespace velt::gc {

GlAxis::~GlAxis() = default;

void GlAxis::Init(GlPrimitive* primitive, GlBmpString* font, GlColor*)
{
    m_list = glGenLists(1);
    glNewList(m_list, GL_COMPILE);
    primitive->SetLineShape(GlPrimitive::SOLID);
    primitive->SetLineWidth(1.0f);
    Vertex3D origin(0, 0, 0);
    Vertex3D ends[3] = {Vertex3D(1, 0, 0), Vertex3D(0, 1, 0), Vertex3D(0, 0, 1)};
    primitive->BeginPrim(GlPrimitive::LINES);
    for (Vertex3D& end : ends) {
        primitive->Vertex(end);
        primitive->Vertex(origin);
    }
    primitive->EndPrim();
    Vertex3D x(1.2, 0, 0), y(0, 1.2, 0), z(0, 0, 1.2);
    // The labels call the font's own lists, so the font must be initialised before this and its
    // lists must still exist when the axis is drawn. At 1.2 they clear the line ends.
    font->DrawBmpString("X", x);
    font->DrawBmpString("Y", y);
    font->DrawBmpString("Z", z);
    glEndList();
}

void GlAxis::DrawAxis()
{
    if (m_list)
        glCallList(m_list);
}

void GlAxis::Release(int deleteLists)
{
    if (deleteLists && m_list)
        glDeleteLists(m_list, 1);
    m_list = 0;
}

} // namespace velt::gc
