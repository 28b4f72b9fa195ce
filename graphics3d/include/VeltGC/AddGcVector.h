#pragma once
// Mix-in of frame drawables: an arrow along an atom's velocity, of a length
// set by the shown area (only the direction is the atom's).
#include "VeltGC/GcComp.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class AddGcVector {
public:
    AddGcVector() = default;
    AddGcVector(int scale, velt::base::Color4V colour, GcComp::SHAPE shape)
        : m_vectorScale(scale), m_vectorColor(colour), m_vectorShape(shape)
    {
    }
    AddGcVector(const AddGcVector&) = default;
    AddGcVector& operator=(const AddGcVector&) = default;
    virtual ~AddGcVector() = default;

    virtual void DrawVector(Renderer* renderer, double m[3][3]) = 0;
    virtual void DrawVector(Renderer* renderer, velt::base::Vertex3D from, velt::base::Vertex3D vector);

    void SetVectorColor(velt::base::Color4V c) { m_vectorColor = c; }
    velt::base::Color4V GetVectorColor() const { return m_vectorColor; }
    void SetVectorShape(GcComp::SHAPE s) { m_vectorShape = s; }
    GcComp::SHAPE GetVectorShape() const { return m_vectorShape; }
    void SetVectorScale(int s) { m_vectorScale = s; }
    int GetVectorScale() const { return m_vectorScale; }

protected:
    int m_vectorScale = 10;
    velt::base::Color4V m_vectorColor {0.0f, 1.0f, 1.0f, 1.0f};
    GcComp::SHAPE m_vectorShape = GcComp::SHAPE_0;
};

} // namespace velt::gc

#pragma GCC visibility pop
