/*
 * Holds FileStream to common rules over a FILE*, a standard stream, a CArchive and a memory buffer
 * of length-prefixed records. Source builds the first three over given bytes; ClipboardBytes fills
 * the buffer by writing through FileStream itself. ReadLine loads one line and >> takes fields
 * from that line alone, so a ReadLine has to come before the first field and between lines. Failed
 * reads throw FsException with cause 1, failed writes with cause 2.
 */
#include "VeltBS/FileStream.h"
#include "platform/File.h"
#include "testing/TestEnvironment.h"

#include <clocale>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace velt::base;

using testing_support::TempEnvironment;

namespace {

// One FileStream of a given kind over given bytes, with what it needs kept
// alive. The clipboard kind takes the lines instead.
class Source {
public:
    // kind must be one of the cases below; any other leaves m_fs empty, and fs() dereferences it.
    // length goes to FileStream as its buffer length.
    Source(const TempEnvironment& env, int kind, const std::string& bytes, int length = 256) : m_kind(kind)
    {
        switch (kind) {
        case FileStream::kindFile:
            m_path = env.WriteFile("in.txt", bytes);
            m_file = std::fopen(m_path.c_str(), "rb");
            m_fs = std::make_unique<FileStream>(m_file, length);
            break;
        case FileStream::kindStream:
            m_stream = std::make_unique<std::stringstream>(bytes);
            m_fs = std::make_unique<FileStream>(m_stream.get(), length);
            break;
        case FileStream::kindArchive:
            m_path = env.WriteFile("in.bin", bytes);
            m_cfile = std::make_unique<CFile>(m_path.c_str(), CFile::modeRead);
            m_ar = std::make_unique<CArchive>(m_cfile.get(), CArchive::load);
            m_fs = std::make_unique<FileStream>(m_ar.get(), length);
            break;
        }
    }
    ~Source()
    {
        // The FileStream goes first, while the FILE it was given is still open.
        m_fs.reset();
        if (m_file)
            std::fclose(m_file);
    }
    FileStream& fs() { return *m_fs; }

private:
    int m_kind;
    std::string m_path;
    FILE* m_file = nullptr;
    std::unique_ptr<std::stringstream> m_stream;
    // Declared before m_ar, so it is destroyed after it: the archive holds a pointer to this file.
    std::unique_ptr<CFile> m_cfile;
    std::unique_ptr<CArchive> m_ar;
    std::unique_ptr<FileStream> m_fs;
};

// Lines until the end of the data, which must be FsException(1).
std::vector<std::string> ReadAll(FileStream& fs)
{
    std::vector<std::string> lines;
    for (;;) {
        try {
            lines.emplace_back(fs.ReadLine());
        } catch (const FsException& e) {
            EXPECT_EQ(e.cause, 1);
            return lines;
        }
        if (lines.size() > 100)
            ADD_FAILURE() << "no end of data";
    }
}

// Writes the lines as records and then makes cb describe just those bytes, from the start. The
// vector owns the memory cb points into, so the caller has to keep it while cb is in use.
std::vector<char> ClipboardBytes(const std::vector<std::string>& lines, MdlCbStr& cb)
{
    std::vector<char> storage(4096);
    cb = MdlCbStr {0, storage.data(), static_cast<int>(storage.size())};
    FileStream out(&cb, 256);
    for (const auto& l : lines)
        out.WriteLine("%s", l.c_str());
    // offset is now the number of bytes written, and as the size it marks the end of data for the
    // reader. Shrinking does not reallocate and the return moves or elides the vector, so the
    // pointer in cb stays valid.
    storage.resize(cb.offset);
    cb = MdlCbStr {0, storage.data(), static_cast<int>(storage.size())};
    return storage;
}

// The token test relies on this order: the second line starts with a name padded to four
// characters, the third is empty, the fourth starts with a two-character bond.
const std::vector<std::string> kLines = {"Crystal header one", "C     1.000  2.5 -3", "", "AR 3", "last"};

std::string Join(const std::vector<std::string>& lines, const std::string& end, bool finalEnd)
{
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) {
        s += lines[i];
        if (i + 1 < lines.size() || finalEnd)
            s += end;
    }
    return s;
}

