/*
 * Draws text at a 3D point with one bitmap display list per character code. Init records the
 * glyphs, and DrawBmpString does nothing until that has happened.
 */
#include "VeltGC/GlBmpString.h"

#include "GlyphTables.h"

#include <GL/gl.h>

#include <cstring>

using namespace velt::base;

namespace velt::gc {

GlBmpString::~GlBmpString() = default;

const unsigned char* GlBmpString::GetGlyph(int code)
{
    if (code < 32 || code > 129)
        return nullptr;
    return glyphtables::kBmpString[code - 32];
}

void GlBmpString::Init()
{
    // Glyph rows are 8 pixels wide, one byte each, so rows must not be padded.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    m_base = glGenLists(98);
    for (int g = 0; g < 98; ++g) {
        glNewList(m_base + g, GL_COMPILE);
        glBitmap(8, 12, 0, 1, 10, 0, glyphtables::kBmpString[g]);
        glEndList();
    }
}

void GlBmpString::DrawBmpString(const char* text, Vertex3D& at)
{
    if (m_base == 0 || !text)
        return;
    glRasterPos3d(at.x, at.y, at.z);
    // Saves the caller's list base, which is changed below.
    glPushAttrib(GL_LIST_BIT);
    // Codes outside 32..129 would index lists that are not ours: skip them.
    const size_t len = std::strlen(text);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // Codes serve as list offsets: 65 calls m_base + 33, the list of glyph 33.
    glListBase(m_base - 32);
    size_t start = 0;
    for (size_t i = 0; i <= len; ++i) {
        // A skipped code ends the current run, and i == len flushes the last one. "A", tab, "B"
        // becomes two calls of one character.
        if (i == len || bytes[i] < 32 || bytes[i] > 129) {
            if (i > start)
                glCallLists(static_cast<GLsizei>(i - start), GL_UNSIGNED_BYTE, bytes + start);
            start = i + 1;
        }
    }
    glPopAttrib();
}

} // namespace velt::gc
