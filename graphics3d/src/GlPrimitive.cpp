/*
 * Draws basic shapes with immediate-mode OpenGL and GLU quadrics: vertices, spheres, cylinders,
 * cones and arcs. Init creates a wire and a solid quadric and compiles a unit sphere for each, and
 * the quadric passed to a Draw method selects the style. The solids are placed on a pushed
 * model-view matrix, which is popped again after drawing. In selection mode, spheres and cylinders
 * are first tested against the pick region so that hopeless ones are skipped.
 */
#include "VeltGC/GlPrimitive.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <initializer_list>
#include <numbers>

using namespace velt::base;

namespace velt::gc {

GlPrimitive::GlPrimitive()
{
    // The order must match the values of PRIMITIVE, which BeginPrim uses as an index into this
    // table.
    const int modes[9] = {GL_LINES,        GL_LINE_STRIP, GL_LINE_LOOP,  GL_TRIANGLES, GL_TRIANGLE_STRIP,
                          GL_TRIANGLE_FAN, GL_QUADS,      GL_QUAD_STRIP, GL_POLYGON};
    for (int i = 0; i < 9; ++i)
        m_prim[i] = modes[i];
}

GlPrimitive::~GlPrimitive()
{
    Release();
}

void GlPrimitive::Release(int deleteLists)
{
    // The list ids are forgotten either way; without deleteLists no GL call is made for them.
    // Clearing ids and pointers lets Release run again without freeing anything twice.
    if (deleteLists) {
        if (m_solidSphereList)
            glDeleteLists(m_solidSphereList, 1);
        if (m_wireSphereList)
            glDeleteLists(m_wireSphereList, 1);
    }
    m_solidSphereList = 0;
    m_wireSphereList = 0;
    if (m_wire)
        gluDeleteQuadric(m_wire);
    if (m_solid)
        gluDeleteQuadric(m_solid);
    m_wire = nullptr;
    m_solid = nullptr;
}

void GlPrimitive::Init(int slices)
{
    Release();
    m_wire = gluNewQuadric();
    gluQuadricDrawStyle(m_wire, GLU_LINE);
    gluQuadricNormals(m_wire, GLU_NONE);
    m_solid = gluNewQuadric();
    gluQuadricDrawStyle(m_solid, GLU_FILL);
    gluQuadricNormals(m_solid, GLU_SMOOTH);
    m_slices = slices;
    m_solidSphereList = glGenLists(1);
    glNewList(m_solidSphereList, GL_COMPILE);
    // Compiled at radius 1, so that one list serves every radius through the scaling in
    // DrawSphere.
    gluSphere(m_solid, 1, m_slices, m_slices);
    glEndList();
    m_wireSphereList = glGenLists(1);
    glNewList(m_wireSphereList, GL_COMPILE);
    gluSphere(m_wire, 1, m_slices, m_slices);
    glEndList();
    // Spheres, arrows and drawables scale uniformly: keep lit normals unit.
    glEnable(GL_RESCALE_NORMAL);
    SetLineWidth(1.0f);
    SetLineShape(SOLID);
}

bool GlPrimitive::InSelectMode()
{
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    return mode == GL_SELECT;
}

bool GlPrimitive::OutsidePickRegion(const Vertex3D& centre, double radius)
{
    // The region's planes from the rows of projection x model-view; a ball
    // entirely behind one plane cannot produce a hit.
    double p[16], m[16], c[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            // Both arrays are column-major, so element (row, col) is at col * 4 + row.
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += p[k * 4 + row] * m[col * 4 + k];
            c[col * 4 + row] = sum;
        }
    auto row = [&](int r, int col) { return c[col * 4 + r]; };
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign : {1, -1}) {
            // A visible point satisfies -w <= x <= w, and likewise for y and z, so row 3 plus or
            // minus an axis row gives a plane with its inside positive. With both matrices
            // identity, axis 0 and sign 1 give x + 1 >= 0; a centre at x = -3 is then at distance
            // -2, outside for radius 1 but kept for radius 2.
            const double a = row(3, 0) + sign * row(axis, 0);
            const double b = row(3, 1) + sign * row(axis, 1);
            const double cc = row(3, 2) + sign * row(axis, 2);
            const double d = row(3, 3) + sign * row(axis, 3);
            const double len = std::sqrt(a * a + b * b + cc * cc);
            // A plane without a direction cannot exclude anything, and dividing by its length
            // would fail.
            if (len == 0)
                continue;
            if ((a * centre.x + b * centre.y + cc * centre.z + d) / len < -radius)
                return true;
        }
    }
    return false;
}

