// Mean square displacement: the origin scheme, the FFT path against the
// direct sums, and a whole run from condition file to result file.
#include "analysis/Msd.h"
#include "AnalysisFixtures.h"
#include "analysis/AnalysisRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace velt::analysis;

// Checks the mean square displacement from its frame bookkeeping up to the written file.
// TimeOrigins decides which frames start an origin and which origin and lag pairs a frame serves;
// MsdCorrelator collects positions frame by frame by that scheme and gives one curve per group
// from Finish. The direct sums serve as the reference for the FFT path, and the runs at the end
// check both against displacements worked out by hand.
TEST(MsdTest, OriginSchemeCapturesOriginsAndLags)
{
    const TimeOrigins o {5, 2, 3};
    EXPECT_EQ(o.Total(), 9);
    std::vector<int> captured;
    for (int c = 0; c < 9; ++c)
        if (o.OriginAt(c) >= 0)
            captured.push_back(c);
    EXPECT_EQ(captured, (std::vector<int> {0, 2, 4}));
    // Every (origin, lag) pair exactly once, at count o·X + d.
    std::vector<std::vector<int>> seen(3, std::vector<int>(5, -1));
    for (int c = 0; c < 9; ++c)
        o.ForEachLag(c, [&](int origin, int lag) {
            EXPECT_EQ(seen[std::size_t(origin)][std::size_t(lag)], -1);
            seen[std::size_t(origin)][std::size_t(lag)] = c;
        });
    for (int origin = 0; origin < 3; ++origin)
        for (int lag = 0; lag < 5; ++lag)
            EXPECT_EQ(seen[std::size_t(origin)][std::size_t(lag)], origin * 2 + lag);
    EXPECT_EQ(seen[2][4], 8);
    // X above W leaves gaps between origins' lags.
    const TimeOrigins wide {2, 5, 3};
    EXPECT_EQ(wide.Total(), 12);
    int calls = 0;
    for (int c = 0; c < 12; ++c)
        wide.ForEachLag(c, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 6);
}

TEST(MsdTest, FftAndDirectAgreeOverATableOfSchemes)
{
    // The schemes include a single lag, a single origin, origins further apart than the lags
    // reach, and more origins than lags. The total is (origins − 1) · interval + lags, so {64, 1,
    // 65} takes 128 frames.
    const TimeOrigins schemes[] = {{1, 1, 1}, {5, 2, 3}, {10, 1, 1}, {4, 7, 5}, {30, 3, 20}, {64, 1, 65}, {3, 10, 2}};
    std::mt19937 rng(7);
    std::normal_distribution<double> step(0.0, 0.4);
    for (const auto& o : schemes)
        for (int mode : {1, 0}) {
            // The group sizes have to add up to items, as positions are passed as one flat array
            // of x, y, z in group order.
            const std::vector<int> sizes = {3, 1, 2};
            const int items = 6;
            const double u[3] = {0.6, 0.0, 0.8};
            MsdCorrelator direct(o, sizes, mode, u, MsdCorrelator::Direct);
            MsdCorrelator fft(o, sizes, mode, u, MsdCorrelator::Fft);
            // Random walks far from the origin, so that cancellation shows.
            std::vector<double> p(items * 3);
            for (std::size_t i = 0; i < p.size(); ++i)
                p[i] = 100.0 + 10.0 * static_cast<double>(i);
            for (std::int64_t c = 0; c < o.Total(); ++c) {
                for (double& v : p)
                    v += step(rng);
                // Both correlators get the same positions, with the frame count rising from 0, so
                // any difference comes from the method alone.
                direct.AddFrame(c, p.data());
                fft.AddFrame(c, p.data());
            }
            const auto a = direct.Finish();
            const auto b = fft.Finish();
            ASSERT_EQ(a.size(), b.size());
            for (std::size_t g = 0; g < a.size(); ++g) {
                // The FFT path's rounding error depends on the size of the whole curve, so the
                // tolerance follows its largest value. With a single lag the curve is only 0, and
                // the tiny lower bound keeps the tolerance above zero.
                const double top = *std::max_element(a[g].begin(), a[g].end());
                for (std::size_t d = 0; d < a[g].size(); ++d)
                    EXPECT_NEAR(b[g][d], a[g][d], 1e-9 * std::max(top, 1e-300))
                        << "W " << o.lags << " X " << o.interval << " n0 " << o.origins << " mode " << mode << " group "
                        << g << " lag " << d;
                EXPECT_EQ(a[g][0], 0.0);
            }
        }
}

TEST(MsdTest, DirectionalModeTakesTheComponentAlongTheUnitVector)
{
    const double origin[6] = {0, 0, 0, 1, 1, 1};
    const double current[6] = {3, 4, 2, 1, 1, 5};
    double all = 0, along = 0;
    MsdAllDirections(2, origin, current, all);
    // The first atom moves by (3, 4, 2) and the second by (0, 0, 4): 29 + 16 over two atoms is
    // 22.5. Along z only 2² and 4² remain, which gives 10.
    EXPECT_DOUBLE_EQ(all, (9 + 16 + 4 + 16) / 2.0);
    MsdAlongDirection(2, origin, current, along, 0, 0, 1);
    EXPECT_DOUBLE_EQ(along, (4 + 16) / 2.0);
    // The variable still holds 22.5 from above, so the call has to set it to 0 itself.
    MsdAllDirections(0, origin, current, all);
    EXPECT_EQ(all, 0.0) << "a type without atoms gives 0, not NaN";
}

