#pragma once
// Unit arrows kept in display lists and drawn between two points, and a
// flat arrow in a plane.
#include "VeltBS/Vertex3D.h"

class GlPrimitive;

class GlArrow {
public:
    GlArrow() = default;
    GlArrow(const GlArrow&) = default;
    GlArrow& operator=(const GlArrow&) = default;
    virtual ~GlArrow();

    void Init(GlPrimitive* primitive);
    void DrawLineArrow(Vertex3D& from, Vertex3D& to);
    void DrawMushArrow(Vertex3D& from, Vertex3D& to);
    void DrawPlaneArrow(Vertex3D& p1, Vertex3D& p2, Vertex3D& tip);
    // Forgets the lists; with deleteLists deletes them (context current).
    void Release(int deleteLists = 0);

protected:
    void DrawArrow(unsigned int list, Vertex3D& from, Vertex3D& to);

private:
    static void CompileLineArrow(GlPrimitive* primitive);
    static void CompileMushArrow(GlPrimitive* primitive);

    unsigned int m_lineList = 0;
    unsigned int m_mushList = 0;
    GlPrimitive* m_primitive = nullptr;
};
