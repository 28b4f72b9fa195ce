/*
 * Holds a colour as four floats, where 1.0 stands for 255, and converts it to and from integer
 * channels and a packed value with red in the lowest byte.
 */
#include "VeltBS/Color4V.h"

namespace velt::base {

// Nothing is clamped, so channels outside 0 to 255 give floats outside 0 to 1.
Color4V::Color4V(int r, int g, int b, int a)
    : r(static_cast<float>(r / 255.0)), g(static_cast<float>(g / 255.0)), b(static_cast<float>(b / 255.0)),
      a(static_cast<float>(a / 255.0))
{
}

// 0x0000FF is pure red. Bits above the low 24 are ignored and alpha is fully opaque.
Color4V::Color4V(unsigned long rgb)
    : r(static_cast<float>((rgb & 0xFF) / 255.0)), g(static_cast<float>(((rgb >> 8) & 0xFF) / 255.0)),
      b(static_cast<float>(((rgb >> 16) & 0xFF) / 255.0)), a(1.0f)
{
}

Color4V::~Color4V() = default;

const Color4V& Color4V::operator=(const Color4V& c)
{
    r = c.r;
    g = c.g;
    b = c.b;
    a = c.a;
    return *this;
}

void Color4V::GetRgba(float& rr, float& gg, float& bb, float& aa) const
{
    rr = r;
    gg = g;
    bb = b;
    aa = a;
}

void Color4V::GetRgba(int& rr, int& gg, int& bb, int& aa) const
{
    // The cast cuts the fraction off, so 0.5 gives 127.
    rr = static_cast<int>(r * 255.0);
    gg = static_cast<int>(g * 255.0);
    bb = static_cast<int>(b * 255.0);
    aa = static_cast<int>(a * 255.0);
}

unsigned long Color4V::GetRgb() const
{
    int ir, ig, ib, ia;
    GetRgba(ir, ig, ib, ia);
    // Alpha is dropped. Channels must lie in 0 to 255, or they spill into their neighbours.
    return ((static_cast<unsigned long>(ib) * 256) | static_cast<unsigned long>(ig)) * 256 +
        static_cast<unsigned long>(ir);
}

int Color4V::operator==(Color4V c) const
{
    return r == c.r && g == c.g && b == c.b && a == c.a ? 1 : 0;
}

} // namespace velt::base