namespace {

// One atom at x = 0, 1, 3, 6 Å over four frames in a 10 Å cube.
void WriteWalk(const fixtures::TempDir& dir)
{
    std::vector<fixtures::Frame> frames;
    // Divided by 10 because frames hold fractions of the box edge. The last position, 6 Å, is more
    // than half a box from the first.
    for (float x : {0.0f, 1.0f, 3.0f, 6.0f})
        frames.push_back(fixtures::MakeFrame(fixtures::Cube(10), {x / 10}, {0}, {0}));
    fixtures::WriteSim(dir / "walk.sim", {fixtures::Kind("Argon", 1, {"Ar"}, {39.948f})}, frames, 1.0f, 1);
}

std::string RunMsd(const std::string& condition, int method)
{
    AnalysisRun run(FindAnalysisType(condition), condition);
    EXPECT_TRUE(run.Prepare()) << run.Message();
    const auto& files = run.Results();
    // Prepare has to come first, as it sets up the reader and the result files. CalcMsd fills the
    // result, and the file can be read only after WriteResults.
    const int rc = CalcMsd(run.Reader(), run.Condition(), run.RunProgress(), files[0].get(), method);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(run.WriteResults()) << run.Message();
    return fixtures::ReadText(run.Results()[0]->Path());
}

} // namespace

TEST(MsdTest, WalkOfOneAtomGivesTheAveragedSquares)
{
    fixtures::TempDir dir;
    WriteWalk(dir);
    const std::string condition = dir / "walk.imsd";
    fixtures::WriteBytes(condition,
                         "1\n3\n1\n1\n2\n" + (dir / "walk.sim") + "\n" + (dir / "walk.msd") + "\n1\n0\n0\n0\n");
    for (int method : {MsdCorrelator::Direct, MsdCorrelator::Fft}) {
        const auto lines = fixtures::Lines(RunMsd(condition, method));
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines[0], "1");
        EXPECT_EQ(lines[1], "3");
        EXPECT_EQ(lines[5], "1.000000");
        EXPECT_EQ(lines[6], "1");
        EXPECT_EQ(lines[7], "0");
        EXPECT_EQ(lines[8], "Ar");
        EXPECT_EQ(lines[9], "0.000000     0");
        EXPECT_EQ(lines[10], "0.001000     2.5");
        // Two origins, at x = 0 and x = 1, are averaged. Lag 1 gives (1² + 2²) / 2 = 2.5 and lag 2
        // gives (3² + 5²) / 2 = 17.
        EXPECT_EQ(lines[11], "0.002000     17");
    }
}

TEST(MsdTest, MolecularKindsGetCentreOfMassCurves)
{
    fixtures::TempDir dir;
    // A diatomic molecule moving 1 Å along z per frame, an atom standing.
    std::vector<fixtures::Frame> frames;
    for (int f = 0; f < 3; ++f) {
        // A tenth of the 10 Å box is 1 Å per frame, so the squares at lags 1 and 2 are 1 and 4.
        const float z = 0.1f * static_cast<float>(f);
        frames.push_back(fixtures::MakeFrame(fixtures::Cube(10), {0.0f, 0.1f, 0.5f}, {0, 0, 0.5f}, {z, z, 0.5f}));
    }
    fixtures::WriteSim(
        dir / "m.sim",
        {fixtures::Kind("Diatomic-Longname", 1, {"N", "N"}, {14, 14}, {{1, 2}}), fixtures::Kind("Ar", 1, {"Ar"}, {40})},
        frames);
    const std::string condition = dir / "m.imsd";
    // The direction (0, 0, 2) is not of unit length. The expected values of 1 and 4 hold only if
    // its length does not enter the result.
    fixtures::WriteBytes(condition, "1\n3\n1\n1\n1\n" + (dir / "m.sim") + "\n" + (dir / "m.msd") + "\n0\n0\n0\n2\n");
    const auto lines = fixtures::Lines(RunMsd(condition, -1));
    EXPECT_EQ(lines[6], "2") << "types N (of the molecule) and Ar; names keep their blank";
    // One centre-of-mass curve for two kinds: the single-atom kind gets none. Each curve takes a
    // label and three rows, so the labels stand at 8, 12 and 16.
    EXPECT_EQ(lines[7], "1");
    EXPECT_EQ(lines[8], "N (Diatomic-Longnam)") << "the kind name as stored, 16 characters";
    EXPECT_EQ(lines[10], "0.001000     1");
    EXPECT_EQ(lines[12], "Ar");
    EXPECT_EQ(lines[16], "Center of Mass(Diatomic-Longnam)");
    EXPECT_EQ(lines[19], "0.002000     4");
}
