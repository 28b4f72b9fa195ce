#pragma once

#pragma GCC visibility push(default)

namespace velt::gc {

// The x/y/z axis glyph with its letters, in one display list.
class GlPrimitive;
class GlBmpString;
class GlColor;

class GlAxis {
public:
    GlAxis() = default;
    GlAxis(const GlAxis&) = default;
    GlAxis& operator=(const GlAxis&) = default;
    virtual ~GlAxis();

    void Init(GlPrimitive* primitive, GlBmpString* font, GlColor* colour);
    void DrawAxis();
    // Forgets the list; with deleteLists deletes it (context current).
    void Release(int deleteLists = 0);

private:
    unsigned int m_list = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop
