#include "platform/CString.h"

#include <gtest/gtest.h>

TEST(CString, SubstringsClampToTheString)
{
    CString s("Hello world");
    EXPECT_EQ(s.Mid(6), "world");
    EXPECT_EQ(s.Mid(6, 100), "world");
    EXPECT_EQ(s.Mid(-3, 2), "He");
    EXPECT_EQ(s.Mid(50), "");
    EXPECT_EQ(s.Left(5), "Hello");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(5), "world");
    EXPECT_EQ(s.Right(99), "Hello world");
}

TEST(CString, FindAndReverseFind)
{
    CString s("a\\b\\c.txt");
    EXPECT_EQ(s.Find('\\'), 1);
    EXPECT_EQ(s.Find('\\', 2), 3);
    EXPECT_EQ(s.Find("c."), 4);
    EXPECT_EQ(s.Find('z'), -1);
    EXPECT_EQ(s.Find('a', 99), -1);
    EXPECT_EQ(s.ReverseFind('\\'), 3);
    EXPECT_EQ(s.FindOneOf(".\\"), 1);
}

TEST(CString, TrimCaseAndReplace)
{
    CString s("  C   \t");
    s.Trim();
    EXPECT_EQ(s, "C");
    CString t("xxabcxx");
    t.Trim('x');
    EXPECT_EQ(t, "abc");
    t.MakeUpper();
    EXPECT_EQ(t, "ABC");
    EXPECT_EQ(t.CompareNoCase("abc"), 0);
    EXPECT_LT(t.Compare("ABD"), 0);
    CString r("a.b.c");
    EXPECT_EQ(r.Replace(".", ".."), 2);
    EXPECT_EQ(r, "a..b..c");
    EXPECT_EQ(r.Remove('.'), 4);
    EXPECT_EQ(r, "abc");
}

TEST(CString, NamesCompareExactlyWithTrailingBlanks)
{
    EXPECT_FALSE(CString("C   ") == CString("C"));
    EXPECT_TRUE(CString("C   ") == "C   ");
}

TEST(CString, TokenizeSkipsEmptyFields)
{
    CString s("a,,b,c");
    int pos = 0;
    std::vector<std::string> out;
    for (CString t = s.Tokenize(",", pos); pos >= 0; t = s.Tokenize(",", pos))
        out.push_back(t.str());
    EXPECT_EQ(out, (std::vector<std::string> {"a", "b", "c"}));
}

TEST(CString, FormatGrowsBeyondSmallBuffers)
{
    CString s;
    s.Format("%s-%d", std::string(1000, 'x').c_str(), 42);
    EXPECT_EQ(s.GetLength(), 1003);
    EXPECT_EQ(s.Right(3), "-42");
}

TEST(CString, GetBufferAndRelease)
{
    CString s;
    char* p = s.GetBuffer(10);
    std::snprintf(p, 11, "abc");
    s.ReleaseBuffer();
    EXPECT_EQ(s, "abc");
}
