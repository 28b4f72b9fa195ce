#include "platform/Painter2D.h"

namespace platform {

namespace {

RecordingPainter2D::Call Rect(RecordingPainter2D::KIND kind, int left, int top, int right, int bottom, ColorRef colour)
{
    RecordingPainter2D::Call c;
    c.kind = kind;
    c.x = left;
    c.y = top;
    c.x2 = right;
    c.y2 = bottom;
    c.colour = colour;
    return c;
}

} // namespace

int FontDesc::ResolvedFamily() const
{
    if (face.IsEmpty() || face == "FONT")
        return family == FAMILY_SERIF || family == FAMILY_SANS ? family : FAMILY_DEFAULT;
    return FAMILY_DEFAULT;
}

void RecordingPainter2D::SetFont(const FontDesc& f)
{
    font = f;
    Call c;
    c.kind = FONT;
    c.font = f;
    calls.push_back(c);
}

void RecordingPainter2D::SetBkColor(ColorRef colour)
{
    Call c;
    c.kind = BKCOLOR;
    c.colour = colour;
    calls.push_back(c);
}

void RecordingPainter2D::SetTextColor(ColorRef colour)
{
    Call c;
    c.kind = TEXTCOLOR;
    c.colour = colour;
    calls.push_back(c);
}

void RecordingPainter2D::FillRect(int left, int top, int right, int bottom, ColorRef colour)
{
    calls.push_back(Rect(FILL, left, top, right, bottom, colour));
}

void RecordingPainter2D::FrameRect(int left, int top, int right, int bottom, ColorRef colour)
{
    calls.push_back(Rect(FRAME, left, top, right, bottom, colour));
}

void RecordingPainter2D::TextOut(int x, int y, const CString& text)
{
    Call c;
    c.kind = TEXT;
    c.x = x;
    c.y = y;
    c.text = text;
    c.font = font;
    calls.push_back(c);
}

TextExtent RecordingPainter2D::GetTextExtent(const CString& text)
{
    const int h = font.PixelHeight();
    return TextExtent {text.GetLength() * (h / 2), h};
}

std::vector<RecordingPainter2D::Call> RecordingPainter2D::Of(KIND kind) const
{
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

} // namespace platform
