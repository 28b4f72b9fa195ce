#pragma once
// Many point markers in one draw: the bitmaps of GlBmpSymbol drawn as
// shaded points that cover the same pixels with the same colour and depth
// as glRasterPos + glBitmap of each marker. The raster position of every
// marker is computed here as the OpenGL implementation computes it (single
// precision, the same operations in the same order); the points only carry
// the result. Where the current state would make a bitmap look different
// (lighting, fog, texturing, clip planes, a program of the caller's,
// multisampling, picking), IsUsable answers 0 and the callers draw the
// bitmaps.
#include "VeltBS/Color4V.h"
#include "VeltBS/Vertex3D.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::gc {

class SymbolSprites {
public:
    SymbolSprites();
    SymbolSprites(const SymbolSprites&) = delete;
    SymbolSprites& operator=(const SymbolSprites&) = delete;
    ~SymbolSprites();

    // With a current context: whether a batch gives what the bitmaps give
    // in the current state.
    int IsUsable();
    // A batch: Begin takes the current matrices and viewport, Add places a
    // marker (GlBmpSymbol's symbol and size) as DrawSymbol would with the
    // current colour `colour`, End draws them all in their order. The
    // current colour and raster position are left as they were. `expected`
    // markers are made room for at once.
    void Begin(int expected = 0);
    void Add(const velt::base::Vertex3D& at, const velt::base::Color4V& colour, int symbol, int size);
    void End();
    // The context goes away; with `current` its objects are deleted.
    void Release(int current);

    // Markers drawn by batches so far (for tests).
    int GetDrawnCount() const { return m_drawn; }

    // Process-wide switch, for comparisons with the bitmaps.
    static void SetEnabled(int on) { s_enabled = on; }
    static int IsEnabled() { return s_enabled; }

private:
    int Build();

    int m_state = 0; // 0 untried, 1 usable, -1 not available
    unsigned int m_program = 0;
    unsigned int m_masks = 0; // texture of the bitmaps
    int m_viewportAt = -1;
    int m_frameAt = -1;
    int m_drawn = 0;
    int m_masksAt = -1;
    int m_textureUnits = 0, m_clipPlanes = 0;
    float m_modelView[16] = {}, m_projection[16] = {};
    float m_scale[3] = {}, m_translate[3] = {};
    float m_viewport[4] = {};
    std::vector<float> m_points; // kept between frames

    static inline int s_enabled = 1;
};

} // namespace velt::gc

#pragma GCC visibility pop
