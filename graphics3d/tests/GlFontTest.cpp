// Bitmap fonts and markers: the pixels they set and where the raster
// position goes.
#include "GlTestSupport.h"
#include "VeltGC/GlBmpString.h"
#include "VeltGC/GlBmpSymbol.h"
#include "VeltGC/GlString.h"

#include <string>

using namespace velt::base;
using namespace velt::gc;

namespace {

using gltest::GlTest;

// The fixture draws bitmaps into the back buffer and reads the same buffer back, on a 400 by 300
// space where the tests treat one unit as one pixel.
class FontTest : public GlTest {
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the GL calls below
        // would still run without this check.
        if (HasFatalFailure())
            return;
        gltest::PixelSpace(400, 300);
        glDrawBuffer(GL_BACK);
        glReadBuffer(GL_BACK);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // A bitmap takes the colour that was current when the raster position was set, so the
        // colour has to be in place before a test draws.
        glColor4f(1, 0, 0, 1);
    }

    // Bitmap rows as read back, "#" for lit, top row first.
    static std::string Picture(int x, int y, int w, int h)
    {
        // Row 0 of the result is the lowest row on screen. Counting r down from h - 1 puts the top
        // row first in the text.
        const std::vector<int> lit = gltest::LitPixels(x, y, w, h);
        std::string s;
        for (int r = h - 1; r >= 0; --r) {
            for (int c = 0; c < w; ++c)
                s += lit[static_cast<size_t>(r * w + c)] ? '#' : '.';
            s += '\n';
        }
        return s;
    }

    // Turns glyph rows into the same text form as Picture, so both can be compared directly. Each
    // row is one byte, bottom row first, with the high bit leftmost: 0x18 gives "...##...". The
    // array must hold at least height bytes.
    static std::string GlyphPicture(const unsigned char* rows, int height)
    {
        std::string s;
        for (int r = height - 1; r >= 0; --r) {
            for (int c = 0; c < 8; ++c)
                s += (rows[r] & (0x80 >> c)) ? '#' : '.';
            s += '\n';
        }
        return s;
    }
};

TEST_F(FontTest, GlyphAIsDrawnAsSpecified)
{
    GlBmpString font;
    font.Init();
    // The quarter pixel keeps the position off a pixel edge, where a tiny rounding error could
    // move the whole glyph to column 99.
    Vertex3D at(100.25, 100.25, 0);
    font.DrawBmpString("A", at);
    // Origin one row below the raster position.
    EXPECT_EQ(Picture(100, 99, 8, 12),
              "...##...\n"
              "..####..\n"
              ".##..##.\n"
              "##....##\n"
              "##....##\n"
              "##....##\n"
              "########\n"
              "##....##\n"
              "##....##\n"
              "##....##\n"
              "##....##\n"
              "........\n");
    // Columns 108 and 109 follow the eight-pixel cell that starts at 100.
    std::string blank;
    for (int r = 0; r < 12; ++r)
        blank += "..\n";
    EXPECT_EQ(Picture(108, 99, 2, 12), blank) << "nothing right of the cell";
}

// The last literal is split before B because a hex escape takes every hex digit after it, so B
// would become part of the code. B still lands at 60.25 there, which shows that skipped codes do
// not advance the position either.
TEST_F(FontTest, TextAdvancesTenPixelsAndSkipsCodesWithoutGlyphs)
{
    GlBmpString font;
    font.Init();
    Vertex3D at(50.25, 60.25, 0);
    // In feedback mode each bitmap drawn is reported with the raster position it started from, so
    // the list holds one x per glyph and no pixels change.
    auto bitmaps = [&](const char* text) {
        std::vector<float> xs;
        for (const gltest::Token& t : gltest::Feedback([&] { font.DrawBmpString(text, at); }))
            if (t.kind == GL_BITMAP_TOKEN)
                xs.push_back(t.vertices[0].x);
        return xs;
    };
    EXPECT_EQ(bitmaps("AB"), (std::vector<float> {50.25f, 60.25f}));
    EXPECT_EQ(bitmaps("\x7f\x80\x81").size(), 3u) << "alpha, beta and gamma";
    // Codes without a glyph draw nothing (and no list of someone else).
    EXPECT_EQ(bitmaps("A\xC8\x1f"
                      "B"),
              (std::vector<float> {50.25f, 60.25f}));

    // Alpha shows the table's alpha.
    glClear(GL_COLOR_BUFFER_BIT);
    Vertex3D alphaAt(200.25, 100.25, 0);
    // This call runs outside feedback mode and therefore sets real pixels.
    font.DrawBmpString("\x7f", alphaAt);
    EXPECT_EQ(Picture(200, 99, 8, 12), GlyphPicture(GlBmpString::GetGlyph(127), 12));
}

