// The view's comments and the graph CSV file.
#include "GraphFixture.h"

#include "platform/File.h"
#include "testing/TestEnvironment.h"

#include <clocale>
#include <sys/stat.h>

using namespace velt::g2d;
using namespace g2dtest;

namespace {

LOGFONT Font(int height)
{
    LOGFONT f;
    f.lfHeight = -height;
    f.lfPitchAndFamily = FF_SWISS;
    f.lfFaceName = "FONT";
    return f;
}

// The size a text takes in a font, measured as the painter measures it.
CSize Extent(const char* text, const LOGFONT& lf)
{
    CFont font;
    font.CreateFontIndirect(&lf);
    CImageDC dc(1, 1);
    dc.SelectObject(&font);
    return dc.GetTextExtent(text);
}

std::string Read(const std::string& path)
{
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    return bytes;
}

} // namespace

TEST_F(PainterTest, CommentsAreNumberedForTheLifeOfTheList)
{
    for (const char* text : {"a", "b", "c"})
        renderer.drawComment(nullptr, text, Font(11), 0, CPoint(0, 0));
    EXPECT_EQ(1, renderer.getComments()->eraseAll());
    EXPECT_EQ(0, renderer.getComments()->eraseAll());
    EXPECT_EQ(CString("4    d"), renderer.drawComment(nullptr, "d", Font(11), 0, CPoint(0, 0)));

    // Equal texts stay apart and go one at a time.
    const CString first = renderer.drawComment(nullptr, "peak", Font(11), 0, CPoint(0, 0));
    const CString second = renderer.drawComment(nullptr, "peak", Font(11), 0, CPoint(0, 0));
    EXPECT_EQ(CString("5    peak"), first);
    EXPECT_NE(first, second);
    renderer.deleteComment(first);
    ASSERT_EQ(2u, renderer.getComments()->comments().size());
    EXPECT_EQ(second, renderer.getComments()->comments().back().numbered);

    // A deleted comment cannot be moved; what is left is drawn.
    renderer.deleteComments();
    const CString only = renderer.drawComment(nullptr, "only", Font(11), RGB(1, 2, 3), CPoint(5, 6));
    renderer.moveComment(50, 60, first);
    CRecordingDC dc(kWidth, kHeight);
    renderer.drawComments(&dc);
    ASSERT_EQ(1u, dc.Recorder().Texts().size());
    EXPECT_EQ("only", dc.Recorder().Texts()[0].toStdString());
    EXPECT_EQ(QColor(1, 2, 3), dc.Recorder().Shapes().back().pen.color());
    EXPECT_EQ(CString("7    only"), only);
}

TEST_F(PainterTest, GetCommentFindsTheOldestUnderThePointEdgesIncluded)
{
    CSize size(9, 9);
    LOGFONT font;
    COLORREF colour = 7;
    EXPECT_EQ(CString(), renderer.getComment(nullptr, 10, 10, size, font, colour));
    EXPECT_EQ(CSize(0, 0), size);
    EXPECT_EQ(7u, colour) << "no hit leaves the colour alone";

    const CSize extent = Extent("older", Font(12));
    const CString older = renderer.drawComment(nullptr, "older", Font(12), RGB(255, 0, 0), CPoint(10, 10));
    const CString newer = renderer.drawComment(nullptr, "newer", Font(20), RGB(0, 0, 255), CPoint(12, 12));
    EXPECT_EQ(older, renderer.getComment(nullptr, 14, 14, size, font, colour)) << "the older one on the overlap";
    EXPECT_EQ(extent, size);
    EXPECT_EQ(RGB(255, 0, 0), colour);
    EXPECT_EQ(-12, font.lfHeight);
    // The right and bottom edges of the older text box.
    EXPECT_EQ(older, renderer.getComment(nullptr, 10 + extent.cx, 10 + extent.cy, size, font, colour));
    EXPECT_EQ(newer, renderer.getComment(nullptr, 11 + extent.cx, 11 + extent.cy, size, font, colour));

    renderer.changeFont(older, Font(30), RGB(0, 255, 0));
    renderer.getComment(nullptr, 10, 10, size, font, colour);
    EXPECT_EQ(RGB(0, 255, 0), colour);
    EXPECT_EQ(Extent("older", Font(30)), size);
}

TEST_F(PainterTest, CsvOfTheExampleGraph)
{
    testing_support::TempEnvironment env;
    GcGraph& g = graphs.Graph();
    g.setVtitle(const_cast<char*>("T [K]"));
    std::strcpy(graphs.Line({{0, 1}, {1, 2}}).name, "a");
    std::strcpy(graphs.Line({{0, 5}}).name, "b");
    GcGraphConfig& c = graphs.Config();
    c.setHtitle(const_cast<char*>("Time [ps]"));
    renderer.set(&c);
    const std::string path = env.Path("graph.csv");
    ASSERT_EQ(1, renderer.writeCsv(path.c_str()));
    EXPECT_EQ("Time [ps],T [K] - a,Time [ps],T [K] - b,\n0,1,0,5,\n1,2,,,\n\n", Read(path));

    // A name with a comma is one quoted cell.
    std::strcpy(c.graph[0].line[1].name, "b, \"c\"");
    std::string text;
    c.appendCsv(text);
    EXPECT_EQ("Time [ps],T [K] - a,Time [ps],\"T [K] - b, \"\"c\"\"\",\n0,1,0,5,\n1,2,,,\n\n", text);
}

TEST_F(PainterTest, CsvNumbersInCFormatAndOneBlockPerGraph)
{
    // A comma locale changes nothing in the file.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    graphs.Graph().setHtitle(const_cast<char*>("own"));
    graphs.Line({{1234567, 0.5}, {-0.0001, 0.00001}});
    graphs.Graph();
    graphs.Line({{2, 3}});
    GcGraphConfig& c = graphs.Config();
    c.setHtitle(const_cast<char*>("t"));
    std::string text;
    c.appendCsv(text);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ("t, - ,\n1.23457e+06,0.5,\n-0.0001,1e-05,\n\nt, - ,\n2,3,\n\n", text)
        << (comma ? "under a comma locale" : "de_DE.UTF-8 is not installed");
    EXPECT_STREQ("own", c.graph[0].htitle) << "each graph keeps its own title";
    // A graph alone writes its own title and no empty line.
    text.clear();
    c.graph[0].appendCsv(text);
    EXPECT_EQ("own, - ,\n1.23457e+06,0.5,\n-0.0001,1e-05,\n", text);
}

TEST_F(PainterTest, CsvFilesThatCannotBeWrittenKeepTheOlderFile)
{
    testing_support::TempEnvironment env;
    const std::string path = env.Path("empty.csv");
    // Nothing attached: an empty file.
    EXPECT_EQ(1, renderer.writeCsv(path.c_str()));
    std::string none;
    EXPECT_TRUE(platform::ReadWholeFile(path, none));
    EXPECT_EQ("", Read(path));

    graphs.Graph();
    graphs.Line({{0, 1}});
    renderer.set(&graphs.Config());
    EXPECT_EQ(0, renderer.writeCsv(env.Path("missing/graph.csv").c_str()));
    EXPECT_FALSE(platform::ReadWholeFile(env.Path("missing/graph.csv"), none));
    // A file that may not be replaced stays as it was.
    ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
    EXPECT_EQ(0, renderer.writeCsv(path.c_str()));
    EXPECT_EQ("", Read(path));
}
