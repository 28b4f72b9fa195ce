#pragma once
// Measuring glyphs of the system views: a line between two points labelled
// with its length, and a translucent plane with its shifted copy and a
// small a'-b'-c' axis glyph.
#include "VeltGC/GcComp.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class KesGcEtc : public GcComp {
public:
    KesGcEtc();

    // The measuring line only.
    void Draw(Renderer* renderer) override;
    // The plane glyph (corners in cell fractions through h), then the line.
    virtual void Draw(Renderer* renderer, double h[3][3]);

    int lineShown = 0;
    velt::base::Vertex3D lineStart; // Cartesian Å
    velt::base::Vertex3D lineEnd;
    int planeShown = 0;
    velt::base::Color4V planeColor {0.0f, 1.0f, 0.0f, 0.75f};
    int axesShown = 1;
    velt::base::Color4V axesColor {1.0f, 1.0f, 0.5f, 1.0f};
    velt::base::Vertex3D planeCorner[4]; // cell fractions, in loop order
    velt::base::Vertex3D planeShift; // cell fractions
};

} // namespace velt::gc

#pragma GCC visibility pop
