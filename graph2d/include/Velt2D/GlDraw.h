#pragma once
// The few device-context calls the graph painter draws with. Colours are
// red, green, blue 0..255; each call leaves the context's pen, brush and
// font as it found them.
#include "platform/ui/Gdi.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

class GlDraw {
public:
    GlDraw() = default;
    virtual ~GlDraw() = default;

    // The text background colour.
    void BkColor(CDC* dc, int r, int g, int b) const;
    // Text with its top-left corner at (x, y) in the text colour given.
    void TextOutA(CDC* dc, const char* text, int x, int y, int r, int g, int b) const;
    void FillRect(CDC* dc, int x1, int y1, int x2, int y2, int r, int g, int b) const;
    // A one-pixel outline through the four corners.
    void FrameRect(CDC* dc, int x1, int y1, int x2, int y2, int r, int g, int b) const;
    // A one-pixel line.
    void Polyline(CDC* dc, int x1, int y1, int x2, int y2, int r, int g, int b) const;
    // PolylineB on the two points.
    void PolylineA(CDC* dc, int x1, int y1, int x2, int y2, int r, int g, int b, int style, int marker,
                   int width) const;
    // A line through the n points in pen style (0 solid, 1 dash, 2 dot,
    // 3 dash-dot, 4 dash-dot-dot; negative: none) and width, then a marker
    // at each point (negative: none):
    //   0 large asterisk, 4 small asterisk;
    //   1, 5 filled circle; 2, 6 filled square; 3, 7 filled triangle;
    //   9, 13 circle; 10, 14 square; 11, 15 triangle (outlines);
    //   8, 12 and above 15 nothing.
    // Kinds 0 to 3 are 11 pixels across, the others 7.
    void PolylineB(CDC* dc, const int* x, const int* y, int n, int r, int g, int b, int style, int marker,
                   int width) const;
};

} // namespace velt::g2d

#pragma GCC visibility pop
