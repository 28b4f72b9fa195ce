/*
 * Checks that ints, floats and doubles go to disk big-endian, that chars go unswapped, and that
 * values read back equal, through the stdio functions, the wrappers over CFile and CFile64, and
 * FILE64. The routes share the hand-built byte strings below, so each is held to a fixed layout
 * and not merely to its own reader. The expected bytes assume a little-endian host, where a swap
 * is needed.
 */
#include "VeltBS/CEndianFile.h"
#include "VeltBS/CEndianFile64.h"
#include "VeltBS/Endian.h"
#include "VeltBS/FILE64.h"
#include "testing/TestEnvironment.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace velt::base;

using testing_support::TempEnvironment;

namespace {

// Takes ints because a value such as 0xF0 would be a narrowing error in a list of signed char.
// Zeros are kept as ordinary bytes.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

// The record of three ints 1, 2, 3: length 12 framing the big-endian data.
const std::string kRecord = Bytes({0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 12});
// 1.0 and -2.5 as big-endian doubles, 1.5f as a big-endian float.
const std::string kDoubles = Bytes({0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xC0, 0x04, 0, 0, 0, 0, 0, 0});
const std::string kFloat = Bytes({0x3F, 0xC0, 0, 0});

TEST(Endian, TransReversesEachElement)
{
    int i = 1;
    Endian::Trans(1, &i);
    // 1 is 0x00000001; with its bytes reversed it is 0x01000000 = 16777216.
    EXPECT_EQ(i, 16777216);
    double d = 1.0;
    Endian::Trans(1, &d);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&d), 8), kDoubles.substr(0, 8));
    Endian::Trans(1, &d);
    EXPECT_EQ(d, 1.0);
    // A float whose reversed bytes form a signalling NaN survives the trip.
    float f;
    // Read little-endian this is 0x7F800001, a NaN with the quiet bit clear. A copy through a
    // floating-point register may set that bit, and a NaN never equals itself, hence memcpy and
    // memcmp.
    const unsigned char snan[4] = {0x01, 0x00, 0x80, 0x7F};
    std::memcpy(&f, snan, 4);
    Endian::Trans(1, &f);
    Endian::Trans(1, &f);
    EXPECT_EQ(std::memcmp(&f, snan, 4), 0);
}

TEST(Endian, StdioRecordsAreBigEndianAndShortReadsStayAsStored)
{
    TempEnvironment env;
    std::string path = env.Path("rec.bin");
    FILE* f = std::fopen(path.c_str(), "wb");
    int len = 12;
    int data[3] = {1, 2, 3};
    EXPECT_EQ(Endian::Fwritei(&len, 4, 1, f), 1u);
    // One item of 12 bytes holds three ints: the swap goes by the width of an int, the result
    // counts items as fwrite does.
    EXPECT_EQ(Endian::Fwritei(data, 12, 1, f), 1u);
    EXPECT_EQ(Endian::Fwritei(&len, 4, 1, f), 1u);
    double d[2] = {1.0, -2.5};
    EXPECT_EQ(Endian::Fwrited(d, 8, 2, f), 2u);
    float fl = 1.5f;
    EXPECT_EQ(Endian::Fwritef(&fl, 4, 1, f), 1u);
    EXPECT_EQ(Endian::Fwrite("ab", 1, 2, f), 2u);
    std::fclose(f);
    EXPECT_EQ(data[2], 3); // the caller's buffer is unchanged
    EXPECT_EQ(d[1], -2.5);
    EXPECT_EQ(TempEnvironment::ReadFile(path), kRecord + kDoubles + kFloat + "ab");

    f = std::fopen(path.c_str(), "rb");
    int in[5];
    EXPECT_EQ(Endian::Freadi(in, 4, 5, f), 5u);
    EXPECT_EQ(in[0], 12);
    EXPECT_EQ(in[3], 3);
    double din[2];
    EXPECT_EQ(Endian::Freadd(din, 16, 1, f), 1u);
    EXPECT_EQ(din[1], -2.5);
    float fin;
    EXPECT_EQ(Endian::Freadf(&fin, 4, 1, f), 1u);
    EXPECT_EQ(fin, 1.5f);
    char c[2];
    EXPECT_EQ(Endian::Fread(c, 1, 2, f), 2u);
    std::fclose(f);

    // Three whole ints are there, four were asked for.
    f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 4, SEEK_SET);
    int part[4] = {};
    EXPECT_EQ(Endian::Freadi(part, 4, 4, f), 4u); // 1, 2, 3, 12
    std::fseek(f, 28, SEEK_SET); // 14 bytes left: three whole ints
    EXPECT_EQ(Endian::Freadi(part, 4, 4, f), 3u);
    // Offset 28 is the second double (20 + 8). part equals the bytes as they lie on disk, so a
    // short read is left unswapped.
    EXPECT_EQ(std::memcmp(part, kDoubles.data() + 8, 8), 0);
    std::fclose(f);
}

