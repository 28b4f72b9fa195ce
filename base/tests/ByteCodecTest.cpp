/*
 * Checks the byte layout of a framed binary format and the refusal of malformed input. A record is
 * a four-byte big-endian length, the payload and the same length again; fields may also stand
 * unframed between records. The tests build byte strings with the writer or by hand, then compare
 * them byte for byte or read them back through a reader that counts records and remembers where
 * the current one started. Error cases compare the whole message text, so rewording a message in
 * the codec breaks them. The last test covers the in-place byte swaps on their own.
 */
#include "VeltBS/ByteCodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace velt::base;

using velt::base::ByteReader;
using velt::base::ByteReadError;
using velt::base::ByteStringWriter;

namespace {

// Appends one char at a time, so zero bytes stay in the string; building it from a C string would
// stop at the first zero.
std::string Bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int v : b)
        s += static_cast<char>(v);
    return s;
}

// Runs one read on a fresh reader and returns the message it threw. A read that throws nothing
// gives an empty string, which matches no expected message and so fails the case. The plain
// function pointer means the lambdas passed in cannot capture anything.
std::string ErrorOf(const std::string& bytes, void (*read)(ByteReader&))
{
    ByteReader r(bytes, "case.bin");
    try {
        read(r);
    } catch (const ByteReadError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(ByteCodec, WriterLaysOutBigEndianFieldsAndFramedRecords)
{
    ByteStringWriter w;
    w.Int(-2);
    // The length is not known yet at this point, yet it stands before the payload in the output.
    // The expected 19 is 8 (double) + 4 (float) + 4 + 3 (the two texts).
    w.BeginRecord();
    w.Double(1.0);
    w.Float(1.5f);
    w.Text(std::string("ab\0zz", 5), 4); // cut at the zero, padded with zeros
    w.Text("abcdef", 3); // cut at the width
    w.EndRecord();
    const int ints[] = {1, 0x01020304};
    // Ints writes bare values without length words, while IntRecord wraps its one value: 4, 7, 4.
    w.Ints(ints);
    w.IntRecord(7);
    EXPECT_EQ(w.Bytes(), Bytes({0xFF, 0xFF, 0xFF, 0xFE, //
                                0,    0,    0,    19, //
                                0x3F, 0xF0, 0,    0,    0,   0,   0,   0, 0x3F, 0xC0, 0, 0, //
                                'a',  'b',  0,    0,    'a', 'b', 'c', //
                                0,    0,    0,    19, //
                                0,    0,    0,    1,    1,   2,   3,   4, //
                                0,    0,    0,    4,    0,   0,   0,   7, 0,    0,    0, 4}));
}

// The live blocks' words: least significant byte first, whatever the host.
TEST(ByteCodec, LittleEndianWordsPutTheLowByteFirst)
{
    const std::string stored = Bytes({0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F});
    EXPECT_EQ(LoadLittle32(stored.data()), 0x01020304u);
    float host[2] = {};
    CopyLittleWords32(host, stored.data(), 2);
    // The word is compared as bits, since 0x01020304 is meant as a pattern here and not as a float
    // value. The second word, stored as 00 00 C0 3F, is 0x3FC00000, which is 1.5f.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(host[0]), 0x01020304u);
    EXPECT_EQ(host[1], 1.5f);

    std::string out(8, '\0');
    StoreLittle32(out.data(), 0x01020304u);
    CopyLittleWords32(out.data() + 4, &host[1], 1);
    EXPECT_EQ(out, stored);
}

TEST(ByteCodec, ReaderTakesBackWhatTheWriterWrote)
{
    ByteStringWriter w;
    // Values that a conversion through text or a narrower type would lose: the sign of zero,
    // infinity and a number far below the float range.
    const double doubles[] = {-0.0, 3.25, std::numeric_limits<double>::infinity(), 1e-300};
    const float floats[] = {2.5f, -1e30f};
    w.BeginRecord();
    w.Doubles(doubles);
    w.Floats(floats);
    w.Text("name", 16);
    w.EndRecord();
    w.IntRecord(std::numeric_limits<std::int32_t>::min());
    w.Raw("tail", 4);

    ByteReader r(w.Bytes(), "x.bin");
    // The argument is the payload size the caller expects, 32 + 8 + 16 = 56 bytes. The returned
    // reader covers only that payload, while r itself moves on past the closing word.
    ByteReader rec = r.Record(4 * 8 + 2 * 4 + 16);
    double d[4];
    rec.Doubles(d, 4);
    // -0.0 == 0.0 holds, so only the sign bit shows that the value came back unchanged.
    EXPECT_TRUE(std::signbit(d[0]));
    EXPECT_EQ(d[1], 3.25);
    EXPECT_EQ(d[2], doubles[2]);
    EXPECT_EQ(d[3], 1e-300);
    float f[2];
    rec.Floats(f, 2);
    EXPECT_EQ(f[1], -1e30f);
    // One more than the field width: Text writes a terminating zero after the 16 characters.
    char name[17];
    rec.Text(name, 16);
    EXPECT_STREQ(name, "name");
    EXPECT_EQ(rec.Remaining(), 0u);
    EXPECT_EQ(r.Record(4).Int(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(r.RecordNumber(), 2);
    EXPECT_EQ(r.Rest(), "tail");
    // The second record starts after 4 + 56 + 4 = 64 bytes. The four raw bytes at the end add no
    // third offset, although 5 is passed.
    EXPECT_EQ(velt::base::RecordOffsets(w.Bytes(), 5), (std::vector<std::size_t> {0, 4 + 56 + 4}));
}

// A record of no bytes (a title record of length 0 in a damaged
// trajectory) holds an empty text field, read from a reader without data.
TEST(ByteCodec, EmptyTextFieldOfAnEmptyRecord)
{
    const std::vector<unsigned char> none;
    ByteReader r(none, "empty.bin");
    EXPECT_EQ(r.Text(0), "");
    // Filled with a non-zero character so the check proves that a field of width 0 still writes
    // its terminator.
    char dst[1] = {'x'};
    r.Text(dst, 0);
    EXPECT_EQ(dst[0], '\0');
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteCodec, MalformedInputIsRefusedNamingFileRecordAndOffset)
{
    // 28 bytes: record 1 takes bytes 0 to 11, record 2 has its opening word at 12, its payload at
    // 16 and its closing word at 24. The offsets in the cases below rest on this layout.
    const std::string good = [] {
        ByteStringWriter w;
        w.IntRecord(5);
        w.BeginRecord();
        w.Int(1);
        w.Int(2);
        w.EndRecord();
        return w.Take();
    }();
    std::string closing = good;
    // Overwrites the closing word of record 2, at 12 + 4 + 8 = 24, so that 9 stands against the
    // opening 8.
    velt::base::PokeInt(closing, 12 + 4 + 8, 9);
    std::string longer = good;
    // Overwrites the opening word of record 2. The message counts the bytes left from that word
    // on: 28 - 12 = 16.
    velt::base::PokeInt(longer, 12, 400);
    struct Case {
        const char* name;
        std::string bytes;
        void (*read)(ByteReader&);
        const char* expected;
    };
    const Case cases[] = {
        {"empty", "", [](ByteReader& r) { r.Record(); },
         "case.bin: record 1 at byte 0: the file ends before the record"},
        {"length past the end", longer,
         [](ByteReader& r) {
             r.Record();
             r.Record();
         },
         "case.bin: record 2 at byte 12: record length 400 runs past the end of the file (16 bytes left)"},
        {"closing word differs", closing,
         [](ByteReader& r) {
             r.Record();
             r.Record();
         },
         "case.bin: record 2 at byte 12: the closing length word does not match the opening one (8)"},
        {"length not the expected", good,
         [](ByteReader& r) {
             r.Record(4);
             r.Record(12);
         },
         "case.bin: record 2 at byte 12: length 8 where the counts give 12"},
        {"field past the record", good, [](ByteReader& r) { r.Record().Double("value"); },
         "case.bin: record 1 at byte 0: the record ends before its value"},
        {"negative count", good, [](ByteReader& r) { r.Count(-1, 4, "atom count"); },
         "case.bin: byte 0: atom count is negative (-1)"},
        {"count beyond the bytes", good,
         [](ByteReader& r) {
             r.Record();
             // Record 1 has been taken, so 16 bytes are left and 3 * 8 = 24 do not fit. The error
             // still names record 1, the last one read.
             r.Count(3, 8, "atom count");
         },
         "case.bin: record 1 at byte 0: atom count of 3 needs more bytes than the file has left"},
        {"unframed field past the end", good,
         [](ByteReader& r) {
             // Leaves 4 bytes where two ints need 8. The null destination is never written,
             // because the size is checked first. No record was opened, so the message gives only
             // a byte offset.
             r.Skip(24);
             r.Ints(nullptr, 2, "flags");
         },
         "case.bin: byte 24: bad or missing flags"},
        {"negative skip", good, [](ByteReader& r) { r.Skip(-4, "gap"); }, "case.bin: byte 0: bad or missing gap"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.bytes, c.read), c.expected) << c.name;

    // A huge count is refused before anything is taken or allocated.
    ByteReader r(good, "case.bin");
    EXPECT_THROW(r.Count(std::numeric_limits<std::int64_t>::max(), 1, "n"), ByteReadError);
    // The count times four does not fit in a 64-bit size_t, so a check that multiplies first would
    // compare a wrapped number.
    EXPECT_THROW(r.Ints(nullptr, std::numeric_limits<std::size_t>::max() / 2, "n"), ByteReadError);
    EXPECT_EQ(r.Position(), 0u);
}

TEST(ByteCodec, SwapsReverseEveryWordAtAnyLengthAndOffset)
{
    // Lengths around the vector widths and their four-fold turns, at every
    // alignment of the start; the bytes around the words stay.
    std::vector<unsigned char> source(4200);
    // The i / 251 term breaks the 256-byte period of i * 37, so a word copied from a place 256
    // bytes away does not pass as correct.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<unsigned char>(i * 37 + i / 251);
    for (const std::size_t word : {4u, 8u}) {
        for (std::size_t offset = 0; offset < 8; ++offset) {
            // Takes each count up to 80, then steps by 61 to reach the long runs cheaply. The
            // largest run ends at 7 + 4096 = 4103, which leaves untouched bytes behind it in the
            // 4200.
            for (std::size_t count = 0; count <= 4096 / word; count += count < 80 ? 1 : 61) {
                std::vector<unsigned char> bytes = source;
                if (word == 4)
                    velt::base::SwapWords32(bytes.data() + offset, count);
                else
                    velt::base::SwapWords64(bytes.data() + offset, count);
                std::size_t wrong = 0;
                for (std::size_t i = 0; i < bytes.size(); ++i) {
                    const bool inside = i >= offset && i < offset + word * count;
                    // Finds the mirrored byte within the same word. With word 4, offset 1 and i =
                    // 2: the word starts at 1 + 0, and 4 - 1 - 1 = 2 more gives 3, so bytes 1 to 4
                    // come out as 4, 3, 2, 1. Bytes outside the run must equal themselves.
                    const std::size_t from = inside ? offset + (i - offset) / word * word + word - 1 - (i - offset) % word : i;
                    wrong += bytes[i] != source[from];
                }
                EXPECT_EQ(wrong, 0u) << word << "-byte words, " << count << " of them at offset " << offset;
            }
        }
    }
}
