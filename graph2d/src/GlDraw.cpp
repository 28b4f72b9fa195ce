#include "Velt2D/GlDraw.h"

#include <vector>

namespace velt::g2d {

void GlDraw::BkColor(CDC* dc, int r, int g, int b) const
{
    dc->SetBkColor(RGB(r, g, b));
}

void GlDraw::TextOutA(CDC* dc, const char* text, int x, int y, int r, int g, int b) const
{
    dc->SetTextColor(RGB(r, g, b));
    dc->TextOut(x, y, text);
}

void GlDraw::FillRect(CDC* dc, int x1, int y1, int x2, int y2, int r, int g, int b) const
{
    CBrush brush(RGB(r, g, b));
    dc->FillRect(CRect(x1, y1, x2, y2), &brush);
}

void GlDraw::FrameRect(CDC* dc, int x1, int y1, int x2, int y2, int r, int g, int b) const
{
    CPen pen(PS_SOLID, 1, RGB(r, g, b));
    CPen* old = dc->SelectObject(&pen);
    const CPoint outline[5] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
    dc->Polyline(outline, 5);
    dc->SelectObject(old);
}

void GlDraw::Polyline(CDC* dc, int x1, int y1, int x2, int y2, int r, int g, int b) const
{
    CPen pen(PS_SOLID, 1, RGB(r, g, b));
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SelectObject(old);
}

void GlDraw::PolylineA(CDC* dc, int x1, int y1, int x2, int y2, int r, int g, int b, int style, int marker,
                       int width) const
{
    const int x[2] = {x1, x2}, y[2] = {y1, y2};
    PolylineB(dc, x, y, 2, r, g, b, style, marker, width);
}

namespace {

void Marker(CDC* dc, int kind, int x, int y)
{
    const int r = kind <= 3 ? 5 : 3;
    switch (kind) {
    case 0:
    case 4: {
        // The diagonals of the small asterisk are one pixel shorter.
        const int d = kind == 0 ? 2 : 1;
        dc->MoveTo(x - r + d, y - r + d);
        dc->LineTo(x + r - d, y + r - d);
        dc->MoveTo(x - r + d, y + r - d);
        dc->LineTo(x + r - d, y - r + d);
        dc->MoveTo(x, y - r);
        dc->LineTo(x, y + r);
        break;
    }
    case 1:
    case 5:
    case 9:
    case 13: dc->Ellipse(x - r, y - r, x + r, y + r); break;
    case 2:
    case 6:
    case 10:
    case 14: dc->Rectangle(x - r, y - r, x + r, y + r); break;
    case 3:
    case 7: {
        const CPoint triangle[3] = {{x, y - r}, {x - r, y + r}, {x + r, y + r}};
        dc->Polygon(triangle, 3);
        break;
    }
    case 11:
    case 15: {
        const CPoint triangle[4] = {{x, y - r}, {x - r, y + r}, {x + r, y + r}, {x, y - r}};
        dc->Polyline(triangle, 4);
        break;
    }
    default: break;
    }
}

bool DrawsMarker(int kind)
{
    return kind >= 0 && kind <= 15 && kind != 8 && kind != 12;
}

} // namespace

void GlDraw::PolylineB(CDC* dc, const int* x, const int* y, int n, int r, int g, int b, int style, int marker,
                       int width) const
{
    if (!dc || !x || !y || n < 1)
        return;
    const COLORREF colour = RGB(r, g, b);
    if (style >= 0 && n > 1) {
        CPen pen(style, width, colour);
        CPen* old = dc->SelectObject(&pen);
        std::vector<CPoint> points(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            points[static_cast<std::size_t>(i)] = CPoint(x[i], y[i]);
        dc->Polyline(points.data(), n);
        dc->SelectObject(old);
    }
    if (DrawsMarker(marker)) {
        CPen pen(PS_SOLID, 1, colour);
        // Outline markers are empty inside.
        CBrush brush;
        if (marker < 8)
            brush.CreateSolidBrush(colour);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        for (int i = 0; i < n; ++i)
            Marker(dc, marker, x[i], y[i]);
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
}

} // namespace velt::g2d
