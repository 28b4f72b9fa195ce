#pragma once
// Unit arrows kept in display lists and drawn between two points, and a
// flat arrow in a plane.
#include "VeltBS/Vertex3D.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class GlPrimitive;

class GlArrow {
public:
    GlArrow() = default;
    GlArrow(const GlArrow&) = default;
    GlArrow& operator=(const GlArrow&) = default;
    virtual ~GlArrow();

    void Init(GlPrimitive* primitive);
    void DrawLineArrow(velt::base::Vertex3D& from, velt::base::Vertex3D& to);
    void DrawMushArrow(velt::base::Vertex3D& from, velt::base::Vertex3D& to);
    void DrawPlaneArrow(velt::base::Vertex3D& p1, velt::base::Vertex3D& p2, velt::base::Vertex3D& tip);
    // Forgets the lists; with deleteLists deletes them (context current).
    void Release(int deleteLists = 0);

protected:
    void DrawArrow(unsigned int list, velt::base::Vertex3D& from, velt::base::Vertex3D& to);

private:
    static void CompileLineArrow(GlPrimitive* primitive);
    static void CompileMushArrow(GlPrimitive* primitive);

    unsigned int m_lineList = 0;
    unsigned int m_mushList = 0;
    GlPrimitive* m_primitive = nullptr;
};

} // namespace velt::gc

#pragma GCC visibility pop
