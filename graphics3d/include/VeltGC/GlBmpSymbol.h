#pragma once
// Point markers as bitmaps centred on a raster position: six shapes in five
// pixel sizes, in 30 display lists.
#include "VeltBS/Vertex3D.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::gc {

class GlBmpSymbol {
public:
    enum SYMBOL { ASTERISK = 0, CROSS = 1, CIRCLE = 2, SQUARE = 3, PLUS = 4, DOT = 5 };
    enum SYMSIZE { SIZE7 = 0, SIZE9 = 1, SIZE11 = 2, SIZE13 = 3, SIZE21 = 4 };

    GlBmpSymbol() = default;
    GlBmpSymbol(const GlBmpSymbol&) = default;
    GlBmpSymbol& operator=(const GlBmpSymbol&) = default;
    virtual ~GlBmpSymbol();

    void Init();
    void DrawSymbol(SYMBOL symbol, SYMSIZE size, velt::base::Vertex3D& at);
    void DrawSymbol(int symbol, int size, velt::base::Vertex3D& at)
    {
        DrawSymbol(static_cast<SYMBOL>(symbol), static_cast<SYMSIZE>(size), at);
    }
    unsigned int GetBase() const { return m_base; }
    void Release() { m_base = 0; }

    // Cell side in pixels of a size (7, 9, 11, 13, 21).
    static int CellSize(int size);
    // The marker's pixels, row by row from the bottom: n x n values 0/1.
    static std::vector<unsigned char> Pixels(int symbol, int size);

private:
    unsigned int m_base = 0;
};

} // namespace velt::gc

#pragma GCC visibility pop
