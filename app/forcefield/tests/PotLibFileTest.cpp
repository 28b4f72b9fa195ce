#include "VeltForcefield/PotLibFile.h"

#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <clocale>

using namespace velt::ff;

using testing_support::TempEnvironment;

namespace {

const char* kTorsionFile = "1401 4 3 3 2 0\n"
                           "E = K1*(1+cos(phi)) + K2*(1-cos(2phi)) + K3*(1+cos(3phi))\n"
                           "K1              K2              K3              \n"
                           "1 2\n"
                           "2 3\n"
                           "3 4\n"
                           "H    C    C    H    1  1  1  0.1 0.2 0.3 \n"
                           "*    C    C    *    *  1  *  1e-05 -2.5 123456789 \n";

} // namespace

TEST(PotLibFile, ReadsHeaderNamesPairsAndRecords)
{
    TempEnvironment env;
    PotLibFile f;
    ASSERT_TRUE(f.Read(env.WriteFile("lib/tors", kTorsionFile).c_str()));
    EXPECT_EQ(1401, f.funcType);
    EXPECT_EQ(4, f.atomCount);
    EXPECT_EQ(3, f.bondCount);
    EXPECT_EQ(3, f.paramCount);
    EXPECT_EQ(2, f.recordCount);
    ASSERT_EQ(3u, f.paramNames.size());
    EXPECT_EQ(CString("K1             "), f.paramNames[0]); // 15 columns, blanks kept
    ASSERT_EQ(3u, f.bondPairs.size());
    EXPECT_EQ(std::make_pair(2, 3), *f.GetBondPair(1));
    EXPECT_EQ(std::make_pair(3, 4), *f.GetBondPair(-1));
    EXPECT_EQ(nullptr, f.GetBondPair(3));
    ASSERT_EQ(2u, f.records.size());
    EXPECT_EQ(CString("H   "), *f.GetRecordAtomName(0, 0));
    EXPECT_EQ(CString("*   "), *f.GetRecordAtomName(1, 3));
    EXPECT_EQ(CString("1 "), *f.GetRecordBondType(0, 2));
    EXPECT_EQ(CString("* "), *f.GetRecordBondType(1, 0));
    EXPECT_DOUBLE_EQ(0.3, *f.GetRecordParam(0, 2));
    EXPECT_DOUBLE_EQ(123456789.0, *f.GetRecordParam(-1, -1));
    EXPECT_EQ(nullptr, f.GetRecordParam(2, 0));
}

TEST(PotLibFile, WrittenFileReadsBackByteForByte)
{
    TempEnvironment env;
    PotLibFile f;
    ASSERT_TRUE(f.Read(env.WriteFile("lib/tors", kTorsionFile).c_str()));
    const std::string out = env.Path("lib/copy");
    ASSERT_TRUE(f.Write(out.c_str()));
    const std::string first = TempEnvironment::ReadFile(out);
    EXPECT_EQ("1401 4 3 3 2 0\n", first.substr(0, first.find('\n') + 1));
    EXPECT_NE(std::string::npos, first.find("*    C    C    *    *  1  *  1e-05 -2.5 1.23457e+08 \n"));

    PotLibFile g;
    ASSERT_TRUE(g.Read(out.c_str()));
    EXPECT_EQ(f.paramNames, g.paramNames);
    EXPECT_EQ(f.bondPairs, g.bondPairs);
    EXPECT_DOUBLE_EQ(1.23457e8, *g.GetRecordParam(1, 2)); // six significant digits
    const std::string again = env.Path("lib/copy2");
    ASSERT_TRUE(g.Write(again.c_str()));
    EXPECT_EQ(first, TempEnvironment::ReadFile(again));
}

