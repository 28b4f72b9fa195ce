#include "Velt2D/WExports.h"

#include "Velt2D/GlDraw.h"


namespace {

int Channel(float v)
{
    const float scaled = v * 255;
    if (!(scaled > 0))
        return 0;
    return scaled >= 255 ? 255 : static_cast<int>(scaled);
}

COLORREF Colour(float r, float g, float b)
{
    return RGB(Channel(r), Channel(g), Channel(b));
}

int PenStyle(int style)
{
    return style >= PS_DASH && style <= PS_DASHDOTDOT ? style : PS_SOLID;
}

const velt::g2d::GlDraw draw;

} // namespace

extern "C" {

void com_WBkColor(CDC* dc, float r, float g, float b)
{
    if (dc)
        draw.BkColor(dc, Channel(r), Channel(g), Channel(b));
}

void com_WTextOut(CDC* dc, const char* text, int x, int y, float r, float g, float b)
{
    if (dc && text)
        draw.TextOutA(dc, text, x, y, Channel(r), Channel(g), Channel(b));
}

void com_WFillRect(CDC* dc, int x1, int y1, int x2, int y2, float r, float g, float b)
{
    if (dc)
        draw.FillRect(dc, x1, y1, x2, y2, Channel(r), Channel(g), Channel(b));
}

void com_WFrameRect(CDC* dc, int x1, int y1, int x2, int y2, float r, float g, float b)
{
    if (dc)
        draw.FrameRect(dc, x1, y1, x2, y2, Channel(r), Channel(g), Channel(b));
}

void com_WPolyline(CDC* dc, int x1, int y1, int x2, int y2, float r, float g, float b)
{
    if (dc)
        draw.Polyline(dc, x1, y1, x2, y2, Channel(r), Channel(g), Channel(b));
}

void com_WPolylineA(CDC* dc, int x1, int y1, int x2, int y2, float r, float g, float b, int style, int flag)
{
    if (!dc)
        return;
    const COLORREF colour = Colour(r, g, b);
    if (flag == 0) {
        dc->SetTextColor(colour);
        CRect box(x1 - 5, y1 - 5, x1 + 5, y1 + 5);
        dc->DrawText("*", &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    }
    CPen pen(PenStyle(style), 1, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SelectObject(old);
}

void com_WPolylineB(CDC* dc, int* x, int* y, int n, float r, float g, float b, int style, int marker)
{
    if (!dc || !x || !y || n < 1)
        return;
    const COLORREF colour = Colour(r, g, b);
    if (marker != -1) {
        CPen pen(PS_SOLID, 1, colour);
        CBrush brush(colour);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        for (int i = 0; i < n; ++i) {
            const int px = x[i], py = y[i];
            switch (marker) {
            case 0:
                dc->MoveTo(px - 3, py - 3);
                dc->LineTo(px + 3, py + 3);
                dc->MoveTo(px - 3, py + 3);
                dc->LineTo(px + 3, py - 3);
                dc->MoveTo(px - 5, py);
                dc->LineTo(px + 5, py);
                dc->MoveTo(px, py - 5);
                dc->LineTo(px, py + 5);
                break;
            case 1: dc->Ellipse(px - 5, py - 5, px + 5, py + 5); break;
            case 2: dc->Rectangle(px - 5, py - 5, px + 5, py + 5); break;
            case 3: {
                const CPoint triangle[3] = {{px, py - 5}, {px - 5, py + 5}, {px + 5, py + 5}};
                dc->Polygon(triangle, 3);
                break;
            }
            default: break;
            }
        }
        dc->SelectObject(oldBrush);
        dc->SelectObject(oldPen);
    }
    draw.PolylineB(dc, x, y, n, GetRValue(colour), GetGValue(colour), GetBValue(colour), PenStyle(style), -1, 1);
}

} // extern "C"
