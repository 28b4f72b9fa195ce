// The result viewer's graph settings: which curves are drawn in which
// colours, sampling, stacked and superposed graphs, Cancel, and the range
// helpers.
#include "ResultFixture.h"
#include "curvist/GraphPage.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velt::curvist;
using velt::g2d::WinColor;

namespace {

bool PaletteColour(const int* rgb, int entry)
{
    WinColor c;
    const int* want = c.getColor(entry);
    return rgb[0] == want[0] && rgb[1] == want[1] && rgb[2] == want[2];
}

struct Opened {
    testing_support::TempEnvironment env;
    CSelfDriftDoc doc;
    GraphPage page;
    void Open(int slot, const std::string& path)
    {
        doc.SetCurrent(slot);
        std::string error;
        ASSERT_TRUE(doc.Load(path, error)) << error;
        page.Synchronise(doc);
        ASSERT_TRUE(page.Rebuild(doc, 0));
    }
};

} // namespace

TEST(CurvistPage, ANewFileDrawsItsFirstCurveAndTicksAddCurves)
{
    Opened o;
    o.Open(1, curvist_test::WritePar(o.env.Path("ten.par"), 3, 2, 50));
    ASSERT_EQ(10u, o.page.states.size());
    auto& config = o.page.Config();
    ASSERT_EQ(1, config.ngraph);
    ASSERT_EQ(1, config.graph[0].nline);
    // The legend names a curve by its title in the file, as the graph
    // settings list it.
    EXPECT_STREQ("T0 - T0", config.graph[0].line[0].name);
    EXPECT_STREQ("g(r)", config.graph[0].vtitle);
    EXPECT_STREQ("r[A]", config.htitle);
    EXPECT_TRUE(PaletteColour(config.graph[0].line[0].rgb, 2));

    o.page.states[2] = kDrawn;
    ASSERT_TRUE(o.page.Rebuild(o.doc, 0));
    ASSERT_EQ(2, config.graph[0].nline);
    EXPECT_STREQ("T0 - T2", config.graph[0].line[1].name);
    EXPECT_TRUE(PaletteColour(config.graph[0].line[1].rgb, 3));
    // The third curve's values (3.0 + 0.001 row) are what line 2 shows.
    EXPECT_DOUBLE_EQ(3.0, config.graph[0].line[1].vertex[0].y);

    // Fifteen curves drawn: the fifteenth takes palette entry 2 again.
    Opened many;
    many.Open(1, curvist_test::WritePar(many.env.Path("many.par"), 4, 3, 5));
    ASSERT_GE(many.page.states.size(), 15u);
    many.page.DrawAll(true);
    ASSERT_TRUE(many.page.Rebuild(many.doc, 0));
    const auto& g = many.page.Config().graph[0];
    ASSERT_GE(g.nline, 15);
    EXPECT_TRUE(PaletteColour(g.line[14].rgb, 2));
    EXPECT_TRUE(PaletteColour(g.line[13].rgb, 15));
}

TEST(CurvistPage, PointsPerCurveSampleTheRows)
{
    Opened o;
    o.Open(1, curvist_test::WritePar(o.env.Path("long.par"), 1, 0, 1000));
    EXPECT_EQ(1000, o.page.graph[0].points);
    o.page.graph[0].points = 200;
    ASSERT_TRUE(o.page.Rebuild(o.doc, 0));
    const auto& line = o.page.Config().graph[0].line[0];
    ASSERT_EQ(200, line.nvertex);
    for (int j : {0, 1, 2, 3, 198})
        EXPECT_NEAR(0.1 * std::floor(j * 999.0 / 199.0), line.vertex[j].x, 1e-9) << j;
    EXPECT_NEAR(99.9, line.vertex[199].x, 1e-9);
    o.page.graph[0].points = 1;
    ASSERT_TRUE(o.page.Rebuild(o.doc, 0));
    ASSERT_EQ(1, o.page.Config().graph[0].line[0].nvertex);
    EXPECT_NEAR(99.9, o.page.Config().graph[0].line[0].vertex[0].x, 1e-9);
}

