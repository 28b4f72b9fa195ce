/*
 * Tests of reading and writing BMP pictures and of interval timing. The reader's tests build files
 * byte by byte with MakeBmp, then patch single header fields to make the broken ones; the writer's
 * tests check the raw bytes first and then read the file back through CBmpFile. The timing test
 * replaces the clock with one that hands out prepared stamps, so its results don't depend on real
 * time. Files are written below a TempEnvironment that each such test makes for itself.
 */
#include "VeltBS/CBmpFile.h"
#include "VeltBS/EstTime.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>
#include "platform/File.h"

#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace velt::base;

using testing_support::TempEnvironment;

namespace {

// Writes the low byte first, as BMP headers store numbers. The string must already reach past at +
// 3, since indexing does not lengthen it.
void Put32(std::string& s, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, size_t at, std::uint16_t v)
{
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

// A BMP with a 40-byte header, the given colour table and pixel rows.
std::string MakeBmp(int width, int height, int bpp, const std::string& table, const std::string& bits)
{
    // 14 bytes of file header and 40 of info header; the pixels start after these and the table.
    std::string s(54, '\0');
    s[0] = 'B';
    s[1] = 'M';
    Put32(s, 2, static_cast<std::uint32_t>(54 + table.size() + bits.size()));
    Put32(s, 10, static_cast<std::uint32_t>(54 + table.size()));
    Put32(s, 14, 40);
    Put32(s, 18, static_cast<std::uint32_t>(width));
    Put32(s, 22, static_cast<std::uint32_t>(height));
    Put16(s, 26, 1);
    Put16(s, 28, static_cast<std::uint16_t>(bpp));
    // A full table of 256 entries is written as 0, so Bmp8 also checks that the reader takes 0 to
    // mean the full table at 8 bits.
    Put32(s, 46, static_cast<std::uint32_t>(table.size() / 4 == 256 ? 0 : table.size() / 4));
    return s + table + bits;
}

// 2 x 2, 24 bits, bottom row first, rows padded to 8 bytes.
std::string Bmp24()
{
    std::string bits = std::string("\x00\x00\xFF"
                                   "\x00\xFF\x00",
                                   6) +
        std::string(2, '\0') +
        std::string("\xFF\x00\x00"
                    "\xFF\xFF\xFF",
                    6) +
        std::string(2, '\0');
    return MakeBmp(2, 2, 24, "", bits);
}

std::string Bmp8()
{
    std::string table;
    // Entry i is blue i, green 255 - i, red 0, so entry 1 is RGB(0, 254, 1) and shows up as pixel
    // 0x00FE01. Green and blue differ in each entry, so a swap of the two would be noticed.
    for (int i = 0; i < 256; ++i)
        table += std::string {static_cast<char>(i), static_cast<char>(255 - i), 0, 0}; // B, G, R, 0
    std::string bits = std::string("\x01\x02\x00\x00", 4); // one row of 2 pixels, padded
    return MakeBmp(2, 1, 8, table, bits);
}

TEST(CBmpFile, ReadsTrueColourAndPalettePictures)
{
    TempEnvironment env;
    CBmpFile bmp;
    CBmpFile::Palette pal;
    ASSERT_EQ(bmp.ReadImage(env.WriteFile("a.bmp", Bmp24()).c_str(), &pal), 1);
    EXPECT_EQ(bmp.bitmap.width, 2);
    EXPECT_EQ(bmp.bitmap.height, 2);
    EXPECT_TRUE(pal.entries.empty());
    // Top row first: blue-green-red bytes FF 00 00 is blue, then white.
    EXPECT_EQ(bmp.bitmap.pixels, (std::vector<std::uint32_t> {0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}));

    ASSERT_EQ(bmp.ReadImage(env.WriteFile("b.bmp", Bmp8()).c_str(), &pal), 1);
    ASSERT_EQ(pal.entries.size(), 256u);
    EXPECT_EQ(pal.entries[1], RGB(0, 254, 1));
    EXPECT_EQ(bmp.bitmap.pixels, (std::vector<std::uint32_t> {0x00FE01, 0x00FD02}));
    // The palette is optional: an indexed picture must also load with none asked for.
    EXPECT_EQ(bmp.ReadImage(env.WriteFile("b.bmp", Bmp8()).c_str(), nullptr), 1);

    // A 24-bit picture with a two-colour table: the pixels stay true colour
    // and the table becomes the palette.
    const std::string bits24 = Bmp24().substr(54);
    const std::string two = std::string("\x10\x20\x30\x00"
                                        "\x40\x50\x60\x00",
                                        8);
    ASSERT_EQ(bmp.ReadImage(env.WriteFile("c.bmp", MakeBmp(2, 2, 24, two, bits24)).c_str(), &pal), 1);
    EXPECT_EQ(pal.entries, (std::vector<COLORREF> {RGB(0x30, 0x20, 0x10), RGB(0x60, 0x50, 0x40)}));
    EXPECT_EQ(bmp.bitmap.pixels[1], 0xFFFFFFu);
}

TEST(CBmpFile, RejectsAnythingThatIsNotAWholeBmp)
{
    TempEnvironment env;
    std::string good = Bmp24();
    std::string notBm = good;
    notBm[0] = 'P';
    // The last row ends in two padding bytes, so cutting three also removes a byte of a pixel.
    std::string truncated = good.substr(0, good.size() - 3);
    std::string huge = good;
    // 100000 rows of 300000 bytes are 3·10^10 bytes, more than 32 bits can count.
    Put32(huge, 18, 100000);
    Put32(huge, 22, 100000);
    std::string wide = good;
    // A single row, but its 3 * 0x7FFFFFFF bytes overflow a 32-bit row length.
    Put32(wide, 18, 0x7FFFFFFF);
    Put32(wide, 22, 1);
    std::string badBpp = good;
    Put16(badBpp, 28, 7);
    std::string rle = good;
    Put32(rle, 30, 1);
    std::string tooManyColours = Bmp8();
    Put32(tooManyColours, 46, 100000);
    // The table has two entries, while the first pixel asks for number 5.
    std::string badIndex = MakeBmp(2, 1, 8, std::string(8, '\0'), std::string("\x05\x00\x00\x00", 4));
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not BM", notBm},
        {"truncated bits", truncated},
        {"huge", huge},
        {"wide", wide},
        {"bad depth", badBpp},
        {"compressed", rle},
        {"too many colours", tooManyColours},
        {"index past the table", badIndex},
        {"header only", good.substr(0, 14)},
        {"empty", ""},
    };
    CBmpFile bmp;
    // Loads a good picture first, so that the loop can check that a failed read leaves it in
    // place.
    ASSERT_EQ(bmp.ReadImage(env.WriteFile("good.bmp", good).c_str(), nullptr), 1);
    for (const auto& c : cases) {
        EXPECT_EQ(bmp.ReadImage(env.WriteFile("bad.bmp", c.bytes).c_str(), nullptr), 0) << c.what;
        EXPECT_EQ(bmp.bitmap.width, 2) << c.what << ": the earlier picture stays";
    }
    EXPECT_EQ(bmp.ReadImage(env.Path("missing.bmp").c_str(), nullptr), 0);
}

// A clock that returns the stamps a test gives it.
std::vector<EstTime::TimeStamp> stamps;
// Each call uses up one stamp, so a test must supply as many as its calls read; front() on an
// empty vector is undefined.
EstTime::TimeStamp FakeNow()
{
    EstTime::TimeStamp t = stamps.front();
    stamps.erase(stamps.begin());
    return t;
}
EstTime::TimeStamp At(std::int64_t s, unsigned short ms)
{
    EstTime::TimeStamp t;
    t.time = s;
    t.millitm = ms;
    return t;
}

TEST(EstTime, StopAndSummedIntervals)
{
    // The previous clock is kept and put back below, before the last timer is made.
    EstTime::Clock old = EstTime::SetClock(&FakeNow);
    EstTime t;
    // 12.700 - 10.800 = 1.900 s: the milliseconds alone give -100, so a second has to be borrowed.
    stamps = {At(10, 800), At(12, 700)};
    t.Start();
    t.Stop();
    EXPECT_EQ(t.GetSec(), 1);
    EXPECT_EQ(t.GetMilliSec(), 900);

    t.Init();
    // Two intervals of 0.6 s add up to 1.2 s, which carries into the seconds; the pause from 6.1
    // to 20.9 is not counted.
    stamps = {At(5, 500), At(6, 100), At(20, 900), At(21, 500)};
    t.Start();
    t.ContStop();
    t.Start();
    t.ContStop();
    EXPECT_EQ(t.GetSec(), 1);
    EXPECT_EQ(t.GetMilliSec(), 200);
    EXPECT_EQ(t.GetAscTime(), "1 Sec 200 MilliSec");

    EstTime copy = t;
    EXPECT_EQ(copy.GetAscTime(), "1 Sec 200 MilliSec");
    EstTime::SetClock(old);
    EstTime fresh;
    EXPECT_EQ(fresh.GetAscTime(), "0 Sec 0 MilliSec");
}

} // namespace