TEST(FileStreamRead, EverySourceAndLineEndGivesTheSameLines)
{
    TempEnvironment env;
    // A final line end must not add an empty line, a missing one must not lose the last line, and
    // a trailing 0x1A, the DOS end-of-text mark, must not show up as a line.
    const std::string variants[] = {
        Join(kLines, "\n", true),    Join(kLines, "\n", false),           Join(kLines, "\r\n", true),
        Join(kLines, "\r\n", false), Join(kLines, "\r\n", true) + "\x1a", Join(kLines, "\n", true) + "\x1a\n",
    };
    for (int kind : {0, 1, 2})
        for (const auto& bytes : variants) {
            Source src(env, kind, bytes);
            EXPECT_EQ(ReadAll(src.fs()), kLines) << "kind " << kind << " bytes " << testing::PrintToString(bytes);
        }
    MdlCbStr cb;
    auto storage = ClipboardBytes(kLines, cb);
    FileStream clip(&cb, 256);
    EXPECT_EQ(ReadAll(clip), kLines);
}

TEST(FileStreamRead, TokensAreTheSameFromEverySource)
{
    TempEnvironment env;
    auto check = [](FileStream& fs, const std::string& what) {
        fs.ReadLine();
        fs.ReadLine();
        FileStream::AtomType name;
        double a, b;
        int c;
        fs >> name >> a >> b >> c;
        // The name takes exactly four characters, so C comes with three blanks; the two left over
        // are skipped before 1.000.
        EXPECT_STREQ(name, "C   ") << what;
        EXPECT_EQ(a, 1.0) << what;
        EXPECT_EQ(b, 2.5) << what;
        EXPECT_EQ(c, -3) << what;
        EXPECT_THROW(fs >> a, FsException) << what;
        fs.ReadLine();
        EXPECT_THROW(fs >> c, FsException) << what; // empty line
        fs.ReadLine();
        FileStream::BondType bond;
        fs >> bond >> c;
        EXPECT_STREQ(bond, "AR") << what;
        EXPECT_EQ(c, 3) << what;
    };
    for (int kind : {0, 1, 2})
        for (const char* end : {"\n", "\r\n"}) {
            Source src(env, kind, Join(kLines, end, true));
            check(src.fs(), "kind " + std::to_string(kind) + (end[0] == '\r' ? " CR LF" : " LF"));
        }
    MdlCbStr cb;
    auto storage = ClipboardBytes(kLines, cb);
    FileStream clip(&cb, 256);
    check(clip, "clipboard");
}

TEST(FileStreamRead, LongLinesSplitOrThrowByKind)
{
    TempEnvironment env;
    {
        // Kind 0 gives at most length - 1 = 9 characters a call; the rest of the line comes with
        // the next call.
        Source src(env, 0, "abcdefghijkl\nxy\n", 10);
        EXPECT_EQ(ReadAll(src.fs()), (std::vector<std::string> {"abcdefghi", "jkl", "xy"}));
    }
    {
        // A line that just fits keeps its CR LF out of the next line.
        Source src(env, 0, "abcdefghi\r\nxy\r\n", 10);
        EXPECT_EQ(ReadAll(src.fs()), (std::vector<std::string> {"abcdefghi", "xy"}));
    }
    {
        // Kind 2 uses all 10 characters, so the same 12 letters split into 10 and 2.
        Source src(env, 2, "abcdefghijkl\r\nxy\r\n", 10);
        EXPECT_EQ(ReadAll(src.fs()), (std::vector<std::string> {"abcdefghij", "kl", "xy"}));
    }
    {
        // Kind 1 does not split: 9 letters fit, the tenth makes ReadLine throw.
        Source src(env, 1, "abcdefghi\nabcdefghij\n", 10);
        EXPECT_STREQ(src.fs().ReadLine(), "abcdefghi");
        try {
            src.fs().ReadLine();
            FAIL() << "a line longer than the buffer must throw";
        } catch (const FsException& e) {
            EXPECT_EQ(e.cause, 1);
        }
    }
}

TEST(FileStreamRead, ArchiveLineEnds)
{
    TempEnvironment env;
    Source crlf(env, 2, "A\r\nB\r\n");
    EXPECT_EQ(ReadAll(crlf.fs()), (std::vector<std::string> {"A", "B"}));
    // A lone CR ends the line without eating the next character.
    Source lone(env, 2, "A\rB\nC");
    EXPECT_EQ(ReadAll(lone.fs()), (std::vector<std::string> {"A", "B", "C"}));
}