TEST(CurvistPage, StackedAndSuperposedGraphs)
{
    Opened o;
    o.Open(1, curvist_test::WriteMsd(o.env.Path("a.msd"), 1, 0, 10));
    o.Open(2, curvist_test::WriteMsd(o.env.Path("b.msd"), 2, 0, 10));
    auto& config = o.page.Config();
    ASSERT_EQ(2, config.ngraph);
    // Stacked: slot 1 on top (the last position).
    EXPECT_STREQ("T0", config.graph[1].line[0].name);
    EXPECT_STREQ("T0", config.graph[0].line[0].name);
    EXPECT_STREQ("M.S.D.[A**2]", config.graph[0].vtitle);
    EXPECT_STREQ("Time [ps]", config.htitle);
    ASSERT_TRUE(o.page.Rebuild(o.doc, 1));
    EXPECT_EQ(1, config.superpose);
    EXPECT_EQ(1, config.commonAxis);
    // One legend for both: a title met again names its graph.
    EXPECT_STREQ("T0", config.graph[0].line[0].name);
    EXPECT_STREQ("T0 (graph 2)", config.graph[1].line[0].name);
    EXPECT_DOUBLE_EQ(config.graph[0].vmin, config.graph[1].vmin);
    EXPECT_DOUBLE_EQ(config.graph[0].vmax, config.graph[1].vmax);

    // An .msd beside a .par keeps two axes.
    o.Open(2, curvist_test::WritePar(o.env.Path("c.par"), 1, 0, 10));
    ASSERT_TRUE(o.page.Rebuild(o.doc, 1));
    EXPECT_EQ(2, config.ngraph);
    EXPECT_EQ(0, config.commonAxis);

    // A slot with no drawn curve gets no graph.
    for (int k = o.page.FirstState(2); k < int(o.page.states.size()); ++k)
        o.page.states[std::size_t(k)] = kNotDrawn;
    ASSERT_TRUE(o.page.Rebuild(o.doc, 0));
    ASSERT_EQ(1, config.ngraph);
    EXPECT_STREQ("M.S.D.[A**2]", config.graph[0].vtitle);
}

TEST(CurvistPage, CancelRestoresTicksAndRanges)
{
    Opened o;
    o.Open(1, curvist_test::WritePar(o.env.Path("ten.par"), 3, 2, 20));
    o.page.TakeSnapshot();
    const auto ticks = o.page.states;
    const PageAxis before = o.page.graph[0];
    o.page.DrawAll(false);
    o.page.graph[0].rangeMode = 2;
    o.page.graph[0].min = -50;
    o.page.x.max = 77;
    o.page.RestoreSnapshot();
    EXPECT_EQ(ticks, o.page.states);
    EXPECT_EQ(before.rangeMode, o.page.graph[0].rangeMode);
    EXPECT_DOUBLE_EQ(before.min, o.page.graph[0].min);
    EXPECT_NE(77, o.page.x.max);
    EXPECT_FALSE(o.page.HasSnapshot());
}

TEST(CurvistPage, RangeHelpers)
{
    const double ranges[][4] = {{4, 4, 2, 6}, {0, 0, -1, 1}, {5, 1, 1, 5}, {-4, -4, -6, -2}};
    for (const auto& r : ranges) {
        double lo = r[0], hi = r[1];
        OrderRange(lo, hi);
        EXPECT_DOUBLE_EQ(r[2], lo);
        EXPECT_DOUBLE_EQ(r[3], hi);
    }
    const double steps[][4] = {{0, 7, 2, 2}, {0, 2, 0.5, 5}, {0, 0.35, 0.1, 2}, {0, 100, 20, 2}, {0, 1, 0.2, 2}};
    for (const auto& s : steps) {
        double step = 0;
        int small = 0;
        AutoStep(s[0], s[1], step, small);
        EXPECT_NEAR(s[2], step, 1e-12) << s[1];
        EXPECT_EQ(int(s[3]), small) << s[1];
    }
    // Ranges that cannot be graduated give no step.
    const double inf = HUGE_VAL;
    const double endless[][2] = {{0, inf}, {-inf, 1}, {-1.7e308, 1.7e308}, {0, std::nan("")}};
    for (const auto& r : endless) {
        double step = 3;
        int small = 4;
        AutoStep(r[0], r[1], step, small);
        EXPECT_EQ(0, step) << r[0] << " " << r[1];
    }
}

// The automatic vertical range holds every point of the drawn curves with
// room above the highest, so that a g(r) peak is drawn whole inside the
// frame; a curve that never goes below 0 keeps 0 at the bottom, one that
// does gets room below too.
TEST(CurvistPage, TheAutomaticRangeHoldsTheWholeCurve)
{
    const struct {
        const char* name;
        const char* values;
        double lo, hi;
    } cases[] = {
        {"peak.par", "0 0\n1 2.9\n2 0.6\n3 1\n", 0.0, 2.9 + 0.145},
        {"dip.par", "0 -1\n1 3\n2 1\n3 1\n", -1.2, 3.2},
    };
    for (const auto& c : cases) {
        Opened o;
        o.Open(1, o.env.WriteFile(c.name, std::string("pair\n\n\n\n\n\n1\n4\nAr - Ar\n") + c.values));
        const auto& graph = o.page.Config().graph[0];
        EXPECT_NEAR(c.lo, graph.vmin, 1e-12) << c.name;
        EXPECT_NEAR(c.hi, graph.vmax, 1e-12) << c.name;
    }
}

TEST(CurvistPage, ACurveWithoutATitleKeepsItsNumberInTheLegend)
{
    EXPECT_EQ("O (Water) - O (Water)", LegendName("  O (Water) - O (Water) \r", 1));
    EXPECT_EQ("3", LegendName(" \t", 3));
}
