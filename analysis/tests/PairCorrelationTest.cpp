// Pair correlation: the cell-list kernel against the plain double loop over
// a table of awkward cases, and whole runs with hand-computed rows.
#include "analysis/PairCorrelation.h"
#include "AnalysisFixtures.h"
#include "analysis/AnalysisRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

using namespace velt::analysis;

namespace {

struct KernelCase {
    const char* name;
    std::array<double, 9> h; // row by row
    double dr;
    int bins;
    int periodic;
    std::vector<double> a, b; // fractional triples
};

std::vector<double> RandomPoints(std::mt19937& rng, int n, double lo, double hi)
{
    std::uniform_real_distribution<double> u(lo, hi);
    std::vector<double> p(static_cast<std::size_t>(n) * 3);
    for (double& v : p)
        v = u(rng);
    return p;
}

std::vector<KernelCase> Cases()
{
    std::mt19937 rng(12345);
    const std::array<double, 9> cube {10, 0, 0, 0, 10, 0, 0, 0, 10};
    // Columns a = (10, 0, 0), b = (5, 10, 0), c = (1, 2, 8): strongly skewed.
    const std::array<double, 9> skew {10, 5, 1, 0, 10, 2, 0, 0, 8};
    const std::array<double, 9> flat {20, 0, 0, 0, 20, 0, 0, 0, 3};
    const std::array<double, 9> big {40, 0, 0, 0, 40, 0, 0, 0, 40};
    const std::array<double, 9> bigSkew {40, 20, 4, 0, 40, 8, 0, 0, 32};
    std::vector<KernelCase> cases = {
        {"cube, random", cube, 0.1, 40, 3, RandomPoints(rng, 300, -0.5, 0.5), {}},
        {"triclinic, random", skew, 0.05, 80, 3, RandomPoints(rng, 300, -0.5, 0.5), {}},
        {"Rmax above half a cell height", flat, 0.1, 120, 3, RandomPoints(rng, 200, -0.5, 0.5), {}},
        {"Rmax beyond the cell", cube, 0.25, 100, 3, RandomPoints(rng, 60, -0.5, 0.5), {}},
        {"two sets, triclinic", skew, 0.1, 45, 3, RandomPoints(rng, 150, -0.5, 0.5), RandomPoints(rng, 90, -0.5, 0.5)},
        {"unfolded coordinates", cube, 0.1, 30, 3, RandomPoints(rng, 200, -3.0, 3.0), {}},
        {"non-periodic, spread", cube, 0.1, 30, 0, RandomPoints(rng, 200, -2.0, 2.0), {}},
        {"non-periodic, two sets", skew, 0.2, 25, 0, RandomPoints(rng, 120, -1.0, 1.0),
         RandomPoints(rng, 80, 0.0, 3.0)},
        // Separations of exactly ±0.5 and atoms on bin edges (0.1 Å steps in a 10
        // Å cube).
        {"separations of one half",
         cube,
         0.1,
         60,
         3,
         {0, 0, 0, 0.5, 0, 0, -0.5, 0, 0, 0, 0.5, 0.5, 0.25, -0.5, 0.5, 0.01, 0.02, 0.03},
         {}},
        {"atoms on bin edges", cube, 0.1, 50, 3, {}, {}},
        // Cells many times the cut-off across: neighbour cells do not wrap
        // onto each other, and the corners of the search cube are left out.
        {"many cells", big, 0.1, 60, 3, RandomPoints(rng, 2000, -0.5, 0.5), {}},
        {"many cells, unfolded", big, 0.1, 60, 3, RandomPoints(rng, 1500, -2.0, 2.0), {}},
        {"many cells, triclinic, two sets", bigSkew, 0.1, 50, 3, RandomPoints(rng, 800, -0.5, 0.5),
         RandomPoints(rng, 700, -0.5, 0.5)},
        {"many cells, non-periodic", big, 0.1, 40, 0, RandomPoints(rng, 1500, -1.0, 1.0), {}},
        {"one atom", cube, 0.1, 50, 3, {0.1, 0.2, 0.3}, {}},
        {"no atoms", cube, 0.1, 50, 3, {}, {}},
    };
    for (int i = 0; i < 40; ++i) {
        cases[9].a.push_back(0.01 * i);
        cases[9].a.push_back(0.0);
        cases[9].a.push_back(0.0);
    }
    return cases;
}

} // namespace