// Runs the same writes and reads for either pair of file and wrapper. The pointer type picks the
// overload, and with it the width to swap; lengths are in bytes.
template <typename File, typename EndianFile>
void CheckEndianFile(File& file, const std::string& path)
{
    EndianFile ef(&file);
    int len = 12;
    int data[3] = {1, 2, 3};
    ef.Write(&len, 4);
    ef.Write(data, 12);
    ef.Write(&len, 4);
    double d[2] = {1.0, -2.5};
    ef.Write(d, 16);
    float fl = 1.5f;
    ef.Write(&fl, 4);
    ef.Write("title", 5);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(d[0], 1.0);
    // The bytes may still sit in a buffer, and ReadFile goes to the path on its own.
    file.Flush();
    EXPECT_EQ(TempEnvironment::ReadFile(path), kRecord + kDoubles + kFloat + "title");

    // ef works on file through a pointer, so moving file moves where ef reads.
    file.SeekToBegin();
    int in[5];
    EXPECT_EQ(ef.Read(in, 20), 20u);
    EXPECT_EQ(in[1], 1);
    EXPECT_EQ(in[4], 12);
    double din[2];
    EXPECT_EQ(ef.Read(din, 16), 16u);
    EXPECT_EQ(din[0], 1.0);
    EXPECT_EQ(din[1], -2.5);
    float fin;
    EXPECT_EQ(ef.Read(&fin, 4), 4u);
    EXPECT_EQ(fin, 1.5f);
    char title[8] = {};
    EXPECT_EQ(ef.Read(title, 8), 5u); // a short read shows in the count
    EXPECT_STREQ(title, "title");
}

TEST(CEndianFile, ArraysAreBigEndianOnDiskAndReadBack)
{
    TempEnvironment env;
    std::string path = env.Path("e.bin");
    CFile f(path.c_str(), CFile::modeCreate | CFile::modeReadWrite);
    CheckEndianFile<CFile, CEndianFile>(f, path);
}

TEST(CEndianFile64, ArraysAreBigEndianOnDiskAndReadBack)
{
    TempEnvironment env;
    std::string path = env.Path("e64.bin");
    CFile64 f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    CheckEndianFile<CFile64, CEndianFile64>(f, path);
}

TEST(FILE64, ModesItemCountsAndBigEndianArrays)
{
    TempEnvironment env;
    std::string path = env.WriteFile("f.bin", "old content that is long");
    {
        FILE64 f(path.c_str(), "wb");
        ASSERT_TRUE(f.IsOpen());
        double d[4] = {1.0, -2.5, 1.0, -2.5};
        EXPECT_EQ(f.Ewrited(d, 16, 2), 2u);
        EXPECT_EQ(d[1], -2.5);
        int i[3] = {1, 2, 3};
        // Only the first of the three ints is written, so the file ends up with 32 + 4 = 36 bytes.
        EXPECT_EQ(f.Ewritei(i, 4, 1), 1u);
        EXPECT_EQ(f.Close(), 1);
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(TempEnvironment::ReadFile(path), kDoubles + kDoubles + Bytes({0, 0, 0, 1}));
    {
        FILE64 f(path.c_str(), "r+b"); // read-only, whatever the '+'
        ASSERT_TRUE(f.IsOpen());
        EXPECT_EQ(f.Write("x", 1, 1), 0u);
        EXPECT_NE(f.GetErroNo(), 0);
        char buf[24];
        EXPECT_EQ(f.SeekFromBgn(16), 16);
        EXPECT_EQ(f.Read(buf, 8, 3), 2u); // 20 bytes left hold two whole items
        EXPECT_EQ(f.SeekFromBgn(0), 0);
        double d[4];
        EXPECT_EQ(f.Ereadd(d, 8, 4), 4u);
        EXPECT_EQ(d[3], -2.5);
        int i;
        EXPECT_EQ(f.Ereadi(&i, 4, 1), 1u);
        EXPECT_EQ(i, 1);
        EXPECT_EQ(f.SeekFromEnd(0), 36);
        EXPECT_EQ(f.Seek(-4, 2), 32);
        // 32 - 100 lies before the start: the seek fails and, as the next line shows, the position
        // stays at 32.
        EXPECT_EQ(f.Seek(-100, 1), -1);
        EXPECT_EQ(f.Seek32(0, 1), 32);
    }
    {
        FILE64 f(path.c_str(), "ab");
        EXPECT_EQ(f.Write("zz", 2, 1), 1u);
    }
    EXPECT_EQ(TempEnvironment::ReadFile(path).size(), 38u);
    FILE64 missing(env.Path("none.bin").c_str(), "rb");
    EXPECT_TRUE(missing.IsOpenError());
    EXPECT_EQ(missing.GetErroNo(), ENOENT);
    // Never opened, so there is nothing to close: 0 here, 1 for the open file above.
    EXPECT_EQ(missing.Close(), 0);
}

} // namespace
