// Reading result files as the result viewer does, against what the
// writers put there.
#include "analysis/AnalysedSystem.h"
#include "analysis/AnalysisCondition.h"
#include "analysis/ResultFile.h"
#include "analysis/ResultRead.h"

#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace velt::analysis;

namespace {

TEST(ResultRead, APairFileWrittenByItsWriterReadsBack)
{
    AnalysedSystem sys;
    sys.typeCount = 1;
    sys.typeNames = {"Ar  "};
    sys.typeKind = {0};
    sys.pairCount = 1;
    ParCondition c("argon.ipar");
    c.rMax = 1.5;
    c.deltaR = 0.5;
    c.binCount = 3;
    ParWriter w("argon.par", &sys, &c);
    w.Alloc();
    w.pairs[0] = {0.0, 2.5, 1.25};
    w.total = {0.0, 2.0, 1.0};
    ResultCurves r;
    std::string error;
    ASSERT_TRUE(ReadResultText(w.Text(), false, r, error)) << error;
    EXPECT_EQ(2, r.curves);
    EXPECT_EQ(3, r.rows);
    EXPECT_EQ(0, r.secondCurves);
    ASSERT_EQ(2u, r.first.titles.size());
    EXPECT_EQ("total", r.first.titles[1]);
    EXPECT_EQ((std::vector<double> {0.0, 0.5, 1.0}), r.first.x);
    EXPECT_EQ((std::vector<double> {0.0, 2.5, 1.25}), r.first.y[0]);
    EXPECT_EQ((std::vector<double> {0.0, 2.0, 1.0}), r.first.y[1]);
}

TEST(ResultRead, MeanSquareDisplacementHasTwoGroupsAndCrLfLines)
{
    const std::string text = "0\r\n2\r\n1\r\n1\r\n1\r\n2.0\r\n1\r\n1\r\nAr\r\n0.0 0.0\r\n0.1   0.5\r\n"
                             "Center of Mass(AB)\r\n0.0 0.0\r\n0.2 0.25\r\n";
    ResultCurves r;
    std::string error;
    ASSERT_TRUE(ReadResultText(text, true, r, error)) << error;
    EXPECT_EQ(2, r.rows);
    EXPECT_EQ(1, r.curves);
    EXPECT_EQ(1, r.secondCurves);
    EXPECT_EQ("Ar", r.first.titles[0]);
    EXPECT_DOUBLE_EQ(0.5, r.first.y[0][1]);
    EXPECT_EQ("Center of Mass(AB)", r.second.titles[0]);
    EXPECT_DOUBLE_EQ(0.2, r.second.x[1]);
    EXPECT_DOUBLE_EQ(0.25, r.second.y[0][1]);
}

TEST(ResultRead, CountsAndKinds)
{
    EXPECT_EQ(12, ResultCount("12abc"));
    EXPECT_EQ(1234567, ResultCount("1234567"));
    EXPECT_EQ(0, ResultCount(""));
    EXPECT_EQ(-3, ResultCount("-3"));
    EXPECT_TRUE(IsMsdResultPath("/a/run.MSD"));
    EXPECT_TRUE(IsMsdResultPath("run.msd"));
    EXPECT_FALSE(IsMsdResultPath("run.msd2"));
    EXPECT_FALSE(IsMsdResultPath("ms"));
}

// The writers print counts with "%d": a million rows take seven digits,
// and every curve keeps its own rows.
TEST(ResultRead, AMillionRowsKeepEachCurveApart)
{
    const int rows = 1000000;
    std::string text = "0\n0\n0\n0\n0\n0\n2\n" + std::to_string(rows) + "\n";
    text.reserve(text.size() + 8u * rows + 16);
    for (const char* block : {"first\n", "total\n"}) {
        text += block;
        const char* row = block[0] == 'f' ? "0 1\n" : "0 2\n";
        for (int i = 0; i < rows; ++i)
            text += row;
    }
    ResultCurves r;
    std::string error;
    ASSERT_TRUE(ReadResultText(text, false, r, error)) << error;
    EXPECT_EQ(rows, r.rows);
    ASSERT_EQ(2u, r.first.titles.size());
    EXPECT_EQ("total", r.first.titles[1]);
    ASSERT_EQ(std::size_t(rows), r.first.y[1].size());
    EXPECT_EQ(2.0, r.first.y[1].front());
    EXPECT_EQ(1.0, r.first.y[0].back());
}

// Files whose counts the text cannot back are refused, and what was read
// before stays.
TEST(ResultRead, ImpossibleCountsAreRefusedAndKeepTheOldCurves)
{
    ResultCurves r;
    std::string error;
    ASSERT_TRUE(ReadResultText("\n\n\n\n\n\n1\n1\nt\n1 2\n", false, r, error));
    for (const char* bad : {"\n\n\n\n\n\n2\n3\nt\n0 0\n1 1\n2 2\n", "\n\n\n\n\n\n-1\n3\n", "\n\n\n\n\n\n1\n-3\n",
                            "\n\n\n\n\n\n1\n999999\n"}) {
        error.clear();
        EXPECT_FALSE(ReadResultText(bad, false, r, error)) << bad;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(1, r.curves);
        EXPECT_DOUBLE_EQ(2.0, r.first.y[0][0]);
    }
}

// Files with nothing to draw, and counts whose sum or product does not fit
// in an int, are refused with their cause before anything is allocated.
TEST(ResultRead, EmptyFilesAndOverflowingCountsAreRefusedWithTheirCause)
{
    struct Case {
        const char* text;
        bool msd;
        const char* cause;
    };
    const Case cases[] = {
        {"", false, "it is empty"},
        {"", true, "it is empty"},
        {"\n\n\n\n\n\n0\n0\n", false, "its counts give no curve"},
        {"\x9c\n\xff\x01\n#\n\n\x7f\n\n\x05z\nq\n", true, "its counts give no curve"},
        {"\n\n\n\n\n\n1\n0\nt\n", false, "its counts give no rows"},
        // curves + second curves wraps round in an int.
        {"\n2\n\n\n\n\n2147483647\n2\n", true, "it holds fewer lines than its counts ask for"},
        {"0\n1\n0\n0\n0\n0\n2147483647\n9\n", true, "it holds fewer lines than its counts ask for"},
        // (curves + second curves) x (rows + 1) beyond 64 bits.
        {"\n2147483647\n\n\n\n\n2147483647\n2147483647\n", true, "it holds fewer lines than its counts ask for"},
    };
    for (const Case& c : cases) {
        ResultCurves r;
        std::string error;
        EXPECT_FALSE(ReadResultText(c.text, c.msd, r, error)) << c.text;
        EXPECT_EQ(c.cause, error) << c.text;
    }
}

// A result file is judged by its eight count lines before the rest is read:
// one no result holds (zeros, a head without its counts) and one longer
// than its counts allow are refused at once, naming the file; a written
// one, also with a long head, reads whole.
TEST(ResultRead, TheHeadsCountsBoundTheReadOfAResultFile)
{
    testing_support::TempEnvironment env;
    std::string rows;
    for (int i = 0; i < 600; ++i)
        rows += std::to_string(i) + ".000000     " + std::to_string(i % 7) + "\n";
    const std::string head = "0\n1\n2\n3.0\n0.1\n0\n1\n600\n";
    struct Case {
        const char* what;
        std::string path;
        std::string cause; // empty: read
    } cases[] = {
        {"written", env.WriteFile("ok.par", head + "total\n" + rows), ""},
        {"a sparse 4 GB file", testing_support::MakeSparseFile(env.Path("zero.par")),
         "it is not a text file: byte 1 is a zero byte"},
        {"rows beyond its counts", env.WriteFile("long.par", head + "total\n" + rows + std::string(600 * 600, '\n')),
         "it is 361 KB long, but its head says it holds at most 301 KB"},
        {"no count lines", env.WriteFile("text.par", std::string(5000, 'x')),
         "it does not open with the eight count lines of a result file"},
    };
    for (const Case& c : cases) {
        ResultCurves r;
        std::string error;
        bool read = false;
        EXPECT_TRUE(testing_support::FinishesWithin([&] { read = ReadResultFile(c.path, false, r, error); }, 30.0, {}))
            << c.what;
        EXPECT_EQ(read, c.cause.empty()) << c.what << ": " << error;
        if (c.cause.empty())
            EXPECT_EQ(r.rows, 600) << c.what;
        else
            EXPECT_EQ(error, "The file " + c.path + " cannot be read: " + c.cause + ".") << c.what;
    }
}

} // namespace
