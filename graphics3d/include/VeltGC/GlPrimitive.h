#pragma once
// Immediate-mode primitives and GLU quadrics (spheres, open cylinders,
// cones, arcs), solid or wire, with one tessellation count for all.
#include "VeltBS/Vertex3D.h"

#pragma GCC visibility push(default)

struct GLUquadric;

namespace velt::gc {

class GlPrimitive {
public:
    enum PRIMITIVE {
        LINES = 0,
        LINE_STRIP,
        LINE_LOOP,
        TRIANGLES,
        TRIANGLE_STRIP,
        TRIANGLE_FAN,
        QUADS,
        QUAD_STRIP,
        POLYGON
    };
    enum LINESHAPE { SOLID = 0, LONG_DASH = 1, SHORT_DASH = 2 };

    GlPrimitive();
    GlPrimitive(const GlPrimitive&) = delete;
    GlPrimitive& operator=(const GlPrimitive&) = delete;
    virtual ~GlPrimitive();

    void Init(int slices);
    int GetSlices() const { return m_slices; }

    void BeginPrim(PRIMITIVE p);
    void EndPrim();
    void Vertex(velt::base::Vertex3D& v);
    void Normal(velt::base::Vertex3D& a, velt::base::Vertex3D& b, velt::base::Vertex3D& c);
    void SetLineShape(int shape);
    void SetLineWidth(float width);

    void DrawSolidSphere(double r, velt::base::Vertex3D& centre) { DrawSphere(m_solid, r, centre); }
    void DrawWireSphere(double r, velt::base::Vertex3D& centre) { DrawSphere(m_wire, r, centre); }
    void DrawSolidCylinder(double r, velt::base::Vertex3D& from, velt::base::Vertex3D& to)
    {
        DrawCylinder(m_solid, r, from, to);
    }
    void DrawWireCylinder(double r, velt::base::Vertex3D& from, velt::base::Vertex3D& to)
    {
        DrawCylinder(m_wire, r, from, to);
    }
    void DrawSolidCone(double angle, velt::base::Vertex3D& from, velt::base::Vertex3D& to)
    {
        DrawCone(m_solid, angle, from, to);
    }
    void DrawWireCone(double angle, velt::base::Vertex3D& from, velt::base::Vertex3D& to)
    {
        DrawCone(m_wire, angle, from, to);
    }
    void DrawSolidArc(double r, velt::base::Vertex3D& centre) { DrawArc(m_solid, r, centre); }
    void DrawWireArc(double r, velt::base::Vertex3D& centre) { DrawArc(m_wire, r, centre); }

    // Frees the quadrics and forgets the unit-sphere lists (a context is
    // going away; Init makes them anew). With deleteLists the lists are
    // deleted too (their context must be current).
    void Release(int deleteLists = 0);

    // Moves the model-view so that +z runs from `from` towards `to`; the
    // length |to - from| is returned. The caller pushes and pops.
    static double AlignZ(const velt::base::Vertex3D& from, const velt::base::Vertex3D& to);

protected:
    void DrawSphere(GLUquadric* q, double r, velt::base::Vertex3D& centre);
    void DrawCylinder(GLUquadric* q, double r, velt::base::Vertex3D& from, velt::base::Vertex3D& to);
    void DrawCone(GLUquadric* q, double angle, velt::base::Vertex3D& from, velt::base::Vertex3D& to);
    void DrawArc(GLUquadric* q, double r, velt::base::Vertex3D& centre);

private:
    // In selection mode: whether a ball around `centre` lies wholly outside
    // the pick region, so drawing it could give no hit.
    static bool OutsidePickRegion(const velt::base::Vertex3D& centre, double radius);
    static bool InSelectMode();

    int m_prim[9];
    // Unit spheres as display lists, replayed scaled when drawing (a list
    // is far faster than tessellating every sphere anew).
    unsigned int m_solidSphereList = 0;
    unsigned int m_wireSphereList = 0;
    GLUquadric* m_wire = nullptr;
    GLUquadric* m_solid = nullptr;
    int m_slices = 8;
};

} // namespace velt::gc

#pragma GCC visibility pop
