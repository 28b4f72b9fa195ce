/*
 * Draws arrows between two points from unit arrows that run from the origin to z = 1. Init records
 * a line arrow and a solid arrow as display lists, and DrawArrow aligns and scales them to the
 * wanted ends. DrawPlaneArrow uses no list and sends a flat arrow straight from its three points.
 * Init and the draw calls need a current GL context.
 */
#include "VeltGC/GlArrow.h"

#include "VeltGC/GlPrimitive.h"

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>
#include <numbers>

using namespace velt::base;

namespace velt::gc {

GlArrow::~GlArrow() = default;

void GlArrow::CompileLineArrow(GlPrimitive* primitive)
{
    const double s = 0.17320508075688773;
    Vertex3D tip(0, 0, 1);
    // The first end is the tail. The other three are barbs, 0.2 from the axis and 120 degrees
    // apart: 0.1 and 0.1732 give a distance of 0.2.
    Vertex3D ends[4] = {Vertex3D(0, 0, 0), Vertex3D(0.1, s, 0.8), Vertex3D(0.1, -s, 0.8), Vertex3D(-0.2, 0, 0.8)};
    primitive->SetLineShape(GlPrimitive::SOLID);
    primitive->BeginPrim(GlPrimitive::LINES);
    for (Vertex3D& end : ends) {
        primitive->Vertex(tip);
        primitive->Vertex(end);
    }
    primitive->EndPrim();
}

void GlArrow::CompileMushArrow(GlPrimitive* primitive)
{
    // The shaft ends where the head's radius equals its own, inside the head.
    const double tan15 = std::tan(15 * std::numbers::pi / 180);
    Vertex3D origin(0, 0, 0);
    // With tan15 about 0.268 the shaft ends near z = 0.851, well past the head's base at 0.5, so
    // no gap shows.
    Vertex3D shaftEnd(0, 0, 1 - 0.02 / (0.5 * tan15));
    Vertex3D headBase(0, 0, 0.5);
    Vertex3D tip(0, 0, 1);
    primitive->DrawSolidCylinder(0.04, origin, shaftEnd);
    primitive->DrawSolidCone(15, headBase, tip);
}

void GlArrow::Init(GlPrimitive* primitive)
{
    // Kept because DrawArrow may call it again later, so the primitive must outlive this object's
    // drawing.
    m_primitive = primitive;
    m_lineList = glGenLists(1);
    glNewList(m_lineList, GL_COMPILE);
    CompileLineArrow(primitive);
    glEndList();
    m_mushList = glGenLists(1);
    glNewList(m_mushList, GL_COMPILE);
    CompileMushArrow(primitive);
    glEndList();
}

void GlArrow::DrawArrow(unsigned int list, Vertex3D& from, Vertex3D& to)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const double len = GlPrimitive::AlignZ(from, to);
    // Scaling is uniform, so thickness grows with length: an arrow of length 3 has a head 1.5
    // long.
    glScaled(len, len, len);
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    // Mesa crashes replaying a list of GLU quadrics in selection (and
    // feedback) mode: the solid arrow is drawn directly there.
    if (mode != GL_RENDER && list == m_mushList && m_primitive)
        CompileMushArrow(m_primitive);
    else
        glCallList(list);
    glPopMatrix();
}

// With deleteLists zero the list names are just forgotten, without a GL call.
void GlArrow::Release(int deleteLists)
{
    if (deleteLists) {
        if (m_lineList)
            glDeleteLists(m_lineList, 1);
        if (m_mushList)
            glDeleteLists(m_mushList, 1);
    }
    m_lineList = 0;
    m_mushList = 0;
}

void GlArrow::DrawLineArrow(Vertex3D& from, Vertex3D& to)
{
    DrawArrow(m_lineList, from, to);
}

void GlArrow::DrawMushArrow(Vertex3D& from, Vertex3D& to)
{
    DrawArrow(m_mushList, from, to);
}

// The shaft is as wide as p1 to p2 and covers 60 percent of the way to the tip. For (0,0), (1,0)
// and tip (0.5,1) it ends at y 0.6, where the head spans x from -0.2 to 1.2.
void GlArrow::DrawPlaneArrow(Vertex3D& p1, Vertex3D& p2, Vertex3D& tip)
{
    Vertex3D m = p1 + p2;
    m /= 2;
    Vertex3D w = p2 - p1;
    w *= 0.2;
    Vertex3D s = tip - m;
    s *= 0.6;
    Vertex3D b = p1 + s;
    Vertex3D a = p2 + s;
    Vertex3D bw = b - w;
    Vertex3D aw = a + w;
    // Both windings, so the faces stay visible with back-face culling.
    glBegin(GL_QUADS);
    for (Vertex3D* v : {&p1, &p2, &a, &b, &b, &a, &p2, &p1})
        glVertex3d(v->x, v->y, v->z);
    glEnd();
    glBegin(GL_TRIANGLES);
    for (Vertex3D* v : {&bw, &aw, &tip, &tip, &aw, &bw})
        glVertex3d(v->x, v->y, v->z);
    glEnd();
}

} // namespace velt::gc