TEST(PairCorrelationTest, CellListKernelEqualsTheDirectLoop)
{
    for (const auto& c : Cases())
        for (int threads : {1, 4}) {
            const int na = static_cast<int>(c.a.size() / 3), nb = static_cast<int>(c.b.size() / 3);
            std::vector<std::int64_t> direct(static_cast<std::size_t>(c.bins), 0), cells(direct);
            PairCountsDirect(c.dr, c.bins, na, nb, c.a.data(), nb ? c.b.data() : nullptr, c.h.data(), c.periodic,
                             direct.data());
            PairCountsCellList(c.dr, c.bins, na, nb, c.a.data(), nb ? c.b.data() : nullptr, c.h.data(), c.periodic,
                               cells.data(), threads);
            EXPECT_EQ(cells, direct) << c.name << ", " << threads << " threads";
            std::int64_t counted = 0;
            for (auto v : direct)
                counted += v;
            if (na > 30) {
                EXPECT_GT(counted, 0) << c.name << ": the case should count pairs";
            }
        }
}

TEST(PairCorrelationTest, FoldingAndNormalisationOfOnePair)
{
    const std::array<double, 9> cube {10, 0, 0, 0, 10, 0, 0, 0, 10};
    // Fractional separations 0.75 → −0.25, −0.5 → 0.5, 1.25 → 0.25:
    // distances 2.5, 5 and 2.5 Å.
    struct Case {
        double dx;
        int bin;
    } cases[] = {{0.75, 2}, {-0.5, 5}, {1.25, 2}, {0.35, 3}};
    for (const auto& c : cases) {
        const double a[6] = {c.dx, 0, 0, 0, 0, 0};
        std::vector<double> g(8), n1(8), n2(8);
        std::int64_t pairs = -1;
        ASSERT_EQ(
            PairHistogram(1.0, 8, 1000.0, 2, 0, a, nullptr, cube.data(), 3, g.data(), n1.data(), n2.data(), pairs), 0);
        EXPECT_EQ(pairs, 1);
        for (int k = 0; k < 8; ++k) {
            const double r = k + 1.0;
            EXPECT_DOUBLE_EQ(g[std::size_t(k)], k == c.bin ? 1000.0 / (4 * M_PI * r * r) : 0.0) << c.dx << " bin " << k;
            EXPECT_DOUBLE_EQ(n1[std::size_t(k)], k >= c.bin ? 1.0 : 0.0);
        }
    }
    // A set of one atom has no pairs; an empty second set none either.
    const double one[3] = {0, 0, 0};
    std::vector<double> g(4, 9), n1(4, 9), n2(4, 9);
    std::int64_t pairs = -1;
    PairHistogram(1.0, 4, 1000.0, 1, 0, one, nullptr, cube.data(), 3, g.data(), n1.data(), n2.data(), pairs);
    EXPECT_EQ(pairs, 0);
    EXPECT_EQ(g, std::vector<double>(4, 0.0));
    EXPECT_EQ(n1, std::vector<double>(4, 0.0));
    PairHistogram(1.0, 4, 1000.0, 1, 0, one, one, cube.data(), 3, g.data(), n1.data(), n2.data(), pairs);
    EXPECT_EQ(pairs, 0);
    EXPECT_EQ(n2, std::vector<double>(4, 0.0));
}

TEST(PairCorrelationTest, PairCountsOfLargeTypesNeedSixtyFourBits)
{
    // 50,000 atoms of one type: 1,249,975,000 pairs, beyond a 32-bit int.
    std::mt19937 rng(5);
    const auto a = RandomPoints(rng, 50000, -0.5, 0.5);
    const std::array<double, 9> box {1000, 0, 0, 0, 1000, 0, 0, 0, 1000};
    std::vector<double> g(10), n1(10), n2(10);
    std::int64_t pairs = 0;
    ASSERT_EQ(
        PairHistogram(0.1, 10, 1e9, 50000, 0, a.data(), nullptr, box.data(), 3, g.data(), n1.data(), n2.data(), pairs),
        0);
    EXPECT_EQ(pairs, std::int64_t(50000) * 49999 / 2);
    for (double v : g)
        EXPECT_GE(v, 0.0);
}