TEST(PotLibFile, ReaderIgnoresLineLayoutAfterTheHeaderLines)
{
    TempEnvironment env;
    // CR LF lines, records spread over lines and two records on one line,
    // a name field shorter than its columns and a title over 80 characters.
    std::string title(90, 'T');
    std::string text = "5 2 0 2 2 100\r\n" + title +
        "\r\nepsilon         sig\r\n"
        "Ar   Ar\r\n 0.238\r\n3.405 Ne   Ar   0.1 3.1\r\n";
    PotLibFile f;
    ASSERT_TRUE(f.Read(env.WriteFile("lj", text).c_str()));
    EXPECT_EQ(80, f.title.GetLength());
    EXPECT_EQ(100, f.headerExtra);
    EXPECT_EQ(CString("sig"), f.paramNames[1]);
    ASSERT_EQ(2u, f.records.size());
    EXPECT_EQ(CString("Ar  "), f.records[0].atomNames[1]);
    EXPECT_DOUBLE_EQ(3.405, f.records[0].params[1]);
    EXPECT_EQ(CString("Ne  "), f.records[1].atomNames[0]);
}

TEST(PotLibFile, DamagedFilesKeepWhatWasReadAndNeverThrow)
{
    TempEnvironment env;
    struct Case {
        const char* text;
        int funcType, names, records;
        bool complete;
    };
    const Case cases[] = {
        {"x12 2 0 1 1 0\nt\nA\nC    C    1.0\n", 0, 1, 1, true}, // first item not a number
        {"7 2 0 3 1 0\nt\nA               B\nC    C    1\n", 7, 3, 0, false}, // names beyond the line, values missing
        {"7 2 0 1 5 0\nt\nA\nC    C    1 C    C    abc\n", 7, 1, 1, false}, // not a number
        {"7 2 0 1 2000000000 0\nt\nA\nC    C    1\n", 7, 1, 1, false}, // absurd count
        // Counts no function has: the header reads as none, for the
        // assignment allocates by it.
        {"7 2 0 99999999 1 0\nt\nA\n", 0, 0, 0, false},
        {"1 2 1 2147483647 0 0\nt\nK\n1 2\n", 0, 0, 0, false},
        {"1 2 1 2147483647\nt\nK\n1 2\n", 0, 0, 0, false}, // and the header cut short after it
        {"1 2147483647 1 2 0 0\nt\nK\n", 0, 0, 0, false},
        {"1 2 2147483647 2 0 0\nt\nK\n", 0, 0, 0, false},
        {"5 2 0 256 0 0\nt\nA\n", 5, 256, 0, true}, // as many as a name line can hold
        {"6 0 0 0 4444446 0\n\n\n", 6, 0, 0, false}, // records of nothing
        {"6 0 0 0 2147483647 0\n\n\n", 6, 0, 0, false},
        {"6 1 0 1 2147483647 0\nt\nA\nC    1\n", 6, 1, 1, false}, // more records than bytes left
        {"", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        PotLibFile f;
        EXPECT_EQ(c.complete, f.Read(env.WriteFile("bad", c.text).c_str())) << c.text;
        EXPECT_EQ(c.funcType, f.funcType) << c.text;
        EXPECT_EQ(c.names, static_cast<int>(f.paramNames.size())) << c.text;
        EXPECT_EQ(c.records, static_cast<int>(f.records.size())) << c.text;
    }
    PotLibFile g;
    g.funcType = 9;
    g.Read(env.Path("missing").c_str());
    EXPECT_EQ(9, g.funcType); // a file that cannot be opened changes nothing
}

// A program runs in the user's locale; the files keep decimal points.
TEST(PotLibFile, RoundTripUnderACommaLocale)
{
    TempEnvironment env;
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "de_DE.utf8 is not installed";
    PotLibFile f;
    const bool read = f.Read(env.WriteFile("lib/tors", kTorsionFile).c_str());
    const std::string text = f.Format();
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(read);
    EXPECT_DOUBLE_EQ(0.2, f.records[0].params[1]);
    EXPECT_NE(std::string::npos, text.find(" 0.1 0.2 0.3 \n"));
}