TEST(BmpWriterTest, NamesGetTheEndingUnlessItIsThereExactly)
{
    // The comparison is case-sensitive and includes the dot: "shot.BMP" and "bmp" both get the
    // ending, while ".bmp" alone stays.
    const std::pair<const char*, const char*> cases[] = {
        {"shot", "shot.bmp"}, {"shot.bmp", "shot.bmp"}, {"shot.BMP", "shot.BMP.bmp"},     {"bmp", "bmp.bmp"},
        {".bmp", ".bmp"},     {"a", "a.bmp"},           {"dir/x.bmpx", "dir/x.bmpx.bmp"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(out, velt::base::BmpFileName(in)) << in;
}

TEST(BmpWriterTest, WritesA24BitFileTheReaderReadsBack)
{
    TempEnvironment env;
    velt::base::Dib24 image;
    image.width = 101;
    image.height = 50;
    // 101 pixels take 303 bytes, padded to a multiple of 4. An odd width makes the padding matter.
    ASSERT_EQ(304, velt::base::Dib24::RowBytes(101));
    image.bits.assign(static_cast<size_t>(image.ImageSize()), 0);
    // Bottom row: blue at the left pixel; top row: red at the right pixel.
    image.bits[0] = 255;
    // Rows run from the bottom up, so row 49 is the top one; pixel 100 is its last, and byte 2 of
    // a pixel is red.
    image.bits[49 * 304 + 100 * 3 + 2] = 255;
    const std::string path = env.Path("shot.bmp");
    ASSERT_TRUE(velt::base::WriteBmp24(path, image));

    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
    // 54 header bytes and 50 rows of 304.
    ASSERT_EQ(15254u, bytes.size());
    // Goes through unsigned char, as a plain char above 127 could be negative and spread its sign
    // into the higher bytes.
    auto u32 = [&](size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    EXPECT_EQ("BM", bytes.substr(0, 2));
    EXPECT_EQ(15254u, u32(2));
    EXPECT_EQ(0u, u32(6)); // reserved words
    EXPECT_EQ(54u, u32(10));
    EXPECT_EQ(40u, u32(14));
    EXPECT_EQ(101u, u32(18));
    EXPECT_EQ(50u, u32(22));
    EXPECT_EQ(0x00180001u, u32(26)); // 1 plane, 24 bits
    EXPECT_EQ(0u, u32(30)); // no compression
    EXPECT_EQ(15200u, u32(34));
    for (size_t at = 38; at < 54; at += 4)
        EXPECT_EQ(0u, u32(at)) << at;

    CBmpFile bmp;
    ASSERT_EQ(1, bmp.ReadImage(path.c_str(), nullptr));
    // The reader stores the top row first and without padding, so the bottom left pixel is at 49 *
    // 101 and the top right one at 100.
    EXPECT_EQ(0x0000FFu, bmp.bitmap.pixels[49 * 101]);
    EXPECT_EQ(0xFF0000u, bmp.bitmap.pixels[100]);
}

TEST(BmpWriterTest, UnwritableFolderGivesFalseAndNoFile)
{
    TempEnvironment env;
    velt::base::Dib24 image;
    image.width = image.height = 2;
    // Two rows of 6 bytes, each padded to 8.
    image.bits.assign(16, 0);
    EXPECT_FALSE(velt::base::WriteBmp24(env.Path("missing/shot.bmp"), image));
    const std::string dir = env.Path("ro");
    // Mode 0500 lets the owner list and enter the folder but not create files in it.
    ASSERT_EQ(0, ::mkdir(dir.c_str(), 0500));
    if (::access(dir.c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with rights that ignore folder modes";
    EXPECT_FALSE(velt::base::WriteBmp24(dir + "/shot.bmp", image));
    std::string bytes;
    EXPECT_FALSE(platform::ReadWholeFile(dir + "/shot.bmp", bytes));
    ::chmod(dir.c_str(), 0700);
}