namespace {

std::vector<std::string> RunPair(const fixtures::TempDir& dir, const std::string& conditionText,
                                 std::vector<std::string>* rin = nullptr, std::pair<int, int>* countAndTotal = nullptr)
{
    const std::string condition = dir / "p.ipar";
    fixtures::WriteBytes(condition,
                         conditionText + (dir / "p.sim") + "\n" + (dir / "p.par") + "\n" + (dir / "p.rin") + "\n");
    AnalysisRun run(FindAnalysisType(condition), condition);
    EXPECT_TRUE(run.Prepare()) << run.Message();
    EXPECT_EQ(run.Execute(), 0);
    EXPECT_TRUE(run.WriteResults()) << run.Message();
    if (countAndTotal)
        *countAndTotal = {run.RunProgress().Count(), run.RunProgress().Total()};
    if (rin)
        *rin = fixtures::Lines(fixtures::ReadText(dir / "p.rin"));
    return fixtures::Lines(fixtures::ReadText(dir / "p.par"));
}

} // namespace

TEST(PairCorrelationTest, TwoArgonAtomsInACube)
{
    fixtures::TempDir dir;
    fixtures::WriteSim(dir / "p.sim", {fixtures::Kind("Argon", 2, {"Ar"}, {39.948f})},
                       {fixtures::MakeFrame(fixtures::Cube(16), {0.0f, 3.5f / 16}, {0, 0}, {0, 0})});
    std::vector<std::string> rin;
    const auto par = RunPair(dir, "1\n1\n1\n10.0\n1.0\n3\n", &rin);
    ASSERT_EQ(par.size(), 8u + 2 * 11);
    EXPECT_EQ(par[3], "10.000000");
    EXPECT_EQ(par[6], "2");
    EXPECT_EQ(par[7], "10");
    EXPECT_EQ(par[8], "Ar - Ar");
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(par[std::size_t(9 + row)], row == 3 ? "3.000000     20.3718" : std::to_string(row) + ".000000     0");
    EXPECT_EQ(par[19], "total");
    EXPECT_EQ(par[23], "3.000000     20.3718");
    ASSERT_EQ(rin.size(), 30u);
    EXPECT_EQ(rin[6], "2");
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(rin[std::size_t(9 + row)], std::to_string(row) + (row < 3 ? ".000000     0" : ".000000     1"));
}

TEST(PairCorrelationTest, SkewedCellUsesTheCellVectorsAsColumns)
{
    fixtures::TempDir dir;
    const std::array<float, 9> cell {10, 0, 0, 5, 10, 0, 0, 0, 10};
    fixtures::WriteSim(dir / "p.sim", {fixtures::Kind("Argon", 2, {"Ar"}, {39.948f})},
                       {fixtures::MakeFrame(cell, {0.0f, 0.25f}, {0, 0}, {0, 0})});
    const auto par = RunPair(dir, "1\n1\n1\n4.0\n0.1\n3\n");
    int nonZero = 0;
    for (std::size_t i = 9; i < 9 + 40; ++i)
        if (par[i].substr(par[i].size() - 2) != " 0") {
            ++nonZero;
            EXPECT_EQ(par[i].substr(0, 8), "2.500000") << par[i];
        }
    EXPECT_EQ(nonZero, 1);
}