void GlPrimitive::BeginPrim(PRIMITIVE p)
{
    glBegin(static_cast<GLenum>(m_prim[p]));
}

void GlPrimitive::EndPrim()
{
    glEnd();
}

void GlPrimitive::Vertex(Vertex3D& v)
{
    glVertex3d(v.x, v.y, v.z);
}

void GlPrimitive::Normal(Vertex3D& a, Vertex3D& b, Vertex3D& c)
{
    Vertex3D n = Vertex3D::CalcVectorProduct(b - a, c - a);
    n.Normalize();
    const GLdouble v[3] = {n.x, n.y, n.z};
    glNormal3dv(v);
}

void GlPrimitive::SetLineShape(int shape)
{
    switch (shape) {
    case SOLID: glDisable(GL_LINE_STIPPLE); break;
    case LONG_DASH:
        // With factor 1 this draws twelve pixels and skips four; the short dash alternates two and
        // two.
        glLineStipple(1, 0x0FFF);
        glEnable(GL_LINE_STIPPLE);
        break;
    case SHORT_DASH:
        glLineStipple(1, 0xCCCC);
        glEnable(GL_LINE_STIPPLE);
        break;
    // An unknown shape leaves the current stipple as it is.
    default: break;
    }
}

void GlPrimitive::SetLineWidth(float width)
{
    glLineWidth(width);
}

// Moves the origin to from and turns the z axis towards to, then returns the distance, because GLU
// builds its cylinders along z. It changes the current matrix, so the caller pushes first. For a
// target 5 along x the angle is 90 about the y axis.
double GlPrimitive::AlignZ(const Vertex3D& from, const Vertex3D& to)
{
    const Vertex3D d = to - from;
    const double len = d.GetAbsolute();
    double cosine = len > 0 ? d.z / len : 1;
    // Rounding can push the ratio just past 1, where acos gives NaN.
    cosine = cosine > 1 ? 1 : (cosine < -1 ? -1 : cosine);
    const double angle = std::acos(cosine) * 180 / std::numbers::pi;
    double ax = -d.y, ay = d.x;
    // Along z the computed axis vanishes. The x axis replaces it, which for a target straight down
    // z gives a proper half turn.
    if (angle == 0 || angle == 180 || (ax == 0 && ay == 0)) {
        ax = 1;
        ay = 0;
    }
    glTranslated(from.x, from.y, from.z);
    glRotated(angle, ax, ay, 0);
    return len;
}

void GlPrimitive::DrawSphere(GLUquadric* q, double r, Vertex3D& centre)
{
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    const bool select = mode == GL_SELECT;
    // The test uses the matrices as they stand, so it must come before the translation to the
    // centre.
    if (select && OutsidePickRegion(centre, std::abs(r)))
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(centre.x, centre.y, centre.z);
    const unsigned int list = q == m_solid ? m_solidSphereList : m_wireSphereList;
    // Lists of quadrics are replayed only when rendering: Mesa crashes
    // replaying them in selection and in feedback mode.
    if (mode == GL_RENDER && list) {
        glScaled(r, r, r);
        glCallList(list);
    } else {
        gluSphere(q, r, m_slices, m_slices);
    }
    glPopMatrix();
}

void GlPrimitive::DrawCylinder(GLUquadric* q, double r, Vertex3D& from, Vertex3D& to)
{
    if (InSelectMode()) {
        Vertex3D middle = from + to;
        middle /= 2;
        // A ball of half the length plus the radius encloses the cylinder: length 10 and radius 2
        // give 7, while the rim is about 5.4 from the middle.
        if (OutsidePickRegion(middle, (to - from).GetAbsolute() / 2 + std::abs(r)))
            return;
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const double len = AlignZ(from, to);
    gluCylinder(q, r, r, len, m_slices, m_slices);
    glPopMatrix();
}

void GlPrimitive::DrawCone(GLUquadric* q, double angle, Vertex3D& from, Vertex3D& to)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const double len = AlignZ(from, to);
    // The angle is in degrees between axis and side, with the base at from and the tip at to: 45
    // degrees over length 10 gives a base radius of 10.
    gluCylinder(q, std::tan(angle * std::numbers::pi / 180) * len, 0, len, m_slices, m_slices);
    glPopMatrix();
}

void GlPrimitive::DrawArc(GLUquadric* q, double r, Vertex3D& centre)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(centre.x, centre.y, centre.z);
    // Equal inner and outer radii shrink the disk to a 120 degree arc in the local xy plane.
    gluPartialDisk(q, r, r, m_slices, m_slices, 0, 120);
    glPopMatrix();
}

} // namespace velt::gc
