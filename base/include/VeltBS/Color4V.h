#pragma once
// An RGBA colour in four floats, nominally 0 to 1 (not clamped).
#include <concepts>

#pragma GCC visibility push(default)

namespace velt::base {

class Color4V {
public:
    Color4V(float r = 0, float g = 0, float b = 0, float a = 1) : r(r), g(g), b(b), a(a) { }
    // Components 0..255.
    Color4V(int r, int g, int b, int a);
    // A packed 0x00BBGGRR colour value; alpha 1, the top byte ignored.
    Color4V(unsigned long rgb);
    // Any other single integer (a COLORREF, a literal) is a packed value too.
    template <std::integral T>
    requires(!std::same_as<T, unsigned long> && !std::same_as<T, bool>) Color4V(T rgb)
        : Color4V(static_cast<unsigned long>(rgb))
    {
    }
    Color4V(const Color4V& c) = default;
    virtual ~Color4V();
    const Color4V& operator=(const Color4V& c);

    void GetRgba(float& r, float& g, float& b, float& a) const;
    // Each component times 255, truncated toward zero.
    void GetRgba(int& r, int& g, int& b, int& a) const;
    // 0x00BBGGRR; alpha is dropped.
    unsigned long GetRgb() const;
    // Exact comparison of all four components.
    int operator==(Color4V c) const;

    float r;
    float g;
    float b;
    float a;
};

} // namespace velt::base

#pragma GCC visibility pop