TEST(FileStreamRead, ArchiveLeavesTheFileAtTheNextLine)
{
    TempEnvironment env;
    std::string path = env.WriteFile("mixed.bin", "first\r\nsecond\r\n\x01\x02");
    CFile f(path.c_str(), CFile::modeRead);
    CArchive ar(&f, CArchive::load);
    FileStream fs(&ar, 256);
    EXPECT_STREQ(fs.ReadLine(), "first");
    // 5 letters plus CR LF make 7: the archive has taken no byte beyond the line, so binary data
    // after the text can be read from f directly, as done below.
    EXPECT_EQ(f.GetPosition(), 7u);
    EXPECT_STREQ(fs.ReadLine(), "second");
    char tail[2];
    ASSERT_EQ(f.Read(tail, 2), 2u);
    EXPECT_EQ(tail[0], 1);
    fs.SeekToBegin();
    EXPECT_STREQ(fs.ReadLine(), "first");
}

TEST(FileStreamRead, ClipboardBufferBoundsAndLayout)
{
    char storage[8] = {};
    MdlCbStr cb {0, storage, 8};
    FileStream fs(&cb, 16);
    fs.WriteLine("ABC");
    EXPECT_EQ(cb.offset, 4);
    // Each record is a length byte and then the text without a terminator. The literal is split
    // because in \x03ABC the escape would swallow the hex digits A, B and C.
    EXPECT_EQ(std::string(storage, 4),
              std::string("\x03"
                          "ABC",
                          4));
    try {
        fs.WriteLine("ABCD"); // needs 5 bytes, 4 left
        FAIL() << "writing past the buffer must throw";
    } catch (const FsException& e) {
        EXPECT_EQ(e.cause, 2);
    }
    // The refused record leaves offset alone, so the buffer still ends after ABC.
    EXPECT_EQ(cb.offset, 4);

    cb.offset = 0;
    cb.size = 4;
    EXPECT_STREQ(fs.ReadLine(), "ABC");
    try {
        fs.ReadLine();
        FAIL() << "reading at the end must throw";
    } catch (const FsException& e) {
        EXPECT_EQ(e.cause, 1);
    }

    // A length byte that promises more than the buffer holds.
    storage[0] = 10;
    // The record claims 1 + 10 bytes where size allows 4, so ReadLine has to compare the length
    // byte with size.
    cb.offset = 0;
    EXPECT_THROW(fs.ReadLine(), FsException);

    std::vector<char> big(1024);
    MdlCbStr wide {0, big.data(), 1024};
    FileStream w(&wide, 512);
    // One record holds at most 127 characters: 128 is refused even though the buffers have room.
    // The 127 then take 1 + 127 = 128 bytes.
    EXPECT_THROW(w.WriteLine("%s", std::string(128, 'x').c_str()), FsException);
    w.WriteLine("%s", std::string(127, 'x').c_str());
    EXPECT_EQ(wide.offset, 128);

    // A record longer than the reader's buffer is cut and skipped whole.
    w.WriteLine("next");
    wide.size = wide.offset;
    wide.offset = 0;
    FileStream narrow(&wide, 20);
    // All 20 characters are used, and the other 107 are skipped so that the next call starts at a
    // length byte.
    EXPECT_EQ(std::string(narrow.ReadLine()), std::string(20, 'x'));
    EXPECT_STREQ(narrow.ReadLine(), "next");
}

TEST(FileStreamExtract, ErrorsBeforeALineAndAfterAFailure)
{
    std::stringstream s("1 2\n");
    FileStream fs(&s, 64);
    int v;
    char word[8];
    FileStream::AtomType name;
    EXPECT_THROW(fs >> v, FsException);
    EXPECT_THROW(fs >> word, FsException);
    EXPECT_THROW(fs >> name, FsException);
    fs.ReadLine();
    fs >> v >> v;
    EXPECT_EQ(v, 2);
    double d;
    EXPECT_THROW(fs >> d, FsException);
    EXPECT_THROW(fs >> v, FsException);
}

TEST(FileStreamExtract, AtomAndBondFields)
{
    std::stringstream s("C   1.000 x\n  Cl2 \nH\nAR 3\n1\n");
    FileStream fs(&s, 64);
    FileStream::AtomType name;
    FileStream::BondType bond;
    double d;
    fs.ReadLine();
    fs >> name >> d;
    EXPECT_STREQ(name, "C   ");
    EXPECT_EQ(d, 1.0);
    // x is not a number, and a double throws for that; an int would give 0, as the integer cases
    // show for abc.
    EXPECT_THROW(fs >> d, FsException);
    fs.ReadLine();
    fs >> name;
    EXPECT_STREQ(name, "Cl2 ");
    fs.ReadLine();
    EXPECT_THROW(fs >> name, FsException); // line ends within the four
    fs.ReadLine();
    fs >> bond;
    EXPECT_STREQ(bond, "AR");
    fs.ReadLine();
    fs >> bond;
    // A bond cut short by the line end is padded to two characters, where an atom name throws.
    EXPECT_STREQ(bond, "1 ");
}

