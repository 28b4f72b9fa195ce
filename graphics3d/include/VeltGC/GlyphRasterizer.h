#pragma once
// Turns one character of a font into a 1-bit bitmap for glBitmap. The
// library has no toolkit: a host that has one installs its own rasteriser;
// otherwise a fixed 8 x 13 face compiled into the library serves.
#include "platform/CString.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::gc {

struct GlFontDesc {
    CString family; // empty: the host's system font
    int pixelSize = 13; // character height in device pixels
    int bold = 0;
    int italic = 0;
};

struct GlGlyph {
    int width = 0; // pixels
    int height = 0; // rows
    float xorig = 0; // origin inside the bitmap, as glBitmap takes it
    float yorig = 0;
    float advance = 0;
    // height rows of (width + 7) / 8 bytes, bottom row first, most
    // significant bit leftmost.
    std::vector<unsigned char> bits;
};

class GlyphRasterizer {
public:
    virtual ~GlyphRasterizer();
    // The glyph of an 8-bit character code; false when the font has none.
    virtual bool Rasterize(const GlFontDesc& font, unsigned char code, GlGlyph& glyph) = 0;

    // The host's rasteriser, not owned (null restores the built-in one).
    static void Install(GlyphRasterizer* rasterizer);
    static GlyphRasterizer* Installed();
};

// The built-in face: 8 x 13 cells for the printable ASCII codes 32..126,
// whatever font is asked for.
class FixedGlyphRasterizer : public GlyphRasterizer {
public:
    bool Rasterize(const GlFontDesc& font, unsigned char code, GlGlyph& glyph) override;
};

} // namespace velt::gc

#pragma GCC visibility pop
