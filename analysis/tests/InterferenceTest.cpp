// The interference analysis: the scattering tables we ship, the ".itmp"
// file, both passes through the shell's run on small crystals whose pair
// distances are counted by hand, and the checks that end a run.
#include "AnalysisFixtures.h"
#include "RunFixture.h"

#include "VeltDB/KesEnv.h"
#include "analysis/AnalysisRun.h"
#include "analysis/Interference.h"
#include "analysis/ItmpFile.h"
#include "analysis/Progress.h"
#include "analysis/ScatteringTables.h"
#include "platform/NumericLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>

using namespace velt::analysis;
using namespace velt::db;

namespace {

// Drives the interference analysis from its inputs to its result files. The first tests parse
// scattering tables and ".itmp" text directly; the later ones build a crystal with CubicFrame,
// describe the run with Condition and send it through the fixture's Run, then pick sections out of
// the written text with Rows. A run has two passes joined by the ".itmp" file: the first writes
// pair distributions there, the second reads them back and turns them into scattering curves. The
// last test calls the two passes by hand to change that file in between.
constexpr double kPi = std::numbers::pi;

// A simple cubic lattice of n³ sites, spacing a, in a periodic box of n·a;
// site s goes to kind kindOf(s).
fixtures::Frame CubicFrame(int n, float a)
{
    std::vector<float> x, y, z;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                // Positions are fractions of the box edge, so site i of n lies at i / n and the
                // spacing a enters only through the box.
                x.push_back(float(i) / n);
                y.push_back(float(j) / n);
                z.push_back(float(k) / n);
            }
    fixtures::Frame f = fixtures::MakeFrame(fixtures::Cube(float(n) * a), x, y, z);
    // Step value 3 is the cell volume, which the analysis takes from the frame's values and not
    // from the box. For n = 4 and a = 4 it is 16³ = 4096 Å³.
    f.values[2] = float(n) * a * float(n) * a * float(n) * a;
    return f;
}

// Builds the condition file line by line, so the order here is the file format. The default first
// lines select frames 1 to 2 at interval 1, which is why the tests write each frame twice.
// Radiation 1 fills the ".xin" result and 2 the ".nin" result; both names are built from the
// trajectory's path.
std::string Condition(const std::string& sim, double rMax, double dr, double range, double grid, int radiation,
                      int axis = 0, int form = 0, const std::string& first = "1\n2\n1\n")
{
    return first + platform::FormatC("%f\n%f\n%f\n%f\n3\n%d\n", rMax, dr, range, grid, radiation) + sim + "\n" + sim +
        ".xin\n" + sim + ".nin\n" + std::to_string(axis) + "\n" + std::to_string(form) + "\n";
}

// Each test gets its own temporary directory and points KesEnv at the shipped tables. That setting
// lives outside the fixture object, so TearDown has to reset it or it would carry over into the
// next test.
class InterferenceTest : public ::testing::Test {
protected:
    void SetUp() override { KesEnv::SetDir(0, VELT_SCATTERING_DATA); }
    void TearDown() override { KesEnv::SetDir(0, ""); }

    // Writes the condition and runs the whole route; the run's result.
    int Run(const std::string& name, const std::string& text, std::string* message = nullptr)
    {
        // The name given here also names the intermediate file: "sc.iint" leads to "sc.itmp",
        // while the results follow the trajectory's name.
        fixtures::WriteBytes(dir / name, text);
        return fixtures::RunAnalysis(dir / name, message);
    }

    // The rows of one section of a result or ".itmp" file.
    static std::vector<std::pair<double, double>> Rows(const std::string& text, const std::string& label)
    {
        const auto lines = fixtures::Lines(text);
        std::vector<std::pair<double, double>> rows;
        std::size_t i = 0;
        while (i < lines.size() && lines[i] != label)
            ++i;
        // Steps past the label line first. If the label was not found, i is already at the end,
        // the loop does not run and the caller gets an empty list, which the size checks in the
        // tests then report.
        for (++i; i < lines.size(); ++i) {
            double x, y;
            // A section has no end mark: the next label, such as "total", does not scan as two
            // numbers and so closes the current one.
            if (std::sscanf(lines[i].c_str(), "%lf %lf", &x, &y) != 2)
                break;
            rows.push_back({x, y});
        }
        return rows;
    }

    fixtures::TempDir dir;
};

} // namespace

// --- the shipped tables ---

TEST(ScatteringTableTest, ShippedFactorsStartAtTheAtomicNumberAndFall)
{
    // The size check below ties this list to asf.dat in both directions, so an element added to
    // the table also needs its atomic number here.
    const std::map<std::string, int> z = {
        {"H", 1},   {"He", 2},  {"Li", 3},  {"Be", 4},  {"B", 5},   {"C", 6},   {"N", 7},  {"O", 8},   {"F", 9},
        {"Ne", 10}, {"Na", 11}, {"Mg", 12}, {"Al", 13}, {"Si", 14}, {"P", 15},  {"S", 16}, {"Cl", 17}, {"Ar", 18},
        {"K", 19},  {"Ca", 20}, {"Ti", 22}, {"Fe", 26}, {"Cu", 29}, {"Zn", 30}, {"Br", 35}};
    XrayFactorTable table(std::string(VELT_SCATTERING_DATA) + "/asf.dat");
    ASSERT_TRUE(table.Load()) << table.Error();
    EXPECT_EQ(table.Size(), z.size());
    for (const auto& [symbol, number] : z) {
        CromerMannFactor f;
        ASSERT_TRUE(table.Lookup(symbol, f)) << symbol;
        // At zero angle an atom scatters with all its electrons, so the factor should equal the
        // atomic number. The tabulated coefficients are a fit and meet it only closely, hence the
        // tolerance of 0.02.
        EXPECT_NEAR(f.Value(0.0), number, 0.02) << symbol;
        for (double s = 0.0; s < 2.0; s += 0.05)
            EXPECT_LT(f.Value(s + 0.05), f.Value(s)) << symbol << " at s = " << s;
    }
    // Tabulated factors at sin θ/λ = 0.5 1/Å.
    CromerMannFactor c, o;
    // The blank after C is deliberate: one-letter symbols also come padded to two characters, and
    // both spellings have to find the same entry.
    ASSERT_TRUE(table.Lookup("C ", c) && table.Lookup("O", o));
    EXPECT_NEAR(c.Value(0.5), 1.69, 0.02);
    EXPECT_NEAR(o.Value(0.5), 2.34, 0.02);

    NeutronLengthTable lengths(std::string(VELT_SCATTERING_DATA) + "/nsl.dat");
    ASSERT_TRUE(lengths.Load()) << lengths.Error();
    // Every element of the shipped samples, in fm × 0.0001.
    const std::map<std::string, double> b = {{"H", -3.739}, {"C", 6.646},   {"O", 5.803},
                                             {"Mg", 5.375}, {"Si", 4.1491}, {"Ar", 1.909}};
    for (const auto& [symbol, length] : b) {
        double v = 0.0;
        ASSERT_TRUE(lengths.Lookup(symbol, v)) << symbol;
        // The lookup returns the tabulated length times 1e-4. The constant factor cancels in the
        // normalised weights, so the hand calculation further down can use the plain table
        // numbers.
        EXPECT_NEAR(v, length * 1e-4, 1e-12) << symbol;
    }
}

TEST(ScatteringTableTest, TokensAcrossLinesAndFourCharacterSymbols)
{
    NeutronLengthTable spread("nsl.dat"), flat("nsl.dat");
    // Entries are runs of tokens, not lines: blank lines, tabs and a carriage return only separate
    // them. "Hydrogen" is known by its first four characters, so it matches "Hydrox" here and
    // "Hydr" in the other table.
    ASSERT_TRUE(spread.Parse("Hydrogen\n\n  -3.739\r\nO\t5.803\nO 9\n"));
    ASSERT_TRUE(flat.Parse("Hydr -3.739 O 5.803"));
    double a = 0, b = 0;
    ASSERT_TRUE(spread.Lookup("Hydrox", a) && flat.Lookup("Hydr", b));
    EXPECT_EQ(a, b) << "compared on four characters";
    ASSERT_TRUE(spread.Lookup("O ", a));
    EXPECT_DOUBLE_EQ(a, 5.803e-4) << "the first entry of a symbol holds";
    EXPECT_FALSE(spread.Lookup("Xx", a));

    // The last two cases are texts a lenient number parser would accept, reading 5 from "5,803"
    // and a NaN from "nan". Either would spoil the weights without a message, so the table has to
    // refuse them.
    struct Case {
        const char* text;
        const char* fault;
    } cases[] = {
        {"O 5.803 H", "the entry of H ends before its 1 numbers."},
        {"O 5,803", "the entry of O holds \"5,803\" where a number belongs."},
        {"O nan", "where a number belongs"},
    };
    for (const auto& c : cases) {
        NeutronLengthTable t("nsl.dat");
        EXPECT_FALSE(t.Parse(c.text)) << c.text;
        EXPECT_NE(t.Error().find(c.fault), std::string::npos) << t.Error();
    }
}

// --- the intermediate file ---

TEST(ItmpFileTest, WrittenTextReadsBackToTheSameText)
{
    ItmpData d;
    d.firstFrame = 2;
    d.lastFrame = 9;
    d.frameInterval = 3;
    d.rMax = 1.5;
    d.deltaR = 0.5;
    d.periodic = 3;
    d.binCount = 3;
    // The section named "total" has to come last, and each section carries binCount values. The
    // first column is not stored: row k is written at k times deltaR, here 0, 0.5 and 1.
    d.sections = {{"O (Water) - H (Water)", {0.0, 1.25, 0.987654321}}, {"total", {0.0, 2.5, 1e-7}}};
    const std::string text = FormatItmp(d);
    EXPECT_EQ(text,
              "2\n9\n3\n1.500000\n0.500000\n3\n2\n3\nO (Water) - H "
              "(Water)\n0.000000     0\n"
              "0.500000     1.25\n1.000000     0.987654\ntotal\n0.000000   "
              "  0\n0.500000     2.5\n"
              "1.000000     1e-07\n");
    ItmpData back;
    std::string error;
    ASSERT_TRUE(ParseItmp(text, back, error)) << error;
    // The texts are compared and not the values, because six significant digits are kept:
    // 0.987654321 comes back as 0.987654. Writing that again must give the same characters.
    EXPECT_EQ(FormatItmp(back), text);
    EXPECT_EQ(back.sections[0].label, "O (Water) - H (Water)");
    EXPECT_EQ(back.sections[1].g[1], 2.5);
}

// Labels come from kind names, which may hold any byte: each stays one line,
// and a carriage return at its end reads back.
TEST(ItmpFileTest, LabelsWithLineEndsReadBack)
{
    // The reader finds sections by counting lines, so a line feed inside a label would shift every
    // row after it. It is therefore replaced by a blank on writing, while a carriage return does
    // not split the line and is kept.
    const struct {
        const char* label;
        const char* kept;
    } cases[] = {{"Ar(A\r) - Ar(A\r)\r", "Ar(A\r) - Ar(A\r)\r"}, {"Ar(A\nB) - Ar(A\nB)", "Ar(A B) - Ar(A B)"}};
    for (const auto& c : cases) {
        ItmpData d;
        d.binCount = 1;
        d.deltaR = 0.5;
        d.sections = {{c.label, {1.0}}, {"total", {2.0}}};
        const std::string text = FormatItmp(d);
        ItmpData back;
        std::string error;
        ASSERT_TRUE(ParseItmp(text, back, error)) << error;
        EXPECT_EQ(back.sections[0].label, c.kept);
        EXPECT_EQ(FormatItmp(back), text);
    }
}

TEST(ItmpFileTest, DamagedFilesAreRefusedWithTheirLine)
{
    const std::string head = "1\n1\n1\n1.000000\n0.500000\n3\n";
    // The size is 8 header lines plus one label and the rows per section. One section of 2 rows
    // needs 11 lines, so the second case with 10 is refused. In the third case the product of the
    // two counts is far beyond the range of int, and the check must still see that the file is too
    // short.
    struct Case {
        std::string text;
        const char* fault;
    } cases[] = {
        {head, "line 7: the file ends inside its header."},
        {head + "1\n2\ntotal\n0 1\n", "the header announces 1 sections of 2 rows, the file holds 10 lines."},
        {head + "2147483647\n2147483647\ntotal\n", "the header announces"},
        {head + "0\n2\n", "line 7: there must be at least the total section."},
        {head + "1\n0\ntotal\n", "line 8: there must be at least one bin."},
        {head + "1\n2\ntotal\n0 1\n0.5 x\n", "line 11: not a row of two numbers."},
        {head + "1\n2\nAr - Ar\n0 1\n0.5 1\n", "line 9: the last section must be \"total\"."},
        {"1\n1\n1\n1.0\nhalf\n3\n1\n1\ntotal\n0 0\n", "line 5: not a number."},
        {"1\n1\n1.5\n1.0\n0.5\n3\n1\n1\ntotal\n0 0\n", "line 3: not a whole number."},
    };
    for (const auto& c : cases) {
        ItmpData d;
        std::string error;
        EXPECT_FALSE(ParseItmp(c.text, d, error)) << c.text;
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

// --- both passes ---

TEST_F(InterferenceTest, SimpleCubicCrystalGivesItsShellsAndTheGrid)
{
    // 64 argon atoms, a = 4 Å, box 16 Å: shells of 6, 12 and 8 neighbours
    // at 4, 5.657 and 6.928 Å (8 Å is the last bin's edge, not counted).
    const fixtures::Frame f = CubicFrame(4, 4.0f);
    fixtures::WriteSim(dir / "sc.sim", {fixtures::Kind("Argon", 64, {"Ar"}, {39.948f})}, {f, f});
    ASSERT_EQ(Run("sc.iint", Condition(dir / "sc.sim", 8.0, 0.25, 20.0, 0.25, 2)), 0);

    const std::string itmp = fixtures::ReadText(dir / "sc.itmp");
    const auto lines = fixtures::Lines(itmp);
    // Eight header lines, then two sections of one label and 32 rows each; 8.0 / 0.25 gives the 32
    // bins.
    ASSERT_EQ(lines.size(), 8u + 2 * 33);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 9),
              (std::vector<std::string> {"1", "2", "1", "8.000000", "0.250000", "3", "2", "32", "Ar - Ar"}));
    const auto g = Rows(itmp, "Ar - Ar");
    ASSERT_EQ(g.size(), 32u);
    // g = pairs in the bin × (V / all pairs) / (4π r_outer² Δr).
    auto shell = [](int pairs, double outer) { return pairs * (4096.0 / 2016.0) / (4 * kPi * outer * outer * 0.25); };
    for (int k = 0; k < 32; ++k) {
        // Each of the 64 atoms shares a pair with its neighbour, so the shells hold 64·6/2 = 192,
        // 64·12/2 = 384 and 64·8/2 = 256 pairs out of 64·63/2 = 2016. The bin is the distance
        // divided by 0.25, rounded down: 4 / 0.25 = 16, 5.657 / 0.25 = 22.6 and 6.928 / 0.25 =
        // 27.7. A bin's outer edge is (k + 1) · 0.25, which gives 4.25, 5.75 and 7.0.
        const double expected = k == 16 ? shell(192, 4.25) : k == 22 ? shell(384, 5.75) : k == 27 ? shell(256, 7.0) : 0;
        EXPECT_NEAR(g[std::size_t(k)].second, expected, 1e-5 * (1 + expected)) << "bin " << k;
        EXPECT_EQ(g[std::size_t(k)].first, k * 0.25);
    }
    EXPECT_EQ(Rows(itmp, "total"), g) << "one type: the total is its curve";

    // The neutron result: 80 points of q to 19.75, header line 4 is 20.
    const std::string nin = fixtures::ReadText(dir / "sc.sim.nin");
    const auto out = fixtures::Lines(nin);
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + 9),
              (std::vector<std::string> {"1", "2", "1", "20", "0.25", "3", "2", "80", "Ar - Ar"}));
    const auto s = Rows(nin, "Ar - Ar");
    ASSERT_EQ(s.size(), 80u);
    EXPECT_EQ(s.back().first, 19.75);
    // At q = 0, form 0 is 4πN/V ∫ r²(g − 1) dr by the trapezoid rule.
    double integral = 0;
    // The curve is integrated over the 31 intervals between its 32 points, each value taken at the
    // lower edge of its bin. The step 0.25 is left out here and multiplied in below.
    for (int k = 0; k + 1 < 32; ++k) {
        const double r0 = k * 0.25, r1 = r0 + 0.25;
        integral += 0.5 * (r0 * r0 * (g[std::size_t(k)].second - 1) + r1 * r1 * (g[std::size_t(k) + 1].second - 1));
    }
    // The tolerance is relative, since both sides come from numbers that were rounded when written
    // as text.
    EXPECT_NEAR(s[0].second, 4 * kPi * 64 / 4096.0 * integral * 0.25, 1e-4 * std::fabs(s[0].second));
    EXPECT_EQ(Rows(nin, "total"), s);
}

TEST_F(InterferenceTest, SimpleCubicCrystalPeaksAtItsReflections)
{
    // 512 sites, a = 3 Å, g(r) to half the box: the largest maxima of
    // S(q) − 1 below 4 1/Å are the powder lines (100), (110), (111) at
    // 2π√m / a.
    const fixtures::Frame f = CubicFrame(8, 3.0f);
    fixtures::WriteSim(dir / "sc.sim", {fixtures::Kind("Argon", 512, {"Ar"}, {39.948f})}, {f, f});
    // The box is 24 Å wide, so 12 Å is half of it. The grid of 0.02 up to 4 gives the 200 rows
    // expected below.
    ASSERT_EQ(Run("sc.iint", Condition(dir / "sc.sim", 12.0, 0.05, 4.0, 0.02, 2)), 0);
    const auto rows = Rows(fixtures::ReadText(dir / "sc.sim.nin"), "total");
    ASSERT_EQ(rows.size(), 200u);
    std::vector<std::pair<double, double>> maxima; // value, q
    // Row 75 is q = 1.5, well below the first line at 2π/3 = 2.094, so maxima at smaller q cannot
    // take one of the three places. The next lines are at 2.962 and 3.628; m = 4 would be at
    // 4.189, beyond the range.
    for (std::size_t i = 75; i + 1 < rows.size(); ++i)
        if (rows[i].second > rows[i - 1].second && rows[i].second > rows[i + 1].second)
            maxima.push_back({rows[i].second, rows[i].first});
    ASSERT_GE(maxima.size(), 3u);
    // The value comes first in each pair, so this orders by height. The three highest are then
    // sorted by q to match them with m = 1, 2, 3.
    std::sort(maxima.rbegin(), maxima.rend());
    std::vector<double> peaks = {maxima[0].second, maxima[1].second, maxima[2].second};
    std::sort(peaks.begin(), peaks.end());
    for (int m = 1; m <= 3; ++m)
        EXPECT_NEAR(peaks[std::size_t(m - 1)], 2 * kPi * std::sqrt(m) / 3.0, 0.05) << "reflection m = " << m;
}

TEST_F(InterferenceTest, SplittingOneElementIntoTwoKindsKeepsTheTotal)
{
    // The same 216 argon sites once as one free-atom kind and once as two
    // kinds of bonded pairs: with Faber–Ziman weights per species the total
    // changes only by the 1/N of the self-pair normalisation.
    const int n = 6;
    const fixtures::Frame f = CubicFrame(n, 3.5f);
    fixtures::WriteSim(dir / "one.sim", {fixtures::Kind("Argon", n * n * n, {"Ar"}, {39.948f})}, {f, f});
    // 36 and 72 molecules of two atoms make 72 + 144 = 216 sites, so the same frame serves both
    // files and its first 72 sites belong to PairA.
    fixtures::WriteSim(dir / "two.sim",
                       {fixtures::Kind("PairA", 36, {"Ar", "Ar"}, {39.948f, 39.948f}, {{1, 2}}),
                        fixtures::Kind("PairB", 72, {"Ar", "Ar"}, {39.948f, 39.948f}, {{1, 2}})},
                       {f, f});
    for (int radiation : {1, 2}) {
        ASSERT_EQ(Run("one.iint", Condition(dir / "one.sim", 10.0, 0.1, 8.0, 0.1, radiation)), 0);
        ASSERT_EQ(Run("two.iint", Condition(dir / "two.sim", 10.0, 0.1, 8.0, 0.1, radiation)), 0);
        const char* result = radiation == 1 ? ".xin" : ".nin";
        const auto one = Rows(fixtures::ReadText(dir / ("one.sim" + std::string(result))), "total");
        const std::string two = fixtures::ReadText(dir / ("two.sim" + std::string(result)));
        // Without a mixed section the two kinds would have been merged, and the comparison of the
        // totals would prove nothing.
        EXPECT_NE(two.find("\nAr(PairA) - Ar(PairB)\n"), std::string::npos);
        const auto split = Rows(two, "total");
        ASSERT_EQ(split.size(), one.size());
        double largest = 0;
        // The curve passes through zero, where a relative tolerance per row would be useless, so
        // the allowed difference is scaled by its largest value.
        for (const auto& row : one)
            largest = std::max(largest, std::fabs(row.second));
        for (std::size_t i = 0; i < one.size(); ++i)
            EXPECT_NEAR(split[i].second, one[i].second, 0.02 * largest) << "q = " << one[i].first;
    }
}

TEST_F(InterferenceTest, WeightsOfAllSpeciesPairsAddUpToOne)
{
    const std::vector<InterferenceSpecies> species = {
        {"O ", "(Water)", 200}, {"H ", "(Water)", 400}, {"Mg", "", 50}, {"O ", "", 50}};
    for (int radiation : {1, 2}) {
        InterferenceWeights w;
        std::string error;
        ASSERT_TRUE(w.Load(species, radiation, VELT_SCATTERING_DATA, error)) << error;
        std::vector<double> weights;
        for (double q : {0.0, 1.0, 5.0, 12.0}) {
            w.At(q, weights);
            // Four species give 4·5/2 = 10 unordered pairs. The oxygen of water and that of the
            // oxide count as separate species although they share a symbol.
            ASSERT_EQ(weights.size(), 10u);
            double sum = 0;
            for (double v : weights)
                sum += v;
            EXPECT_NEAR(sum, 1.0, 1e-12) << "radiation " << radiation << " q " << q;
        }
    }
    // Neutron: Mg–O of the oxide by hand, 2·(50 b_Mg)(50 b_O) / Σ².
    InterferenceWeights w;
    std::string error;
    ASSERT_TRUE(w.Load(species, 2, VELT_SCATTERING_DATA, error));
    std::vector<double> weights;
    w.At(3.0, weights);
    const double sum = 200 * 5.803 + 400 * -3.739 + 50 * 5.375 + 50 * 5.803;
    // Pairs run 0-0, 0-1, 0-2, 0-3, 1-1, 1-2, 1-3, 2-2, 2-3, 3-3, so index 8 is Mg with the
    // oxide's O. The negative length of hydrogen brings the sum down to 223.9, and this weight
    // becomes about 3.11: a single weight may exceed 1 although all of them add up to 1.
    EXPECT_NEAR(weights[8], 2 * (50 * 5.375) * (50 * 5.803) / (sum * sum), 1e-12);
}

TEST_F(InterferenceTest, AngleGridEndsAtBackScattering)
{
    const fixtures::Frame f = CubicFrame(3, 4.0f);
    fixtures::WriteSim(dir / "ang.sim", {fixtures::Kind("Argon", 27, {"Ar"}, {39.948f})}, {f, f});
    // With axis 1 the grid value is the number of rows, not a step width, hence 181 rows below.
    ASSERT_EQ(Run("ang.iint", Condition(dir / "ang.sim", 6.0, 0.25, 1.5, 181, 1, 1, 2)), 0);
    const auto rows = Rows(fixtures::ReadText(dir / "ang.sim.xin"), "total");
    ASSERT_EQ(rows.size(), 181u);
    EXPECT_EQ(rows.front().first, 0.0);
    EXPECT_NEAR(rows.back().first, 180.0, 1e-9);
    // Row 90 lies halfway along 180 equal steps of q. As q grows with sin θ, sin θ is 0.5 there
    // and the angle 2θ is 60°; equal steps in angle would give 90°.
    EXPECT_NEAR(rows[90].first, 2 * std::asin(0.5) * 180 / kPi, 1e-3) << "uniform in q, not in angle";
    EXPECT_EQ(rows.front().second, 0.0) << "form 2 is 0 at q = 0";
}

TEST_F(InterferenceTest, RunsThatEndWithAMessage)
{
    const fixtures::Frame f = CubicFrame(3, 4.0f);
    fixtures::WriteSim(dir / "x.sim", {fixtures::Kind("Mystery", 27, {"Xx"}, {10.0f})}, {f, f});
    std::string message;
    EXPECT_EQ(Run("x.iint", Condition(dir / "x.sim", 6.0, 0.25, 10, 0.5, 1), &message), -1);
    EXPECT_EQ(message, std::string(VELT_SCATTERING_DATA) + "/asf.dat has no entry for the symbol \"Xx\".");

    fixtures::WriteSim(dir / "ar.sim", {fixtures::Kind("Argon", 27, {"Ar"}, {39.948f})}, {f, f});
    // 9e6 points at grid 1 in two sections, "Ar - Ar" and "total", make the 18000000 rows of the
    // message.
    EXPECT_EQ(Run("big.iint", Condition(dir / "ar.sim", 6.0, 0.25, 9e6, 1, 1), &message), -1);
    EXPECT_NE(message.find("the result would hold 18000000 rows"), std::string::npos) << message;

    // No volume in the step values.
    fixtures::Frame bare = f;
    bare.values[2] = 0;
    fixtures::WriteSim(dir / "bare.sim", {fixtures::Kind("Argon", 27, {"Ar"}, {39.948f})}, {bare, bare});
    // An earlier result is put in place to show that a run which fails does not overwrite or empty
    // it.
    fixtures::WriteBytes(dir / "bare.sim.nin", "earlier\n");
    EXPECT_EQ(Run("bare.iint", Condition(dir / "bare.sim", 6.0, 0.25, 10, 0.5, 2), &message), ANALYSIS_FAILED);
    EXPECT_EQ(message, dir / "bare.sim" + ": the frames hold no cell volume (step value 3).");
    EXPECT_EQ(fixtures::ReadText(dir / "bare.sim.nin"), "earlier\n");

    // A missing table is named before anything else is looked at.
    fixtures::TempDir data;
    std::filesystem::copy_file(std::string(VELT_SCATTERING_DATA) + "/asf.dat", data / "asf.dat");
    KesEnv::SetDir(0, data.Path().c_str());
    EXPECT_EQ(Run("none.iint", "", &message), -1);
    EXPECT_EQ(message, data / "nsl.dat" + " not found.");
}