// Each integer kind on one token: the value stored and whether it throws.
template <typename T>
void CheckIntegers(const char* type, std::initializer_list<std::tuple<const char*, long long, bool>> cases)
{
    for (const auto& [token, expected, throws] : cases) {
        std::stringstream s(std::string(token) + "\n");
        FileStream fs(&s, 64);
        fs.ReadLine();
        T v {};
        bool threw = false;
        try {
            fs >> v;
        } catch (const FsException& e) {
            threw = true;
            EXPECT_EQ(e.cause, 1);
        }
        // Checked after a throw too: a value out of range is stored as a limit before the
        // exception leaves, so 40000 in a short gives 32767.
        EXPECT_EQ(static_cast<long long>(v), expected) << type << " from " << token;
        EXPECT_EQ(threw, throws) << type << " from " << token;
    }
}

TEST(FileStreamExtract, IntegersFollowThirtyTwoBitRules)
{
    CheckIntegers<short>("short",
                         {{"40000", 32767, true},
                          {"-40000", -32768, true},
                          {"-32768", -32768, false},
                          {"12abc", 12, false},
                          {"abc", 0, false}});
    // -1 is taken and stored as its low 16 bits, 65535. 4294934527 is 2^32 - 32769, which is
    // -32769 in 32 bits, one below the range of a short, and throws.
    CheckIntegers<unsigned short>("unsigned short",
                                  {{"65535", 65535, false},
                                   {"65536", 65535, true},
                                   {"-1", 65535, false},
                                   {"4294934527", 65535, true},
                                   {"99999999999", 65535, true}});
    // Values out of range are clamped without a throw, unlike the other types here.
    CheckIntegers<int>("int",
                       {{"abc", 0, false},
                        {"-17", -17, false},
                        {"3000000000", 2147483647, false},
                        {"-3000000000", -2147483647LL - 1, false},
                        {"+8", 8, false}});
    CheckIntegers<unsigned int>(
        "unsigned int",
        {{"4294967295", 4294967295LL, false}, {"-1", 4294967295LL, false}, {"4294967296", 4294967295LL, true}});
    // The limits are those of 32 bits even where long has 64, and 2147483648 throws although an
    // int would be clamped silently.
    CheckIntegers<long>("long",
                        {{"2147483647", 2147483647, false},
                         {"2147483648", 2147483647, true},
                         {"-2147483649", -2147483647LL - 1, true}});
    // A minus sign wraps modulo 2^32: 4294967296 - 4294967295 = 1.
    CheckIntegers<unsigned long>(
        "unsigned long",
        {{"4294967295", 4294967295LL, false}, {"-4294967295", 1, false}, {"4294967296", 4294967295LL, true}});
    // Leading zeros do not count as an overflow.
    CheckIntegers<int>("int", {{"000000000000000000000000042", 42, false}});
}

TEST(FileStreamExtract, OverlongTokenNeverPassesTheCallersBuffer)
{
    std::string token(10000, 'q');
    std::stringstream s(token + " next\n");
    FileStream fs(&s, 20000);
    fs.ReadLine();
    char word[16];
    try {
        fs >> word;
        FAIL() << "an over-long token must throw";
    } catch (const FsException& e) {
        EXPECT_EQ(e.cause, 1);
    }
    EXPECT_EQ(std::string(word), std::string(15, 'q'));
    // The rest of the long token was dropped with the throw, so this field starts at the following
    // word.
    fs >> word;
    EXPECT_STREQ(word, "next");

    fs.SeekToBegin();
    fs.ReadLine();
    std::string whole;
    fs >> whole;
    EXPECT_EQ(whole.size(), 10000u);
    int v = 5;
    fs.SeekToBegin();
    fs.ReadLine();
    fs >> v; // no digits: 0, without touching memory beyond v
    EXPECT_EQ(v, 0);
    unsigned char raw[4];
    // The size counts the terminator: three letters and a zero byte fill raw.
    EXPECT_THROW(fs.ExtractToken(reinterpret_cast<char*>(raw), sizeof raw), FsException);
    EXPECT_EQ(raw[3], '\0');
}

