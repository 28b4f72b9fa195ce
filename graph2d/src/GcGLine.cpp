/*
 * Holds one curve of a graph: its points, colour, name and drawing style, and finds the range of
 * its coordinates. The points are not copied, so the array must outlive the line's use of it.
 */
#include "Velt2D/GcGLine.h"

#include <cmath>
#include <cstring>

namespace velt::g2d {

GcGLine::GcGLine() : nvertex(0), vertex(nullptr), rgb {255, 0, 0}, marker(-1), lineStyle(0), lineWidth(1), name {}
{
}

GcGLine::GcGLine(int n, Vertex2D* v, int colour[3], char* text, int mark, int style, int width) : GcGLine()
{
    set(n, v, colour, text, mark, style, width);
}

void GcGLine::set(int n, Vertex2D* v, int colour[3], char* text, int mark, int style, int width)
{
    // A count without an array, or the reverse, makes an empty line, so after set a positive
    // nvertex means vertex is there.
    if (n > 0 && v) {
        nvertex = n;
        vertex = v;
    } else {
        nvertex = 0;
        vertex = nullptr;
    }
    if (colour)
        for (int i = 0; i < 3; ++i)
            rgb[i] = colour[i];
    if (text) {
        std::strncpy(name, text, kNameChars);
        // strncpy leaves no terminator when the text fills the field.
        name[kNameChars] = '\0';
    }
    marker = mark;
    lineStyle = style;
    lineWidth = width;
}

namespace {

// The range of one coordinate over the finite points; 0 when there is none.
int RangeOf(const Vertex2D* v, int n, double Vertex2D::*coordinate, double& min, double& max)
{
    int found = 0;
    double lo = 0, hi = 0;
    for (int i = 0; v && i < n; ++i) {
        const double c = v[i].*coordinate;
        if (!std::isfinite(c))
            continue;
        // The first finite value sets both ends: 3, NaN, -1 gives -1 to 3.
        if (!found || c < lo)
            lo = c;
        if (!found || c > hi)
            hi = c;
        found = 1;
    }
    if (found) {
        min = lo;
        max = hi;
    }
    return found;
}

} // namespace

int GcGLine::getHminHmax(double& min, double& max) const
{
    return RangeOf(vertex, nvertex, &Vertex2D::x, min, max);
}

int GcGLine::getVminVmax(double& min, double& max) const
{
    return RangeOf(vertex, nvertex, &Vertex2D::y, min, max);
}

} // namespace velt::g2d
