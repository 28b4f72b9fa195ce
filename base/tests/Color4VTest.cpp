/*
 * Pins down the colour class as four floats that convert from and to packed or byte components,
 * down to exact truncation and comparison.
 */
#include "VeltBS/Color4V.h"
#include "platform/Types.h"

#include <gtest/gtest.h>
#include <memory>

using namespace velt::base;

namespace {

TEST(Color4V, DefaultIsOpaqueBlackAlsoInArrays)
{
    std::unique_ptr<Color4V[]> arr(new Color4V[2]);
    for (const Color4V& c : {Color4V(), arr[0], arr[1]}) {
        EXPECT_EQ(c.r, 0.0f);
        EXPECT_EQ(c.g, 0.0f);
        EXPECT_EQ(c.b, 0.0f);
        EXPECT_EQ(c.a, 1.0f);
    }
}

TEST(Color4V, PackedValueUnpacksAndRoundTrips)
{
    // The low byte is red, so 0x00FF8000 gives r 0x00, g 0x80 = 128 and b 0xFF = 255.
    Color4V c(0x00FF8000);
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.g, static_cast<float>(128 / 255.0));
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(c.GetRgb(), 0x00FF8000ul);
    // The top byte is ignored; a COLORREF takes the same constructor.
    EXPECT_EQ(Color4V(0xAB0000FFul).GetRgb(), 0x000000FFul);
    EXPECT_EQ(Color4V(RGB(1, 2, 3)).GetRgb(), static_cast<unsigned long>(RGB(1, 2, 3)));
}

TEST(Color4V, EveryByteValueSurvivesTheRoundTrip)
{
    // The way back truncates, so a stored v / 255 that came out a hair too small would return v -
    // 1.
    for (int v = 0; v <= 255; ++v) {
        Color4V c(v, v, v, v);
        int r, g, b, a;
        c.GetRgba(r, g, b, a);
        ASSERT_EQ(r, v);
        ASSERT_EQ(a, v);
    }
}

TEST(Color4V, IntegerComponentsTruncate)
{
    Color4V c(0.999f, 0.5f, 1.0f, 0.0f);
    int r, g, b, a;
    c.GetRgba(r, g, b, a);
    // 0.999 * 255 = 254.7 and 0.5 * 255 = 127.5; rounding would give 255 and 128.
    EXPECT_EQ(r, 254);
    EXPECT_EQ(g, 127);
    EXPECT_EQ(b, 255);
    EXPECT_EQ(a, 0);
    float fr, fg, fb, fa;
    Color4V(1.5f, -0.5f, 0.25f, 0.75f).GetRgba(fr, fg, fb, fa);
    EXPECT_EQ(fr, 1.5f); // no clamping
    EXPECT_EQ(fg, -0.5f);
    EXPECT_EQ(fa, 0.75f);
}

TEST(Color4V, EqualityIsExact)
{
    EXPECT_EQ(Color4V(0.5f, 0.5f, 0.5f) == Color4V(0.5f, 0.5f, 0.5f), 1);
    EXPECT_EQ(Color4V(0.5f, 0.5f, 0.5f) == Color4V(0.5f, 0.5f, 0.5000001f), 0);
    EXPECT_EQ(Color4V(0.5f, 0.5f, 0.5f, 1.0f) == Color4V(0.5f, 0.5f, 0.5f, 0.9f), 0);
}

} // namespace