TEST(FileStreamWrite, LinesByKindAndTooLongLines)
{
    TempEnvironment env;
    {
        std::string path = env.Path("out.txt");
        FILE* f = std::fopen(path.c_str(), "wb");
        FileStream fs(f, 16);
        fs.WriteLine("%d %s", 12, "ab");
        // The limit is the buffer length without the line end: with 16, 17 characters are refused
        // and exactly 16 pass. Nothing of the refused line reaches the file.
        EXPECT_THROW(fs.WriteLine("%s", "0123456789abcdefg"), FsException);
        fs.WriteLine("%s", "0123456789abcdef");
        std::fclose(f);
        EXPECT_EQ(TempEnvironment::ReadFile(path), "12 ab\n0123456789abcdef\n");
    }
    {
        std::stringstream s;
        FileStream fs(&s, 64);
        fs.WriteLine("x=%.2f", 0.5);
        EXPECT_EQ(s.str(), "x=0.50\n");
    }
    {
        std::string path = env.Path("out.bin");
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        FileStream fs(&ar, 64);
        fs.WriteLine("A");
        fs.WriteLine("%s", "");
        // ar is still open here, so the lines have to be in the file already and not in the
        // archive's buffer.
        f.Close();
        EXPECT_EQ(TempEnvironment::ReadFile(path), "A\r\n\r\n");
    }
}

TEST(FileStreamWrite, FailedWritesThrowCauseTwo)
{
    TempEnvironment env;
    std::string path = env.WriteFile("ro.txt", "x\n");
    FILE* f = std::fopen(path.c_str(), "rb");
    {
        FileStream fs(f, 64);
        try {
            fs.WriteLine("a");
            FAIL() << "writing to a read-only FILE must throw";
        } catch (const FsException& e) {
            EXPECT_EQ(e.cause, 2);
        }
    }
    std::fclose(f);

    CFile cf(path.c_str(), CFile::modeRead);
    CArchive ar(&cf, CArchive::store);
    FileStream fs(&ar, 64);
    try {
        fs.WriteLine("a");
        FAIL() << "writing to a read-only file must throw";
    } catch (const FsException& e) {
        EXPECT_EQ(e.cause, 2);
    }
}

TEST(FileStreamLocale, NumbersUseTheCLocaleUnderACommaLocale)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale may overwrite the string it returned.
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "de_DE.utf8 is not installed";
    // The C locale rules printf and strtod, the C++ global locale rules streams created from here
    // on; both are set, so a decimal comma could slip in by either way.
    std::locale oldGlobal = std::locale::global(std::locale("de_DE.utf8"));

    std::stringstream s;
    FileStream fs(&s, 64);
    fs.WriteLine("%.3f %g", 1.5, 2.25);
    fs.SeekToBegin();
    fs.ReadLine();
    double a, b;
    fs >> a >> b;

    std::locale::global(oldGlobal);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(s.str(), "1.500 2.25\n");
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, 2.25);
}

TEST(FileStreamPosition, SeekToBeginRereadsFromTheStart)
{
    TempEnvironment env;
    for (int kind : {0, 1, 2}) {
        Source src(env, kind, "one\ntwo\n");
        src.fs().ReadLine();
        src.fs().ReadLine();
        EXPECT_THROW(src.fs().ReadLine(), FsException);
        // The line that was looked for is the one a reader names.
        EXPECT_EQ(src.fs().GetLineNumber(), 3) << "kind " << kind;
        // Rewinding has to clear the end-of-data state as well, or a standard stream would refuse
        // the next read; the line count starts over.
        src.fs().SeekToBegin();
        EXPECT_STREQ(src.fs().ReadLine(), "one") << "kind " << kind;
        EXPECT_EQ(src.fs().GetLineNumber(), 1) << "kind " << kind;
    }
}

TEST(FileStreamBuffer, LengthIsCheckedAndChangeable)
{
    std::stringstream s("abcdef\n");
    // A length of 1 would hold the terminator and no character.
    EXPECT_THROW(FileStream(&s, 1), std::invalid_argument);
    FileStream fs(&s, 4);
    EXPECT_EQ(fs.GetBufferLength(), 4);
    // With 4 the six letters would not fit, and a standard stream throws for that.
    fs.SetBufferLength(100);
    EXPECT_EQ(fs.GetBufferLength(), 100);
    EXPECT_STREQ(fs.ReadLine(), "abcdef");
}

} // namespace
