#pragma once
// A fixed 8 x 12 bitmap font in 98 display lists: printable ASCII 32..126
// and alpha, beta, gamma as codes 127, 128, 129. Text keeps its pixel size
// at any zoom.
#include "VeltBS/Vertex3D.h"

#pragma GCC visibility push(default)

namespace velt::gc {

class GlBmpString {
public:
    GlBmpString() = default;
    GlBmpString(const GlBmpString&) = default;
    GlBmpString& operator=(const GlBmpString&) = default;
    virtual ~GlBmpString();

    void Init();
    void DrawBmpString(const char* text, velt::base::Vertex3D& at);
    unsigned int GetBase() const { return m_base; }
    // The lists went with their context; Init builds them anew.
    void Release() { m_base = 0; }

    // Rows bottom first of glyph code 32..129 (null outside).
    static const unsigned char* GetGlyph(int code);

private:
    unsigned int m_base = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop
