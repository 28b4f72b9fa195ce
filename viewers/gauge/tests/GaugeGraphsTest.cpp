// The graphs of the monitoring viewer: sampling, colours, titles and
// ranges of the graph selection, and the live window's graphs of a block.
#include "MonitorSim.h"
#include "gauge/GaugeGraphs.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velt::gauge;
using velt::g2d::GcGraphConfig;
using velt::g2d::WinColor;

namespace {

// Symbols "s<row>", units "[u<row>]" of the variable rows.
std::string FakeText(unsigned id)
{
    if (id >= 1199)
        return "s" + std::to_string(int(id) - 1200);
    if (id >= 1099)
        return "[u" + std::to_string(int(id) - 1100) + "]";
    return "name";
}

bool SameColour(const int* rgb, int index)
{
    WinColor c;
    const int* want = c.getColor(index);
    return rgb[0] == want[0] && rgb[1] == want[1] && rgb[2] == want[2];
}

struct Loaded {
    testing_support::TempEnvironment env;
    CStateDoc doc;
    explicit Loaded(int files, int steps = 5)
    {
        const std::string path = gauge_test::WriteMonitorSim(env.Path("run.sim"), steps);
        for (int i = 1; i <= files; ++i) {
            doc.SetCurrent(i);
            std::string error;
            EXPECT_TRUE(doc.Load(path, error)) << error;
        }
    }
};

} // namespace

TEST(GaugeSampling, RowsTakenForPoints)
{
    const auto r5000 = SampleRows(5000, 200);
    ASSERT_EQ(200u, r5000.size());
    EXPECT_EQ(0, r5000.front());
    EXPECT_EQ(4999, r5000.back());
    EXPECT_EQ(150u, SampleRows(150, 200).size());
    const auto r1000 = SampleRows(1000, 200);
    ASSERT_EQ(200u, r1000.size());
    for (int j = 0; j < 199; ++j)
        EXPECT_EQ(int(std::floor(j * 999.0 / 199.0)), r1000[std::size_t(j)]) << j;
    EXPECT_EQ(5, r1000[1]);
    EXPECT_EQ(999, r1000.back());
    // One point is the last sample; none or too many points are bounded.
    EXPECT_EQ(std::vector<int> {9}, SampleRows(10, 1));
    EXPECT_EQ(std::vector<int> {9}, SampleRows(10, 0));
    EXPECT_EQ(std::vector<int> {9}, SampleRows(10, -5));
    EXPECT_TRUE(SampleRows(0, 200).empty());
    EXPECT_EQ((std::vector<int> {0, 1, 2}), SampleRows(3, 1000));
}

TEST(GaugeSelection, ColoursByFileAndRow)
{
    {
        Loaded one(1);
        GraphSelection sel;
        sel.variableChecked = {1, 1};
        GcGraphConfig config;
        ASSERT_TRUE(BuildSelectionGraphs(sel, one.doc, FakeText, config));
        ASSERT_EQ(2, config.ngraph);
        EXPECT_TRUE(SameColour(config.graph[0].line[0].rgb, 2));
        EXPECT_TRUE(SameColour(config.graph[1].line[0].rgb, 3));
        // Each curve is named by its file as the graph selection lists it.
        EXPECT_STREQ("1. run.sim", config.graph[0].line[0].name);
        config.deleteContents();
    }
    Loaded two(2);
    GraphSelection sel;
    sel.variableChecked = {1, 1, 0, 0, 0, 0, 1};
    GcGraphConfig config;
    ASSERT_TRUE(BuildSelectionGraphs(sel, two.doc, FakeText, config));
    ASSERT_EQ(3, config.ngraph);
    for (int g = 0; g < 2; ++g) {
        ASSERT_EQ(2, config.graph[g].nline);
        EXPECT_TRUE(SameColour(config.graph[g].line[0].rgb, 2));
        EXPECT_TRUE(SameColour(config.graph[g].line[1].rgb, 3));
    }
    // The cell lengths: three curves per file, named by file and length.
    ASSERT_EQ(6, config.graph[2].nline);
    EXPECT_STREQ("2. run.sim (b)", config.graph[2].line[4].name);
    EXPECT_TRUE(SameColour(config.graph[2].line[4].rgb, (10 + 3 * 1 + 1) % 14 + 2));
    config.deleteContents();
    // Unchecked files draw nothing and leave the configuration as it was.
    sel.fileChecked.fill(0);
    EXPECT_FALSE(BuildSelectionGraphs(sel, two.doc, FakeText, config));
}

TEST(GaugeSelection, TitlesRangesAndTheHorizontalSeries)
{
    Loaded one(1, 500);
    GraphSelection sel;
    sel.variableChecked = {1, 1, 1, 1};
    GcGraphConfig config;
    ASSERT_TRUE(BuildSelectionGraphs(sel, one.doc, FakeText, config));
    EXPECT_STREQ("s0 [u0]", config.graph[0].vtitle);
    EXPECT_STREQ("s-1 [u-1]", config.htitle); // the time entry: strings 1199 and 1099
    // Temperatures 0..100 widen to -5..105.25, stored as the row's range.
    EXPECT_DOUBLE_EQ(-5.0, sel.variableAxis[0].min);
    EXPECT_DOUBLE_EQ(105.25, sel.variableAxis[0].max);
    EXPECT_DOUBLE_EQ(-5.0, config.graph[0].vmin);
    EXPECT_DOUBLE_EQ(105.25, config.graph[0].vmax);
    EXPECT_EQ(200, config.graph[0].line[0].nvertex);
    // The horizontal range is that of the times, with no margin.
    EXPECT_DOUBLE_EQ(sel.xAxis.min, config.graph[0].hmin);
    EXPECT_FLOAT_EQ(one.doc.State(1)->Series(0)[499], float(sel.xAxis.max));
    config.deleteContents();

    sel.variableChecked = {1, 1, 1, 1, 1};
    sel.xEntry = 7; // the cell-length row: against a
    ASSERT_TRUE(BuildSelectionGraphs(sel, one.doc, FakeText, config));
    EXPECT_EQ(5, config.ngraph);
    EXPECT_STREQ("s0", config.graph[0].vtitle);
    EXPECT_STREQ("s8 [u8]", config.htitle);
    EXPECT_DOUBLE_EQ(10.0, config.graph[0].line[0].vertex[0].x);
    config.deleteContents();

    // A manual range is kept (in either order).
    sel.variableAxis[0].rangeMode = 1;
    sel.variableAxis[0].min = 50;
    sel.variableAxis[0].max = 10;
    ASSERT_TRUE(BuildSelectionGraphs(sel, one.doc, FakeText, config));
    EXPECT_DOUBLE_EQ(10.0, config.graph[0].vmin);
    EXPECT_DOUBLE_EQ(50.0, config.graph[0].vmax);
    config.deleteContents();
}

TEST(GaugeSelection, XEntriesMapToSeries)
{
    const int series[][2] = {{0, 0}, {1, 1}, {6, 6}, {7, 7}, {8, 10}, {9, 7}, {11, 9}, {12, 10}, {30, 28}};
    for (const auto& s : series)
        EXPECT_EQ(s[1], XEntrySeries(s[0])) << s[0];
    EXPECT_EQ(999u, XEntryTitle(0));
    EXPECT_EQ(1008u, XEntryTitle(7));
    EXPECT_EQ(1011u, XEntryTitle(8));
    EXPECT_EQ(1010u, XEntryTitle(11));
    EXPECT_EQ(1029u, XEntryTitle(30));
}

namespace {

velt::db::LiveSnapshot LiveBlock(int currentStep)
{
    velt::db::LiveSnapshot s;
    s.stepCount = 20000;
    s.currentStep = currentStep;
    s.timeStep = 1.0f;
    velt::db::LiveKind ar;
    ar.name = "Ar";
    ar.molecules = 1;
    ar.atomNames = {"Ar"};
    ar.masses = {39.948f};
    s.kinds = {ar};
    s.cell = {10, 0, 0, 0, 10, 0, 0, 0, 10};
    s.x = s.y = s.z = {0.0f};
    const int c = velt::db::TailSamples(currentStep);
    for (int k = 0; k < 6; ++k)
        s.series[std::size_t(k)].assign(std::size_t(c), 1.0f);
    for (int i = 0; i < c; ++i)
        s.cells.insert(s.cells.end(), {10, 0, 0, 0, 10, 0, 0, 0, 10});
    // Through the block's writer and reader, as the live object gets it.
    return velt::db::ReadLiveBlock(velt::db::WriteLiveBlock(s));
}

} // namespace

TEST(GaugeLive, ReadsTheMonitoringTail)
{
    const MonitorSeries m = ReadMonitoring(LiveBlock(12000));
    ASSERT_EQ(10000, m.count);
    EXPECT_FLOAT_EQ(2.001f, m.time.front());
    EXPECT_FLOAT_EQ(12.0f, m.time.back());
    EXPECT_FLOAT_EQ(1.0f, m.value[0][5]);
    EXPECT_FLOAT_EQ(9869.0f, m.value[1][5]);
    EXPECT_FLOAT_EQ(1e7f, m.value[3][5]);
    EXPECT_FLOAT_EQ(1e7f, m.value[4][5]);
    EXPECT_FLOAT_EQ(10.0f, m.a[0]);
    EXPECT_FLOAT_EQ(10.0f, m.c[9999]);
    EXPECT_NEAR(90.0f, m.alpha[0], 1e-4);
    EXPECT_NEAR(90.0f, m.gamma[9999], 1e-4);
    const MonitorSeries early = ReadMonitoring(LiveBlock(3));
    ASSERT_EQ(3, early.count);
    EXPECT_FLOAT_EQ(0.001f, early.time[0]);
}

TEST(GaugeLive, GraphsFollowTheSwitches)
{
    const MonitorSeries m = ReadMonitoring(LiveBlock(100));
    GcGraphConfig config;
    ASSERT_EQ(3, BuildLiveGraphs(m, kLiveSwitchesAtStart, config));
    EXPECT_STREQ("T [K]", config.graph[0].vtitle);
    EXPECT_STREQ("P [atm]", config.graph[1].vtitle);
    EXPECT_STREQ("V [A**3]", config.graph[2].vtitle);
    EXPECT_STREQ("Time [ps]", config.htitle);
    EXPECT_EQ(100, config.graph[0].line[0].nvertex);
    EXPECT_TRUE(SameColour(config.graph[1].line[0].rgb, 3));
    // Equal values: a range of no width around the value, then the
    // model's own widening.
    EXPECT_LT(config.graph[0].vmin, 1.0);
    EXPECT_GT(config.graph[0].vmax, 1.0);
    LiveSwitches five = kLiveSwitchesAtStart;
    five[3] = five[6] = 1;
    ASSERT_EQ(5, BuildLiveGraphs(m, five, config));
    EXPECT_STREQ("T", config.graph[0].vtitle);
    EXPECT_STREQ("abc", config.graph[4].vtitle);
    ASSERT_EQ(3, config.graph[4].nline);
    EXPECT_STREQ("Cell length c", config.graph[4].line[2].name);
    EXPECT_TRUE(SameColour(config.graph[4].line[2].rgb, 10));
    // No samples yet: no graphs.
    EXPECT_EQ(0, BuildLiveGraphs(ReadMonitoring(LiveBlock(0)), five, config));
    EXPECT_EQ(0, config.ngraph);
    EXPECT_EQ(0, BuildLiveGraphs(m, LiveSwitches {}, config));
}

TEST(GaugeLive, TheLegendNamesEveryCurve)
{
    const MonitorSeries m = ReadMonitoring(LiveBlock(100));
    LiveSwitches all;
    all.fill(1);
    GcGraphConfig config;
    ASSERT_EQ(8, BuildLiveGraphs(m, all, config));
    const std::vector<std::vector<std::string>> names = {
        {"Temperature"}, {"Pressure"}, {"Volume"}, {"Internal energy"}, {"Enthalpy"}, {"Conserved energy"},
        {"Cell length a", "Cell length b", "Cell length c"},
        {"Cell angle alpha", "Cell angle beta", "Cell angle gamma"}};
    for (std::size_t g = 0; g < names.size(); ++g) {
        ASSERT_EQ(int(names[g].size()), config.graph[g].nline) << g;
        for (std::size_t k = 0; k < names[g].size(); ++k)
            EXPECT_EQ(names[g][k], config.graph[g].line[k].name) << "graph " << g << ", curve " << k;
    }
    config.deleteContents(); // the configuration owns the graphs it was given
}

TEST(GaugeLive, ValuesThatDifferOnlyByRoundingAreNotGraduatedIntoNoise)
{
    // An energy of -7.0950297 whose samples differ in the last bit only.
    const float u = -7.0950297f;
    MonitorSeries m;
    m.count = 3;
    m.time = {0.001f, 0.002f, 0.003f};
    m.value[3] = {u, std::nextafter(u, 0.0f), std::nextafter(u, -8.0f)};
    LiveSwitches on {};
    on[3] = 1;
    GcGraphConfig config;
    ASSERT_EQ(1, BuildLiveGraphs(m, on, config));
    const velt::g2d::GcGraph& g = config.graph[0];
    EXPECT_LT(g.vmin, u);
    EXPECT_GT(g.vmax, u);
    // Graduations no finer than the fifth digit of the values.
    EXPECT_GE(g.vstep, 1e-4) << g.vstep;
    EXPECT_LE(g.vmax - g.vmin, 1e-2) << "the values still fill the band";
    // Values of no spread at all keep the graph's own widening.
    m.value[3] = {u, u, u};
    ASSERT_EQ(1, BuildLiveGraphs(m, on, config));
    EXPECT_GE(config.graph[0].vstep, 1e-4);
    config.deleteContents(); // the configuration owns the graphs it was given
}