TEST(PairCorrelationTest, FramesFollowTheIntervalUpToTheLastFrame)
{
    fixtures::TempDir dir;
    // Ten frames; the pair distance of frame f is f + 0.5 Å, so each used
    // frame marks its own bin.
    std::vector<fixtures::Frame> frames;
    for (int f = 1; f <= 10; ++f)
        frames.push_back(fixtures::MakeFrame(fixtures::Cube(40), {0.0f, (f + 0.5f) / 40.0f}, {0, 0}, {0, 0}));
    fixtures::WriteSim(dir / "p.sim", {fixtures::Kind("Argon", 2, {"Ar"}, {39.948f})}, frames);
    struct Case {
        const char* range;
        std::vector<int> bins;
    } cases[] = {{"1\n9\n3\n", {1, 4, 7}}, {"1\n10\n3\n", {1, 4, 7, 10}}, {"2\n10\n0\n", {2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    for (const auto& c : cases) {
        std::pair<int, int> countAndTotal;
        const auto par = RunPair(dir, std::string(c.range) + "12.0\n1.0\n3\n", nullptr, &countAndTotal);
        EXPECT_EQ(countAndTotal.first, countAndTotal.second) << c.range;
        std::vector<int> marked;
        for (int k = 0; k < 12; ++k)
            if (par[std::size_t(9 + k)].substr(par[std::size_t(9 + k)].size() - 2) != " 0")
                marked.push_back(k);
        EXPECT_EQ(marked, c.bins) << c.range;
    }
}

// Two runs of one kind side by side: stopping one leaves the other running
// and counting on its own.
TEST(PairCorrelationTest, EachRunCountsAndStopsOnItsOwn)
{
    fixtures::TempDir dir;
    std::vector<fixtures::Frame> frames;
    for (int f = 0; f < 4; ++f)
        frames.push_back(fixtures::MakeFrame(fixtures::Cube(16), {0.0f, 3.5f / 16}, {0, 0}, {0, 0}));
    fixtures::WriteSim(dir / "p.sim", {fixtures::Kind("Argon", 2, {"Ar"}, {39.948f})}, frames);
    const std::string condition = dir / "p.ipar";
    fixtures::WriteBytes(condition,
                         std::string("1\n4\n1\n10.0\n1.0\n3\n") + (dir / "p.sim") + "\n" + (dir / "p.par") + "\n" +
                             (dir / "p.rin") + "\n");
    AnalysisRun running(FindAnalysisType(condition), condition);
    AnalysisRun stopped(FindAnalysisType(condition), condition);
    ASSERT_TRUE(running.Prepare()) << running.Message();
    ASSERT_TRUE(stopped.Prepare()) << stopped.Message();

    Progress::Pause(); // the worker waits at its first step
    int result = -1;
    std::thread worker([&] { result = running.Execute(); });
    while (running.RunProgress().Total() == 0)
        std::this_thread::yield();
    stopped.RunProgress().Cancel();
    Progress::Resume();
    worker.join();

    EXPECT_EQ(result, 0);
    EXPECT_FALSE(running.RunProgress().Cancelled());
    EXPECT_EQ(running.RunProgress().Count(), 4);
    EXPECT_EQ(running.RunProgress().Total(), 4);
    EXPECT_TRUE(stopped.RunProgress().Cancelled());
    EXPECT_EQ(stopped.RunProgress().Total(), 0);
}

// Rock salt: a simple cubic lattice with alternating types. Every atom has
// its six nearest neighbours, all of the other type, at the lattice spacing,
// so the total running coordination number past that shell is 6, whatever
// the two types' curves are weighted with.
TEST(PairCorrelationTest, TotalCoordinationOfRockSaltCountsNeighboursOfEveryType)
{
    fixtures::TempDir dir;
    std::vector<float> x, y, z;
    for (int type = 0; type < 2; ++type)
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k)
                    if ((i + j + k) % 2 == type) {
                        x.push_back(i / 4.0f);
                        y.push_back(j / 4.0f);
                        z.push_back(k / 4.0f);
                    }
    fixtures::WriteSim(dir / "p.sim",
                       {fixtures::Kind("Sodium", 32, {"Na"}, {22.99f}), fixtures::Kind("Chloride", 32, {"Cl"}, {35.45f})},
                       {fixtures::MakeFrame(fixtures::Cube(10), x, y, z)});
    // Δr 0.2 Å up to 3 Å: the shell at 2.5 Å falls in row 12; the next, at
    // 3.54 Å, lies beyond Rmax.
    std::vector<std::string> rin;
    RunPair(dir, "1\n1\n1\n3.0\n0.2\n3\n", &rin);
    // Header, then the curves Na-Na, Na-Cl, Cl-Na, Cl-Cl and the total, each
    // a title and 15 rows.
    ASSERT_EQ(rin.size(), 8u + 5 * 16);
    const std::size_t naCl = 8 + 16 + 1, clNa = 8 + 2 * 16 + 1, total = 8 + 4 * 16 + 1;
    EXPECT_EQ(rin[naCl - 1], "Na - Cl");
    EXPECT_EQ(rin[total - 1], "total");
    for (std::size_t row : {11u, 12u, 14u}) {
        const std::string six = row < 12 ? "     0" : "     6";
        EXPECT_EQ(rin[naCl + row].substr(rin[naCl + row].size() - 6), six) << rin[naCl + row];
        EXPECT_EQ(rin[clNa + row].substr(rin[clNa + row].size() - 6), six) << rin[clNa + row];
        EXPECT_EQ(rin[total + row].substr(rin[total + row].size() - 6), six) << rin[total + row];
    }
}