TEST_F(InterferenceTest, SecondPassRefusesAStaleIntermediateFileAndStopsOnCancel)
{
    const fixtures::Frame f = CubicFrame(3, 4.0f);
    fixtures::WriteSim(dir / "ar.sim", {fixtures::Kind("Argon", 27, {"Ar"}, {39.948f})}, {f, f});
    const std::string path = dir / "ar.iint";
    fixtures::WriteBytes(path, Condition(dir / "ar.sim", 6.0, 0.25, 10, 0.5, 2));
    // The run is prepared but its passes are called one at a time, which lets the test replace the
    // intermediate file between them.
    AnalysisRun run(FindAnalysisType(path), path);
    ASSERT_TRUE(run.Prepare()) << run.Message();
    ResultFile* itmp = run.Results()[0].get();
    ASSERT_EQ(itmp->Path(), dir / "ar.itmp");
    ASSERT_EQ(CalcInterferencePartials(run.Reader(), run.Condition(), run.RunProgress(), itmp), 0);
    // The first pass leaves its text in the writer. This copy is the good file from which the
    // damaged cases are made and which is put back at the end.
    const std::string fresh = itmp->Writer()->Text();

    const std::string data = VELT_SCATTERING_DATA;
    struct Case {
        std::string text; // empty: no file
        std::string fault;
    } cases[] = {
        {"", dir / "ar.itmp: file not found (No such file or directory)."},
        {"1\n2\n1\n7.000000\n" + fresh.substr(fresh.find("0.250000")),
         dir / "ar.itmp: the file does not belong to " + path + " and its trajectory."},
        {[&] {
             // The replacement is as long as the label, so only the species differ and the header
             // still fits. The cutoff case above does the opposite, giving 7 Å where the condition
             // says 6 and leaving the sections alone.
             std::string t = fresh;
             t.replace(t.find("Ar - Ar"), 7, "O  - O ");
             return t;
         }(),
         dir / "ar.itmp: section 1 is \"O  - O \", not \"Ar - Ar\"."},
        {"1\n2\n", dir / "ar.itmp: line 3: the file ends inside its header."},
    };
    for (const auto& c : cases) {
        // Removed each time, so that the case without text really finds no file and not the one
        // before it.
        std::filesystem::remove(dir / "ar.itmp");
        if (!c.text.empty())
            fixtures::WriteBytes(dir / "ar.itmp", c.text);
        EXPECT_EQ(CalcInterference(run.Reader(), run.Condition(), run.RunProgress(), itmp, data), ANALYSIS_FAILED);
        EXPECT_EQ(run.RunProgress().Message(), c.fault);
        EXPECT_FALSE(std::filesystem::exists(dir / "ar.sim.nin"));
    }

    fixtures::WriteBytes(dir / "ar.itmp", fresh);
    run.RunProgress().Cancel();
    EXPECT_EQ(CalcInterference(run.Reader(), run.Condition(), run.RunProgress(), itmp, data), 5)
        << "a stop between the passes holds";
    EXPECT_FALSE(std::filesystem::exists(dir / "ar.sim.nin"));
    // Start clears the cancel request. The same run then completes with the same file, which shows
    // that the stop above came from the request alone.
    run.RunProgress().Start(0);
    EXPECT_EQ(CalcInterference(run.Reader(), run.Condition(), run.RunProgress(), itmp, data), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "ar.sim.nin"));
}
