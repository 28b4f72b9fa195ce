#pragma once
// Measuring glyphs of the system views: a line between two points labelled
// with its length, and a translucent plane with its shifted copy and a
// small a'-b'-c' axis glyph.
#include "VeltGC/GcComp.h"

class KesGcEtc : public GcComp {
public:
    KesGcEtc();

    // The measuring line only.
    void Draw(Renderer* renderer) override;
    // The plane glyph (corners in cell fractions through h), then the line.
    virtual void Draw(Renderer* renderer, double h[3][3]);

    int lineShown = 0;
    Vertex3D lineStart; // Cartesian Å
    Vertex3D lineEnd;
    int planeShown = 0;
    Color4V planeColor {0.0f, 1.0f, 0.0f, 0.75f};
    int axesShown = 1;
    Color4V axesColor {1.0f, 1.0f, 0.5f, 1.0f};
    Vertex3D planeCorner[4]; // cell fractions, in loop order
    Vertex3D planeShift; // cell fractions
};
