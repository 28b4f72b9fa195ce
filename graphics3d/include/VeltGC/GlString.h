#pragma once
// Text in a host font: 256 display lists, one per 8-bit character code,
// filled by UseFontBitmaps through a glyph rasteriser.
#include "VeltBS/Vertex3D.h"
#include "VeltGC/GlyphRasterizer.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class GlString {
public:
    GlString() = default;
    GlString(const GlString&) = default;
    GlString& operator=(const GlString&) = default;
    virtual ~GlString();

    void Init();
    unsigned int GetFontID() const { return m_base; }
    // Compiles the 256 lists from the font; null takes the installed
    // rasteriser. A code without a glyph draws nothing and does not advance.
    void UseFontBitmaps(const GlFontDesc& font, GlyphRasterizer* rasterizer = nullptr);
    void DrawString(const char* text, velt::base::Vertex3D& at);
    void Release() { m_base = 0; }

private:
    unsigned int m_base = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop
