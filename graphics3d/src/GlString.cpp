/*
 * Draws text as bitmaps through 256 consecutive display lists, one per byte value. Init reserves
 * the lists, UseFontBitmaps fills them from a rasterizer, and DrawString replays those picked by
 * the bytes of the text.
 */
#include "VeltGC/GlString.h"

#include <GL/gl.h>

#include <cstring>

using namespace velt::base;

namespace velt::gc {

GlString::~GlString() = default;

void GlString::Init()
{
    m_base = glGenLists(256);
    // Empty until a font is given: nothing is drawn rather than stale lists.
    for (int c = 0; c < 256; ++c) {
        glNewList(m_base + c, GL_COMPILE);
        glEndList();
    }
}

void GlString::UseFontBitmaps(const GlFontDesc& font, GlyphRasterizer* rasterizer)
{
    if (m_base == 0)
        return;
    if (!rasterizer)
        rasterizer = GlyphRasterizer::Installed();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // glBitmap reads its data under these settings while the list is compiled: rows packed to
    // whole bytes, highest bit first.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    for (int c = 0; c < 256; ++c) {
        GlGlyph glyph;
        const bool ok = rasterizer->Rasterize(font, static_cast<unsigned char>(c), glyph);
        // Rows are rounded up to whole bytes: 10 x 12 pixels need 2 * 12 = 24 bytes. A glyph with
        // fewer leaves its list empty.
        const size_t need = static_cast<size_t>((glyph.width + 7) / 8) * static_cast<size_t>(glyph.height);
        glNewList(m_base + c, GL_COMPILE);
        if (ok && glyph.width >= 0 && glyph.height >= 0 && glyph.bits.size() >= need)
            glBitmap(glyph.width, glyph.height, glyph.xorig, glyph.yorig, glyph.advance, 0,
                     glyph.bits.empty() ? nullptr : glyph.bits.data());
        glEndList();
    }
    glPopClientAttrib();
}

void GlString::DrawString(const char* text, Vertex3D& at)
{
    if (m_base == 0 || !text)
        return;
    // Each glyph moves the raster position on by its advance. If the start is clipped, GL draws
    // none of the string.
    glRasterPos3d(at.x, at.y, at.z);
    glPushAttrib(GL_LIST_BIT);
    glListBase(m_base);
    // Unsigned bytes make characters above 127 select lists 128 to 255.
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    glPopAttrib();
}

} // namespace velt::gc
