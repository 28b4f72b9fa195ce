/*
 * Writes the time as a line of text across the top of the viewport. Draw scales the font and the
 * position with the viewport height, and takes both text colours from the renderer.
 */
#include "VeltGC/GcTextInfo.h"

#include "VeltGC/Renderer.h"

namespace velt::gc {

CString GcTextInfo::GetText() const
{
    CString text;
    text.Format("TIME = %e ps", m_time);
    return text;
}

void GcTextInfo::Draw(platform::Painter2D* painter, Renderer* renderer) const
{
    int vx, vy, vw, vh;
    renderer->GetViewport(vx, vy, vw, vh);
    // This reduces to vy + 0.05 * vh: with vy 0 and vh 600 the text starts at y 30, in a font of
    // height 24.
    const int y = static_cast<int>(2.0 * vy + vh - (vy + 0.95 * vh));
    const int h = static_cast<int>(0.04 * vh);
    platform::FontDesc font;
    font.height = -h;
    font.weight = 700;
    font.underline = 1;
    font.family = platform::FontDesc::FAMILY_SERIF;
    font.face = "FONT";
    painter->SetFont(font);
    painter->SetBkColor(static_cast<platform::ColorRef>(renderer->GetBackgroundColor().GetRgb()));
    painter->SetTextColor(static_cast<platform::ColorRef>(renderer->GetForegroundColor().GetRgb()));
    // Font and colours have been set on the painter by now, even when no text follows.
    if (!m_timeOn)
        return;
    const CString text = GetText();
    const platform::TextExtent extent = painter->GetTextExtent(text);
    painter->TextOut(vw / 2 - extent.cx / 2, y, text);
}

} // namespace velt::gc