TEST_F(FontTest, NinePixelPlusIsCentredOnThePoint)
{
    GlBmpSymbol symbols;
    symbols.Init();
    Vertex3D at(200.5, 150.5, 0);
    symbols.DrawSymbol(GlBmpSymbol::PLUS, GlBmpSymbol::SIZE9, at);
    // The 13 by 13 area leaves two pixels around the cell on each side, so stray pixels outside it
    // fail too.
    const std::vector<int> lit = gltest::LitPixels(194, 144, 13, 13);
    for (int r = 0; r < 13; ++r)
        for (int c = 0; c < 13; ++c) {
            const int x = 194 + c, y = 144 + r;
            // Nine pixels centred on 200 run from 196 to 204, and around 150 from 146 to 154.
            const bool inCell = x >= 196 && x <= 204 && y >= 146 && y <= 154;
            const bool expected = inCell && (x == 200 || y == 150);
            EXPECT_EQ(lit[static_cast<size_t>(r * 13 + c)], expected ? 1 : 0) << "pixel " << x << ", " << y;
        }
}

TEST_F(FontTest, MarkerSizesAndEmptyLargeAsterisk)
{
    GlBmpSymbol symbols;
    symbols.Init();
    // The smallest square shows all seven rows (two bytes per row).
    Vertex3D at(100.5, 100.5, 0);
    symbols.DrawSymbol(GlBmpSymbol::SQUARE, GlBmpSymbol::SIZE7, at);
    EXPECT_EQ(Picture(96, 96, 9, 9),
              ".........\n"
              ".#######.\n"
              ".#.....#.\n"
              ".#.....#.\n"
              ".#.....#.\n"
              ".#.....#.\n"
              ".#.....#.\n"
              ".#######.\n"
              ".........\n");
    glClear(GL_COLOR_BUFFER_BIT);
    // Both large markers must leave the buffer dark. A 21-pixel cell around 100 covers 90 to 110,
    // well inside the area read from 85 to 115. The dot below is drawn without another clear and
    // relies on this.
    symbols.DrawSymbol(GlBmpSymbol::ASTERISK, GlBmpSymbol::SIZE21, at);
    symbols.DrawSymbol(GlBmpSymbol::CROSS, GlBmpSymbol::SIZE21, at);
    const std::vector<int> lit = gltest::LitPixels(85, 85, 31, 31);
    EXPECT_EQ(std::count(lit.begin(), lit.end(), 1), 0);
    // The dot at the smallest size: the middle three pixels of the middle
    // three rows.
    symbols.DrawSymbol(GlBmpSymbol::DOT, GlBmpSymbol::SIZE7, at);
    EXPECT_EQ(Picture(97, 97, 7, 7), ".......\n.......\n..###..\n..###..\n..###..\n.......\n.......\n");
}

class BoxRasterizer : public GlyphRasterizer {
public:
    bool Rasterize(const GlFontDesc& font, unsigned char code, GlGlyph& glyph) override
    {
        // Stored before the code is checked, so refused codes record the size as well.
        lastSize = font.pixelSize;
        if (code != 'x')
            return false;
        glyph.width = 3;
        glyph.height = 2;
        glyph.advance = 5;
        // One byte per row, bottom first: 0xE0 is "###" and 0xA0 is "#.#".
        glyph.bits = {0xE0, 0xA0};
        return true;
    }
    int lastSize = 0;
};

TEST_F(FontTest, HostFontGoesThroughTheRasterizer)
{
    GlString text;
    text.Init();
    Vertex3D at(10.25, 20.25, 0);
    auto bitmaps = [&](const char* s) {
        std::vector<float> xs;
        for (const gltest::Token& t : gltest::Feedback([&] { text.DrawString(s, at); }))
            if (t.kind == GL_BITMAP_TOKEN)
                xs.push_back(t.vertices[0].x);
        return xs;
    };
    EXPECT_TRUE(bitmaps("Hi").empty()) << "no font yet";

    GlFontDesc desc;
    text.UseFontBitmaps(desc); // the built-in face
    // The second glyph starts 8 pixels after the first: 10.25 + 8 = 18.25.
    EXPECT_EQ(bitmaps("Hi"), (std::vector<float> {10.25f, 18.25f}));

    BoxRasterizer box;
    GlyphRasterizer::Install(&box);
    desc.pixelSize = 17;
    text.UseFontBitmaps(desc);
    // The installed pointer refers to a local object, so it is taken out before the test ends. The
    // drawing below still works, as the glyphs were fetched during UseFontBitmaps.
    GlyphRasterizer::Install(nullptr);
    EXPECT_EQ(box.lastSize, 17);
    // The refused y adds no advance, so the second x starts at 10.25 + 5 = 15.25.
    EXPECT_EQ(bitmaps("xyx"), (std::vector<float> {10.25f, 15.25f})) << "y has no glyph";
    text.DrawString("x", at);
    EXPECT_EQ(Picture(10, 20, 3, 2), "#.#\n###\n") << "rows are given bottom first";
}

} // namespace
