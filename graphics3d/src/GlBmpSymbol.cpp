/*
 * Draws marker symbols of constant pixel size at 3D points. Pixels computes each shape as one byte
 * per pixel, Init packs these into bitmaps and records a display list for each size and symbol,
 * and DrawSymbol calls the matching list. Lists are numbered 6 * size + symbol, a formula Init and
 * DrawSymbol must share.
 */
#include "VeltGC/GlBmpSymbol.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

using namespace velt::base;

namespace velt::gc {

namespace {

const int kCell[5] = {7, 9, 11, 13, 21};
const int kRowBytes[5] = {2, 2, 2, 2, 3};

// Line thickness by size and symbol.
int Thickness(int symbol, int size)
{
    if (size <= 2)
        return 1;
    if (size == 3)
        return symbol == GlBmpSymbol::ASTERISK ? 3 : (symbol == GlBmpSymbol::PLUS ? 1 : 2);
    return symbol == GlBmpSymbol::PLUS ? 3 : 2;
}

} // namespace

GlBmpSymbol::~GlBmpSymbol() = default;

int GlBmpSymbol::CellSize(int size)
{
    // An unknown size gives 0, which makes Pixels return an empty vector.
    return size >= 0 && size < 5 ? kCell[size] : 0;
}

std::vector<unsigned char> GlBmpSymbol::Pixels(int symbol, int size)
{
    const int n = CellSize(size);
    std::vector<unsigned char> px(static_cast<size_t>(n * n), 0);
    if (n == 0)
        return px;
    const int m = n / 2;
    const int t = Thickness(symbol, size);
    const int half = (t - 1) / 2;
    auto plus = [&](int r, int c) {
        // Odd thickness is symmetric about the centre; even adds one line
        // above and to the right.
        const int lo = m - half, hi = m - half + t - 1;
        return (r >= lo && r <= hi) || (c >= lo && c <= hi);
    };
    // Both diagonals of the cell, each 2t - 1 pixels wide along a row.
    auto cross = [&](int r, int c) { return std::abs(r - c) < t || std::abs(r + c - (n - 1)) < t; };
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c) {
            bool on = false;
            switch (symbol) {
            case ASTERISK: on = size < 4 && (plus(r, c) || cross(r, c)); break;
            case CROSS: on = size < 4 && cross(r, c); break;
            case CIRCLE: {
                // The ring is pulled in by half its extra thickness to stay in the cell: for n =
                // 21 and t = 2 the radius is 9.5 instead of 10.
                const double radius = (n - 1) / 2.0 - (t - 1) / 2.0;
                const double d = std::hypot(r - m, c - m);
                on = std::abs(d - radius) < t / 2.0 + 0.25;
                break;
            }
            case SQUARE: on = r < t || c < t || r >= n - t || c >= n - t; break;
            case PLUS: on = plus(r, c); break;
            case DOT: {
                // Sizes 0 to 2 give a 3 by 3 square. At size 3 the dot is 5 by 5 without its
                // corners, since their distance of 2.83 exceeds 2.8.
                const double radius = size <= 2 ? 1.5 : (size == 3 ? 2.5 : 3.5);
                on = std::abs(r - m) < radius && std::abs(c - m) < radius &&
                    (size <= 2 || std::hypot(r - m, c - m) <= radius + 0.3);
                break;
            }
            default: break;
            }
            px[static_cast<size_t>(r * n + c)] = on ? 1 : 0;
        }
    }
    return px;
}

void GlBmpSymbol::Init()
{
    m_base = glGenLists(30);
    for (int size = 0; size < 5; ++size) {
        const int n = kCell[size];
        const int stride = kRowBytes[size];
        // GL must step through rows exactly as stride does. Seven pixels fit in one byte, but size
        // 0 stores two, so alignment 2 makes GL skip the spare byte; the other sizes fill their
        // stride unpadded.
        glPixelStorei(GL_UNPACK_ALIGNMENT, size == 0 ? 2 : 1);
        for (int symbol = 0; symbol < 6; ++symbol) {
            const std::vector<unsigned char> px = Pixels(symbol, size);
            std::vector<GLubyte> bits(static_cast<size_t>(stride * n), 0);
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < n; ++c)
                    if (px[static_cast<size_t>(r * n + c)])
                        bits[static_cast<size_t>(r * stride + c / 8)] |= static_cast<GLubyte>(0x80 >> (c % 8));
            glNewList(m_base + 6 * size + symbol, GL_COMPILE);
            // The origin at n / 2 centres the symbol on the raster position.
            glBitmap(n, n, n / 2.0f, n / 2.0f, 1.5f * n, n / 2.0f, bits.data());
            glEndList();
        }
    }
}

void GlBmpSymbol::DrawSymbol(SYMBOL symbol, SYMSIZE size, Vertex3D& at)
{
    if (m_base == 0 || symbol < 0 || symbol > 5 || size < 0 || size > 4)
        return;
    glRasterPos3d(at.x, at.y, at.z);
    // One list by its name: the list base is not used.
    glCallList(m_base + 6 * size + symbol);
}

} // namespace velt::gc
