/*
 * Keeps the colour and shape of one marker and splits its drawing into two overloads: a derived
 * class must supply the one taking a 3 x 3 matrix, while the one taking a point has a default
 * body.
 */
#pragma once
// Mix-in of frame drawables: a marker at a molecule's centre of mass.
#include "VeltGC/GcComp.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class AddGcCenter {
public:
    AddGcCenter() = default;
    AddGcCenter(velt::base::Color4V colour, GcComp::SHAPE shape) : m_centerColor(colour), m_centerShape(shape) { }
    AddGcCenter(const AddGcCenter&) = default;
    AddGcCenter& operator=(const AddGcCenter&) = default;
    virtual ~AddGcCenter() = default;

    // Overriding just this overload hides the point version from unqualified calls in the derived
    // class.
    virtual void DrawCenter(Renderer* renderer, double m[3][3]) = 0;
    virtual void DrawCenter(Renderer* renderer, velt::base::Vertex3D at);

    void SetCenterColor(velt::base::Color4V c) { m_centerColor = c; }
    velt::base::Color4V GetCenterColor() const { return m_centerColor; }
    void SetCenterShape(GcComp::SHAPE s) { m_centerShape = s; }
    GcComp::SHAPE GetCenterShape() const { return m_centerShape; }

protected:
    velt::base::Color4V m_centerColor {0.0f, 1.0f, 1.0f, 1.0f};
    GcComp::SHAPE m_centerShape = GcComp::SHAPE_SQUARE;
};

} // namespace velt::gc

#pragma GCC visibility pop
