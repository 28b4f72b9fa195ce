#include "VeltGC/GlyphRasterizer.h"

#include "GlyphTables.h"

namespace velt::gc {

namespace {

GlyphRasterizer*& InstalledRasterizer()
{
    static GlyphRasterizer* installed = nullptr;
    return installed;
}

} // namespace

GlyphRasterizer::~GlyphRasterizer() = default;

void GlyphRasterizer::Install(GlyphRasterizer* rasterizer)
{
    InstalledRasterizer() = rasterizer;
}

GlyphRasterizer* GlyphRasterizer::Installed()
{
    static FixedGlyphRasterizer fixed;
    GlyphRasterizer* installed = InstalledRasterizer();
    return installed ? installed : &fixed;
}

bool FixedGlyphRasterizer::Rasterize(const GlFontDesc&, unsigned char code, GlGlyph& glyph)
{
    if (code < 32 || code > 126)
        return false;
    glyph.width = 8;
    glyph.height = 13;
    glyph.xorig = 0;
    glyph.yorig = 2;
    glyph.advance = 8;
    glyph.bits.assign(glyphtables::kFixed8x13[code - 32], glyphtables::kFixed8x13[code - 32] + 13);
    return true;
}

} // namespace velt::gc
