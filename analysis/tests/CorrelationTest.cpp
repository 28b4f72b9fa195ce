// Velocity and rotation autocorrelation, viscosity and elastic constants:
// whole runs from condition file to result file on hand-computed fixtures.
#include "AnalysisFixtures.h"
#include "RunFixture.h"
#include "analysis/AnalysisRun.h"
#include "analysis/Correlations.h"
#include "analysis/ResultRead.h"
#include "VeltBS/GreenKubo.h"
#include "platform/NumericLocale.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <regex>

using namespace velt::analysis;
using namespace velt::db;

namespace {

struct StepData {
    fixtures::Frame frame;
    std::array<float, 21> monitor {};
};

void WriteSteps(const std::string& path, const std::vector<TrajectoryKind>& kinds, const std::vector<StepData>& steps,
                float timeStep, int interval, const std::array<float, 9>& initCell)
{
    TrajectoryHeader h;
    h.title = "fixture";
    h.kinds = kinds;
    h.timeStep = timeStep;
    h.interval = interval;
    h.totalSteps = static_cast<int>(steps.size()) * interval;
    h.firstStep = interval;
    h.lastStep = h.totalSteps;
    h.initX = steps.at(0).frame.x;
    h.initY = steps.at(0).frame.y;
    h.initZ = steps.at(0).frame.z;
    h.initCell = initCell;
    TrajectoryWriter w(path);
    w.WriteHeader(h);
    for (const auto& s : steps) {
        TrajectoryStep t;
        t.monitor = s.monitor;
        t.cell = s.frame.cell;
        t.x = s.frame.x.data();
        t.y = s.frame.y.data();
        t.z = s.frame.z.data();
        t.vx = s.frame.vx.data();
        t.vy = s.frame.vy.data();
        t.vz = s.frame.vz.data();
        t.energy = s.frame.energy.data();
        w.WriteStep(t);
    }
    w.Close();
}

using fixtures::RunAnalysis;

// The row of a block: x and y.
std::pair<double, double> Row(const std::string& line)
{
    return {std::stod(line.substr(0, line.find(' '))), std::stod(line.substr(line.find_last_of(' ') + 1))};
}

} // namespace

TEST(CorrelationTest, VelocityOfAMovingAtomAndItsSpectrum)
{
    fixtures::TempDir dir;
    std::vector<StepData> steps;
    for (int f = 0; f < 4; ++f) {
        StepData s;
        s.frame = fixtures::MakeFrame(fixtures::Cube(8), {0.125f * float(f)}, {0.5f}, {0.5f});
        s.frame.vx = {0.125f};
        steps.push_back(s);
    }
    WriteSteps(dir / "v.sim", {fixtures::Kind("Ar", 1, {"Ar"}, {40})}, steps, 2.0f, 1, fixtures::Cube(8));
    const std::string condition = dir / "v.ivcf";
    fixtures::WriteBytes(condition,
                         "1\n4\n1\n1\n1\n100\n10\n" + (dir / "v.sim") + "\n" + (dir / "v.vcf") + "\n" +
                             (dir / "v.vsd") + "\n1\n0\n0\n0\n");
    ASSERT_EQ(RunAnalysis(condition), 0);
    const auto vcf = fixtures::Lines(fixtures::ReadText(dir / "v.vcf"));
    ASSERT_EQ(vcf.size(), 13u);
    EXPECT_EQ(std::vector<std::string>(vcf.begin(), vcf.begin() + 9),
              (std::vector<std::string> {"1", "4", "1", "4", "2.000000", "3", "1", "4", "Ar"}));
    EXPECT_EQ(vcf[9], "0.000000     0.25");
    EXPECT_EQ(vcf[12], "0.006000     0.25");
    const auto vsd = fixtures::Lines(fixtures::ReadText(dir / "v.vsd"));
    ASSERT_EQ(vsd.size(), 19u);
    EXPECT_EQ(std::vector<std::string>(vsd.begin(), vsd.begin() + 9),
              (std::vector<std::string> {"0", "10", "10.000000", "100.000000", "10.000000", "3", "1", "10", "Ar"}));
    EXPECT_EQ(vsd[9], "0.000000     0.63662");
    EXPECT_EQ(vsd[10], "10.000000     0.636604");

    // Along z only: the x motion does not count.
    fixtures::WriteBytes(condition,
                         "1\n4\n1\n1\n1\n100\n10\n" + (dir / "v.sim") + "\n" + (dir / "v.vcf") + "\n" +
                             (dir / "v.vsd") + "\n2\n0\n0\n2\n");
    ASSERT_EQ(RunAnalysis(condition), 0);
    EXPECT_EQ(fixtures::Lines(fixtures::ReadText(dir / "v.vcf"))[9], "0.000000     0");
}

TEST(CorrelationTest, SpectrumPeaksAtTheTrueWavenumberWithAStorageInterval)
{
    // Circular motion at 500 1/cm, stored every 10 steps of 0.5 fs.
    const double nu = 500.0, dt = 0.5;
    const int interval = 10, frames = 400;
    const double omega = 2.0 * M_PI * 2.99792458e-5 * nu; // rad/fs
    fixtures::TempDir dir;
    std::vector<StepData> steps;
    for (int f = 0; f < frames; ++f) {
        const double t = f * interval * dt;
        StepData s;
        s.frame = fixtures::MakeFrame(fixtures::Cube(10), {0.5f}, {0.5f}, {0.5f});
        // Fractional displacement per MD step: v·Δt / 10 Å.
        s.frame.vx = {float(std::cos(omega * t) * dt / 10.0)};
        s.frame.vy = {float(std::sin(omega * t) * dt / 10.0)};
        steps.push_back(s);
    }
    WriteSteps(dir / "c.sim", {fixtures::Kind("Ar", 1, {"Ar"}, {40})}, steps, float(dt), interval, fixtures::Cube(10));
    const std::string condition = dir / "c.ivcf";
    fixtures::WriteBytes(condition,
                         "1\n200\n1\n1\n200\n1000\n5\n" + (dir / "c.sim") + "\n" + (dir / "c.vcf") + "\n" +
                             (dir / "c.vsd") + "\n1\n0\n0\n0\n");
    ASSERT_EQ(RunAnalysis(condition), 0);
    const auto vsd = fixtures::Lines(fixtures::ReadText(dir / "c.vsd"));
    double best = -1e300, at = -1;
    for (std::size_t i = 9; i < vsd.size(); ++i) {
        const auto [x, y] = Row(vsd[i]);
        if (y > best) {
            best = y;
            at = x;
        }
    }
    EXPECT_NEAR(at, nu, 5.0);
}

TEST(CorrelationTest, RigidRotorGivesLegendreCurvesAndASteadyNormal)
{
    // A planar triatomic molecule turning about z by 0.7 rad per frame;
    // its bond-like axis is the smallest moment, the normal the largest.
    const double w = 0.7;
    fixtures::TempDir dir;
    std::vector<StepData> steps;
    const double base[3][2] = {{2.0, 0.0}, {-2.0, 0.0}, {0.0, 0.5}};
    for (int f = 0; f < 6; ++f) {
        std::vector<float> x, y, z;
        const double c = std::cos(w * f), s = std::sin(w * f);
        for (const auto& p : base) {
            // Centred so that the centre of mass stays at 0.5 (equal masses).
            const double px = p[0], py = p[1] - 0.5 / 3.0;
            x.push_back(float(0.5 + (c * px - s * py) / 20.0));
            y.push_back(float(0.5 + (s * px + c * py) / 20.0));
            z.push_back(0.5f);
        }
        StepData sd;
        sd.frame = fixtures::MakeFrame(fixtures::Cube(20), x, y, z);
        steps.push_back(sd);
    }
    WriteSteps(dir / "r.sim", {fixtures::Kind("Rotor", 1, {"C", "C", "O"}, {12, 12, 12}, {{1, 2}, {1, 3}})}, steps,
               1.0f, 1, fixtures::Cube(20));
    const std::string condition = dir / "r.ircf";
    auto curve = [&](int order, int axis) {
        fixtures::WriteBytes(condition,
                             "1\n6\n1\n1\n1\n100\n10\n" + (dir / "r.sim") + "\n" + (dir / "r.rcf") + "\n" +
                                 (dir / "r.rsd") + "\n" + std::to_string(order) + "\n" + std::to_string(axis) + "\n");
        EXPECT_EQ(RunAnalysis(condition), 0);
        const auto lines = fixtures::Lines(fixtures::ReadText(dir / "r.rcf"));
        EXPECT_EQ(lines[8], "Rotor");
        std::vector<double> y;
        for (std::size_t i = 9; i < lines.size(); ++i)
            y.push_back(Row(lines[i]).second);
        return y;
    };
    const auto p2 = curve(1, 2), p1 = curve(0, 2), normal = curve(0, 0);
    ASSERT_EQ(p2.size(), 6u);
    for (int t = 0; t < 6; ++t) {
        const double c = std::cos(w * t);
        EXPECT_NEAR(p2[std::size_t(t)], (3 * c * c - 1) / 2, 1e-5) << t;
        EXPECT_NEAR(p1[std::size_t(t)], c, 1e-5) << t;
        EXPECT_NEAR(normal[std::size_t(t)], 1.0, 1e-5) << t;
    }
}

namespace {

// Two atom types and a bent triatomic kind moving and turning at random
// over 40 frames of a cube.
void WriteRandomTrajectory(const std::string& path)
{
    std::mt19937 rng(28);
    std::uniform_real_distribution<float> pos(0.1f, 0.9f), vel(-0.01f, 0.01f), wobble(-0.004f, 0.004f);
    const int atoms = 5 + 4 * 3;
    std::vector<StepData> steps;
    std::vector<float> x(atoms), y(atoms), z(atoms);
    for (int i = 0; i < atoms; ++i)
        x[std::size_t(i)] = pos(rng), y[std::size_t(i)] = pos(rng), z[std::size_t(i)] = pos(rng);
    for (int f = 0; f < 40; ++f) {
        StepData s;
        for (int i = 0; i < atoms; ++i) {
            x[std::size_t(i)] += wobble(rng);
            y[std::size_t(i)] += wobble(rng);
            z[std::size_t(i)] += wobble(rng);
        }
        s.frame = fixtures::MakeFrame(fixtures::Cube(12), x, y, z);
        for (int i = 0; i < atoms; ++i)
            s.frame.vx[std::size_t(i)] = vel(rng), s.frame.vy[std::size_t(i)] = vel(rng),
            s.frame.vz[std::size_t(i)] = vel(rng);
        steps.push_back(s);
    }
    WriteSteps(path,
               {fixtures::Kind("Ar", 3, {"Ar"}, {40}), fixtures::Kind("Ne", 2, {"Ne"}, {20}),
                fixtures::Kind("Bent", 4, {"O", "H", "H"}, {16, 1, 1}, {{1, 2}, {1, 3}})},
               steps, 2.0f, 5, fixtures::Cube(12));
}

// The curves of one result file after a run by the given method.
std::vector<Curve> RunCurves(const std::string& condition, int method)
{
    AnalysisRun run(FindAnalysisType(condition), condition);
    EXPECT_TRUE(run.Prepare()) << run.Message();
    const auto& files = run.Results();
    const bool velocity = condition.ends_with(".ivcf");
    const int rc = velocity
        ? CalcVacf(run.Reader(), run.Condition(), run.RunProgress(), files[0].get(), files[1].get(), method)
        : CalcRacf(run.Reader(), run.Condition(), run.RunProgress(), files[0].get(), files[1].get(), method);
    EXPECT_EQ(rc, 0);
    std::vector<Curve> out;
    if (velocity) {
        const auto* w = files[0]->As<VcfWriter>();
        out.insert(out.end(), w->types.begin(), w->types.end());
        out.insert(out.end(), w->kinds.begin(), w->kinds.end());
        const auto* sd = files[1]->As<VsdWriter>();
        out.insert(out.end(), sd->types.begin(), sd->types.end());
        out.insert(out.end(), sd->kinds.begin(), sd->kinds.end());
    } else {
        const auto* w = files[0]->As<RcfWriter>();
        out.insert(out.end(), w->kinds.begin(), w->kinds.end());
        const auto* sd = files[1]->As<RsdWriter>();
        out.insert(out.end(), sd->kinds.begin(), sd->kinds.end());
    }
    return out;
}

} // namespace

TEST(CorrelationTest, FftAndDirectSumsAgreeForBothAutocorrelations)
{
    fixtures::TempDir dir;
    WriteRandomTrajectory(dir / "r.sim");
    // First frame 2, W 9, s 2, X 3, n₀ 4: 18 sampled frames, the last one 36.
    const std::string head = "2\n9\n2\n3\n4\n300\n20\n" + (dir / "r.sim") + "\n";
    struct Case {
        const char* name;
        std::string tail; // lines 9 on
    };
    const std::vector<Case> cases = {
        {"v.ivcf", (dir / "v.vcf") + "\n" + (dir / "v.vsd") + "\n1\n0\n0\n0\n"},
        {"v.ivcf", (dir / "v.vcf") + "\n" + (dir / "v.vsd") + "\n2\n1\n-2\n0.5\n"},
        {"r.ircf", (dir / "r.rcf") + "\n" + (dir / "r.rsd") + "\n0\n0\n"},
        {"r.ircf", (dir / "r.rcf") + "\n" + (dir / "r.rsd") + "\n0\n2\n"},
        {"r.ircf", (dir / "r.rcf") + "\n" + (dir / "r.rsd") + "\n1\n1\n"},
        {"r.ircf", (dir / "r.rcf") + "\n" + (dir / "r.rsd") + "\n1\n2\n"},
    };
    for (const auto& c : cases) {
        const std::string condition = dir / c.name;
        fixtures::WriteBytes(condition, head + c.tail);
        const auto direct = RunCurves(condition, CORRELATION_DIRECT);
        const auto fft = RunCurves(condition, CORRELATION_FFT);
        ASSERT_EQ(direct.size(), fft.size()) << c.tail;
        ASSERT_FALSE(direct.empty());
        for (std::size_t g = 0; g < direct.size(); ++g) {
            ASSERT_EQ(direct[g].size(), fft[g].size());
            double scale = 0.0;
            for (double v : direct[g])
                scale = std::max(scale, std::fabs(v));
            EXPECT_GT(scale, 0.0) << c.tail << " curve " << g;
            for (std::size_t i = 0; i < direct[g].size(); ++i)
                EXPECT_NEAR(fft[g][i], direct[g][i], 1e-12 * scale) << c.tail << " curve " << g << " at " << i;
        }
    }
}

TEST(CorrelationTest, RotationWithoutMoleculesWritesNoMoleculeBlocks)
{
    fixtures::TempDir dir;
    std::vector<StepData> steps(3);
    for (auto& s : steps)
        s.frame = fixtures::MakeFrame(fixtures::Cube(10), {0.5f}, {0.5f}, {0.5f});
    WriteSteps(dir / "a.sim", {fixtures::Kind("Ar", 1, {"Ar"}, {40})}, steps, 1.0f, 1, fixtures::Cube(10));
    const std::string condition = dir / "a.ircf";
    fixtures::WriteBytes(condition,
                         "1\n3\n1\n1\n1\n20\n10\n" + (dir / "a.sim") + "\n" + (dir / "a.rcf") + "\n" + (dir / "a.rsd") +
                             "\n1\n0\n");
    ASSERT_EQ(RunAnalysis(condition), 0);
    EXPECT_EQ(fixtures::ReadText(dir / "a.rcf"),
              "1\n3\n1\n3\n1.000000\n3\n1\n3\nNo Molecule\n0.000000     "
              "0.000000\n0.001000     0.000000\n"
              "0.002000     0.000000\n");
    EXPECT_EQ(fixtures::ReadText(dir / "a.rsd"),
              "0\n2\n10.000000\n20.000000\n10.000000\n3\n1\n2\nNo "
              "Molecule\n0.000000     0\n10.000000     0\n");
}

// The viscosity is the Green-Kubo integral of the stress correlation over
// every frame read as time origin, to its plateau: the same kernel as the
// main program's physical properties. The stresses are known series, each
// component a fast and a slow first-order autoregressive part, whose
// integral is Δ·Σ σ²(1/(1 − φ) − 1/2); the stretched exponential beside it
// follows the fast drop and misses the slow tail.
TEST(CorrelationTest, ViscosityIsTheGreenKuboIntegralToItsPlateau)
{
    fixtures::TempDir dir;
    const double fastSpread = 0.1, fastMemory = 0.6, slowSpread = 0.05, slowMemory = 0.9;
    const int frames = 40000;
    std::mt19937 random(11);
    std::normal_distribution<double> gauss;
    std::array<std::vector<double>, 3> stress;
    for (auto& s : stress) {
        double fast = fastSpread * gauss(random), slow = slowSpread * gauss(random);
        for (int i = 0; i < frames; ++i) {
            s.push_back(double(float(fast + slow)));
            fast = fastMemory * fast + fastSpread * std::sqrt(1 - fastMemory * fastMemory) * gauss(random);
            slow = slowMemory * slow + slowSpread * std::sqrt(1 - slowMemory * slowMemory) * gauss(random);
        }
    }
    std::vector<StepData> steps;
    const fixtures::Frame frame = fixtures::MakeFrame(fixtures::Cube(10), {0.5f}, {0.5f}, {0.5f});
    for (int p = 0; p < frames; ++p) {
        StepData s;
        s.frame = frame;
        s.monitor[0] = 300.0f;
        s.monitor[2] = 1000.0f;
        for (std::size_t i = 0; i < 3; ++i)
            s.monitor[18 + i] = float(stress[i][std::size_t(p)]);
        steps.push_back(s);
    }
    // Stored every 2 steps of 2 fs: 4 fs apart.
    WriteSteps(dir / "s.sim", {fixtures::Kind("Ar", 1, {"Ar"}, {40})}, steps, 2.0f, 2, fixtures::Cube(10));
    const std::string condition = dir / "s.ivsc";
    // 1000 lags from the first frame, every frame an origin.
    fixtures::WriteBytes(condition, "1\n1000\n1\n1\n39001\n0.25\n" + (dir / "s.sim") + "\n" + (dir / "s.vsc") + "\n");
    ASSERT_EQ(RunAnalysis(condition), 0);
    const auto lines = fixtures::Lines(fixtures::ReadText(dir / "s.vsc"));
    ASSERT_GT(lines.size(), 10u);
    double viscosity = 0.0, error = 0.0, beta = 0.0, tau = 0.0, from = 0.0, to = 0.0, first = 0.0, second = 0.0;
    ASSERT_EQ(std::sscanf(lines[8].c_str(),
                          "viscosity = %lf +/- %lf cP (%lf, %le), plateau %lf to %lf ps, halves %lf and %lf cP",
                          &viscosity, &error, &beta, &tau, &from, &to, &first, &second),
              8)
        << lines[8];
    auto part = [](double s, double m) { return s * s * (1.0 / (1.0 - m) - 0.5); };
    const double integral = 4.0 * (part(fastSpread, fastMemory) + part(slowSpread, slowMemory));
    const double expected = 1000.0 / 300.0 * integral / 1.3806503 * 0.1;
    EXPECT_NEAR(viscosity / expected, 1.0, 0.15) << lines[8] << "; the integral gives " << expected << " cP";
    EXPECT_LT(from, to);
    // The same number as the kernel gives the main program from these steps.
    const velt::base::ShearViscosity kernel = velt::base::GreenKuboShearViscosity(
        stress, std::vector<double>(frames, 300.0), std::vector<double>(frames, 1000.0), 4.0, 1000);
    EXPECT_NEAR(viscosity, kernel.viscosity, 1e-6);
    EXPECT_NEAR(error, kernel.error, 1e-6);
    EXPECT_GT(error, 0.0);
    EXPECT_EQ(lines[8].find("trusted"), std::string::npos) << "40000 frames give a value to trust: " << lines[8];
    // The curve is the correlation over every origin: C(0) = σ² of both parts.
    EXPECT_NEAR(Row(lines[9]).second / (fastSpread * fastSpread + slowSpread * slowSpread), 1.0, 0.05);

    // A constant stress never decays: its integral reaches no plateau.
    for (auto& s : steps)
        s.monitor[18] = s.monitor[19] = s.monitor[20] = 1.0f;
    steps.resize(200);
    WriteSteps(dir / "s.sim", {fixtures::Kind("Ar", 1, {"Ar"}, {40})}, steps, 2.0f, 2, fixtures::Cube(10));
    fixtures::WriteBytes(condition, "1\n100\n1\n1\n101\n0.25\n" + (dir / "s.sim") + "\n" + (dir / "s.vsc") + "\n");
    std::string message;
    EXPECT_EQ(RunAnalysis(condition, &message), ANALYSIS_FAILED);
    EXPECT_NE(message.find("does not settle early enough to show a plateau"), std::string::npos) << message;
}

namespace {

// Stress components of a fast and a slow first-order autoregressive part
// each (GPa), and their exact Green-Kubo viscosity at 300 K in 1000 Å³ with
// the steps `spacing` fs apart: Δ·Σ σ²(1/(1 − φ) − 1/2) · V/(k_B T).
struct ArStress {
    double fastSpread = 0.1, fastMemory = 0.6, slowSpread = 0.05, slowMemory = 0.9, spacing = 4.0;

    std::array<std::vector<double>, 3> Series(std::size_t steps, unsigned seed) const
    {
        std::mt19937 random(seed);
        std::normal_distribution<double> gauss;
        std::array<std::vector<double>, 3> stress;
        for (auto& s : stress) {
            double fast = fastSpread * gauss(random), slow = slowSpread * gauss(random);
            for (std::size_t i = 0; i < steps; ++i) {
                s.push_back(double(float(fast + slow)));
                fast = fastMemory * fast + fastSpread * std::sqrt(1 - fastMemory * fastMemory) * gauss(random);
                slow = slowMemory * slow + slowSpread * std::sqrt(1 - slowMemory * slowMemory) * gauss(random);
            }
        }
        return stress;
    }
    double Exact() const
    {
        auto part = [](double s, double m) { return s * s * (1.0 / (1.0 - m) - 0.5); };
        return spacing * (part(fastSpread, fastMemory) + part(slowSpread, slowMemory)) * 1000.0 / 300.0 / 1.3806503 *
            0.1;
    }
};

} // namespace

// The error shown beside the viscosity is the data's: over many runs of
// the stress model the exact integral lies as often within one and two
// shown errors of the value as a standard error from six estimates should.
TEST(CorrelationTest, ViscosityErrorCoversTheExactIntegralOverManySeeds)
{
    const ArStress model;
    const std::size_t steps = 4000;
    int ok = 0, covered = 0, within = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const velt::base::ShearViscosity v =
            velt::base::GreenKuboShearViscosity(model.Series(steps, seed), std::vector<double>(steps, 300.0),
                                                std::vector<double>(steps, 1000.0), model.spacing, 1000);
        if (v.verdict != velt::base::ShearViscosity::Verdict::ok)
            continue;
        ++ok;
        ASSERT_TRUE(std::isfinite(v.error)) << "seed " << seed;
        EXPECT_GT(v.error, 0.0) << "seed " << seed;
        if (std::fabs(v.viscosity - model.Exact()) <= 2.0 * v.error)
            ++covered;
        if (std::fabs(v.viscosity - model.Exact()) <= v.error)
            ++within;
    }
    ASSERT_GE(ok, 50) << "of 60 seeds";
    // A standard error holds the exact value within two of it in about 95 %
    // of the runs and within one in about 68 %; the kernel's error also
    // counts how far the integral may still move beyond the window, so it
    // errs on the large side. An error too small or far too large leaves
    // either share far from that.
    EXPECT_GE(double(covered) / ok, 0.8) << covered << " of " << ok << " runs within two errors of " << model.Exact()
                                         << " cP";
    EXPECT_GE(double(within) / ok, 0.45) << within << " of " << ok << " runs within one error";
    EXPECT_LE(double(within) / ok, 0.95) << within << " of " << ok << " runs within one error";
}

// A value whose error is more than a quarter of it is written with it and
// said, in the result's title and in the run's words, not to be trusted.
TEST(CorrelationTest, AViscosityOfLargeErrorIsSaidNotToBeTrusted)
{
    const ArStress model;
    const std::size_t steps = 800;
    unsigned seed = 1;
    velt::base::ShearViscosity v;
    std::array<std::vector<double>, 3> stress;
    for (; seed < 200; ++seed) {
        stress = model.Series(steps, seed);
        v = velt::base::GreenKuboShearViscosity(stress, std::vector<double>(steps, 300.0),
                                                std::vector<double>(steps, 1000.0), model.spacing, 200);
        if (v.verdict == velt::base::ShearViscosity::Verdict::ok && v.viscosity > 0.0 &&
            v.error > 0.25 * v.viscosity)
            break;
    }
    ASSERT_LT(seed, 200u) << "no short run of the model gives a plateau of large error";
    std::vector<StepData> frames(steps);
    for (std::size_t p = 0; p < steps; ++p) {
        frames[p].frame = fixtures::MakeFrame(fixtures::Cube(10), {0.5f}, {0.5f}, {0.5f});
        frames[p].monitor[0] = 300.0f;
        frames[p].monitor[2] = 1000.0f;
        for (std::size_t i = 0; i < 3; ++i)
            frames[p].monitor[18 + i] = float(stress[i][p]);
    }
    fixtures::TempDir dir;
    WriteSteps(dir / "s.sim", {fixtures::Kind("Ar", 1, {"Ar"}, {40})}, frames, 2.0f, 2, fixtures::Cube(10));
    const std::string condition = dir / "s.ivsc";
    fixtures::WriteBytes(condition, "1\n200\n1\n1\n601\n0.25\n" + (dir / "s.sim") + "\n" + (dir / "s.vsc") + "\n");
    AnalysisRun run(FindAnalysisType(condition), condition);
    ASSERT_TRUE(run.Prepare()) << run.Message();
    ASSERT_EQ(run.Execute(), 0) << run.ResultMessage(8);
    ASSERT_TRUE(run.WriteResults()) << run.Message();
    const std::string share = platform::FormatC("%.3g", 100.0 * v.error / v.viscosity);
    const auto lines = fixtures::Lines(fixtures::ReadText(dir / "s.vsc"));
    ASSERT_GT(lines.size(), 8u);
    EXPECT_NE(lines[8].find(", not to be trusted: its standard error is " + share + " % of it; run longer"),
              std::string::npos)
        << lines[8];
    EXPECT_EQ(lines[8].find("nan"), std::string::npos) << lines[8];
    EXPECT_NE(run.ResultWords().find("+/- "), std::string::npos) << run.ResultWords();
    EXPECT_NE(run.ResultWords().find("not to be trusted: its standard error is " + share + " % of it; run longer."),
              std::string::npos)
        << run.ResultWords();
}

TEST(CorrelationTest, ViscosityRefusesFramesWithoutStresses)
{
    // The oldest layout: 6 step values per frame, no stresses.
    fixtures::Records r;
    r.Begin().Text("old", 20).End();
    r.Begin().Text("", 46).End();
    r.Begin().Text("", 80).End();
    r.Record({3, 1, 3, 1});
    r.Begin().Float(1.0f).Int(0).Int(0).Int(0).Int(0).Float(0.0f).End();
    r.Record({1, 1});
    r.Begin().Text("Ar", 16).Int(0).Int(1).Int(1).Int(0).Int(1).End();
    r.Begin().Int(0).Text("Ar", 4).Float(40.0f).Float(0.0f).End();
    r.Begin().Float(0.5f).Float(0.5f).Float(0.5f).End();
    auto cell = [&] {
        r.Begin();
        for (float v : {10.f, 0.f, 0.f, 0.f, 10.f, 0.f, 0.f, 0.f, 10.f})
            r.Float(v);
        r.End();
    };
    cell();
    for (int f = 0; f < 3; ++f) {
        r.Begin().Float(300).Float(0).Float(1000).Float(0).Float(0).Float(0).End();
        cell();
        r.Begin().Float(0.5f).Float(0.5f).Float(0.5f).End();
        r.Begin().Float(0).Float(0).Float(0).End();
        r.Begin().Float(0).End();
    }
    fixtures::TempDir dir;
    fixtures::WriteBytes(dir / "o.sim", r.bytes);
    const std::string condition = dir / "o.ivsc";
    fixtures::WriteBytes(condition, "1\n3\n1\n1\n1\n0.5\n" + (dir / "o.sim") + "\n" + (dir / "o.vsc") + "\n");
    std::string message;
    EXPECT_EQ(RunAnalysis(condition, &message), ANALYSIS_FAILED);
    EXPECT_NE(message.find("no stress values"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(dir / "o.vsc"));
}

TEST(CorrelationTest, GammaSeriesValues)
{
    // 1/β of the fitted exponents runs from 0.5 (β = 2) upwards.
    for (auto [x, expected] : {std::pair {0.5, 1.7724538509055160}, {0.625, 1.4345188480905567},
                               {1.0, 1.0}, {1.5, 0.88622692545275801}, {4.0, 6.0}, {12.5, 136843365.46556583}})
        EXPECT_NEAR(double(gammaStirling(x)) / expected, 1.0, 1e-11) << "x = " << x;
    double out;
    StressProduct(1, 2, 3, 4, 5, 6, out);
    EXPECT_EQ(out, 32.0 / 3.0);
}

namespace {

// One argon atom at 300 K in a 10 Å cell strained at each of `frames` stored
// steps by cell(rng, strain), a normal strain of 0.01.
using Strained = std::function<std::array<float, 9>(std::mt19937&, std::normal_distribution<double>&)>;
void WriteStrainedCells(const std::string& path, int frames, unsigned seed, const Strained& cell)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> strain(0.0, 0.01);
    std::vector<StepData> steps;
    for (int f = 0; f < frames; ++f) {
        StepData s;
        s.frame = fixtures::MakeFrame(cell(rng, strain), {0.5f}, {0.5f}, {0.5f});
        s.monitor[0] = 300.0f;
        steps.push_back(s);
    }
    WriteSteps(path, {fixtures::Kind("Ar", 1, {"Ar"}, {40})}, steps, 1.0f, 1, fixtures::Cube(10));
}

} // namespace

TEST(CorrelationTest, ElasticConstantsOfIsotropicSymmetryAndRowCount)
{
    fixtures::TempDir dir;
    WriteStrainedCells(dir / "e.sim", 100, 11, [](std::mt19937& rng, std::normal_distribution<double>& strain) {
        // H = (I + e) H₀ with a random symmetric e.
        double e[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j)
                e[i][j] = e[j][i] = strain(rng);
        std::array<float, 9> cell {};
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                cell[std::size_t(3 * col + row)] = float(10.0 * ((row == col ? 1.0 : 0.0) + e[row][col]));
        return cell;
    });
    const std::string condition = dir / "e.isff";
    for (int code : {9, 4}) {
        fixtures::WriteBytes(condition,
                             "1\n100\n10\n5\n" + std::to_string(code) + "\n" + (dir / "e.sim") + "\n" +
                                 (dir / "e.sff") + "\n");
        ASSERT_EQ(RunAnalysis(condition), 0);
        const auto lines = fixtures::Lines(fixtures::ReadText(dir / "e.sff"));
        ASSERT_EQ(lines.size(), 8u + 21u * 20u);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
                  (std::vector<std::string> {"1", "100", "5", "90.000000", "5.000000", "3", "21", "19"}));
        // Blocks in upper-triangle order: C11 at 0, C12 1, C13 2, C22 6,
        // C23 7, C33 11, C44 15, C55 18, C66 20.
        auto value = [&](int block, int row) { return Row(lines[std::size_t(8 + block * 20 + 1 + row)]).second; };
        for (int row = 0; row < 19; ++row) {
            const double c11 = value(0, row), c12 = value(1, row);
            if (code == 4) {
                EXPECT_EQ(c11, 0.0);
                EXPECT_EQ(value(15, row), 0.0);
                continue;
            }
            EXPECT_GT(c11, 0.0);
            EXPECT_DOUBLE_EQ(value(6, row), c11);
            EXPECT_DOUBLE_EQ(value(11, row), c11);
            EXPECT_DOUBLE_EQ(value(2, row), c12);
            EXPECT_DOUBLE_EQ(value(7, row), c12);
            EXPECT_NEAR(value(15, row), (c11 - c12) / 2, 1e-5 * std::fabs(c11));
            EXPECT_EQ(value(3, row), 0.0);
        }
    }
}

// The result file's titles, read back as the viewer reads them: each
// constant over every frame with its error, in words when it is not to be
// trusted, and "not available" with why below the frames its error needs.
TEST(CorrelationTest, ElasticConstantTitlesCarryTheirErrors)
{
    fixtures::TempDir dir;
    WriteStrainedCells(dir / "still.sim", 400, 5, [](std::mt19937&, std::normal_distribution<double>&) {
        return std::array<float, 9> {10, 0, 0, 0, 10, 0, 0, 0, 10};
    });
    WriteStrainedCells(dir / "e.sim", 400, 5, [](std::mt19937& rng, std::normal_distribution<double>& strain) {
        // Cubic: the normal strains vary alone, the shear strains four times less.
        std::array<float, 9> cell {};
        for (int i = 0; i < 3; ++i)
            cell[std::size_t(4 * i)] = float(10.0 * (1.0 + strain(rng)));
        cell[3] = float(10.0 * 0.25 * strain(rng));
        cell[7] = float(10.0 * 0.25 * strain(rng));
        cell[2] = float(10.0 * 0.25 * strain(rng));
        return cell;
    });
    struct Case {
        int lastFrame, code;
        std::string c11, c12, c44;
        const char* trajectory = "e.sim";
    };
    const Case cases[] = {
        {400, 8, "^C11 = [0-9.]+ \\+/- [0-9.]+ GPa \\(halves [0-9.]+ and [0-9.]+\\)$",
         "^C12 = -?[0-9.e-]+ \\+/- [0-9.e-]+ GPa \\(halves -?[0-9.e-]+ and -?[0-9.e-]+\\), not to be trusted: its "
         "standard error is [0-9.]+ % of it; run longer$",
         "^C44 = [0-9.]+ \\+/- [0-9.]+ GPa \\(halves [0-9.]+ and [0-9.]+\\)$"},
        {60, 8, "^C11 not available: only 60 frames are read; its error needs at least 100\\. Read more frames\\.$",
         "^C12 not available: only 60", "^C44 not available: only 60"},
        {400, 4, "^C11 not available: the evaluation selector 4 names no symmetry\\.$", "^C12 not available",
         "^C44 not available"},
        {400, 8, "^C11 not available: the cell does not change over the frames read\\.", "^C12 not available",
         "^C44 not available", "still.sim"},
    };
    const std::string condition = dir / "e.isff";
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.lastFrame * 10 + k.code) + k.trajectory);
        fixtures::WriteBytes(condition, "1\n" + std::to_string(k.lastFrame) + "\n1\n1\n" + std::to_string(k.code) +
                                            "\n" + (dir / k.trajectory) + "\n" + (dir / "e.sff") + "\n");
        ASSERT_EQ(RunAnalysis(condition), 0);
        ResultCurves read;
        std::string error;
        ASSERT_TRUE(ReadResultFile(dir / "e.sff", false, read, error)) << error;
        ASSERT_EQ(read.first.titles.size(), 21u);
        EXPECT_TRUE(std::regex_search(read.first.titles[0], std::regex(k.c11))) << read.first.titles[0];
        EXPECT_TRUE(std::regex_search(read.first.titles[1], std::regex(k.c12))) << read.first.titles[1];
        EXPECT_TRUE(std::regex_search(read.first.titles[15], std::regex(k.c44))) << read.first.titles[15];
        if (k.lastFrame == 400 && k.code == 8 && k.trajectory == std::string("e.sim")) {
            // The title's value is that of the last row, over every frame.
            const double c11 = std::stod(read.first.titles[0].substr(6));
            EXPECT_NEAR(c11, read.first.y[0].back(), 1e-3 * c11);
        }
    }
}

// The jackknife error of each constant, over many runs of correlated
// strains whose covariance (and so whose constants) is known: nine in ten
// values lie within two errors of the truth.
TEST(CorrelationTest, ElasticConstantErrorsCoverTheTruthOverManySeeds)
{
    constexpr double v0 = 1000.0, kelvin = 300.0, rho = 0.8, kT = 0.01380662 * kelvin / v0;
    // Known constants (GPa): a triclinic set read whole (code 0) and an
    // isotropic one under its rule (code 9). The strains have the
    // covariance k_B T / V0 · C⁻¹, drawn through its Cholesky factor.
    double triclinic[6][6] = {{160, 60, 50, 4, -3, 2}, {60, 150, 55, 0, 5, -4}, {50, 55, 170, 3, 0, 6},
                              {4, 0, 3, 45, 2, -1},    {-3, 5, 0, 2, 40, 3},    {2, -4, 6, -1, 3, 50}};
    double isotropic[6][6] = {};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            isotropic[i][j] = i == j ? 110.0 : 50.0;
        isotropic[3 + i][3 + i] = 30.0;
    }
    struct Case {
        double (*truth)[6];
        int code;
    };
    for (const Case& k : {Case {triclinic, 0}, Case {isotropic, 9}}) {
        SCOPED_TRACE(k.code);
        double sigma[6][6], factor[6][6] = {};
        ASSERT_TRUE(InvertSymmetric6(k.truth, sigma));
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j <= i; ++j) {
                double v = kT * sigma[i][j];
                for (int m = 0; m < j; ++m)
                    v -= factor[i][m] * factor[j][m];
                factor[i][j] = i == j ? std::sqrt(v) : v / factor[j][j];
            }
        int within = 0, total = 0;
        for (unsigned seed = 1; seed <= 150; ++seed) {
            std::mt19937 rng(seed);
            std::normal_distribution<double> normal;
            std::vector<std::array<double, 6>> strain(4000);
            std::array<double, 6> z {};
            for (auto& e : strain) {
                // Each independent part an AR(1) series: correlated steps.
                for (double& v : z)
                    v = rho * v + std::sqrt(1 - rho * rho) * normal(rng);
                for (int i = 0; i < 6; ++i) {
                    e[std::size_t(i)] = 0.0;
                    for (int m = 0; m <= i; ++m)
                        e[std::size_t(i)] += factor[i][m] * z[std::size_t(m)];
                }
            }
            const ElasticConstants c =
                ElasticConstantsWithErrors(strain, std::vector<double>(strain.size(), kelvin), v0, k.code);
            ASSERT_EQ(c.verdict, ElasticConstants::Verdict::ok);
            for (auto [i, j] : {std::pair {0, 0}, {0, 1}, {1, 2}, {2, 2}, {3, 3}, {5, 5}, {0, 3}, {4, 5}}) {
                if (k.truth[i][j] == 0.0)
                    continue;
                ++total;
                within += std::fabs(c.value[i][j] - k.truth[i][j]) <= 2.0 * c.error[i][j];
            }
        }
        EXPECT_GE(within, 0.9 * total) << within << " of " << total;
        EXPECT_LT(within, total) << "errors too large to be told from the spread";
    }
}

// A cell whose shear swings three times wider over the later half of the
// steps, as a barostat's slow shape oscillation leaves it in a short run:
// the blocks agree with their neighbours, the halves do not, and the shear
// constant is said not to be trusted.
TEST(CorrelationTest, ElasticConstantsWhoseHalvesDisagreeAreNotTrusted)
{
    std::mt19937 rng(3);
    std::normal_distribution<double> normal(0.0, 0.004);
    std::vector<std::array<double, 6>> strain(4000);
    for (std::size_t k = 0; k < strain.size(); ++k)
        for (std::size_t i = 0; i < 6; ++i)
            strain[k][i] = normal(rng) * (i >= 3 && k >= strain.size() / 2 ? 3.0 : 1.0);
    const ElasticConstants c = ElasticConstantsWithErrors(strain, std::vector<double>(strain.size(), 300.0), 1000.0, 8);
    ASSERT_EQ(c.verdict, ElasticConstants::Verdict::ok);
    EXPECT_GT(c.halves[0][3][3], 4.0 * c.halves[1][3][3]);
    EXPECT_GE(c.error[3][3], (c.halves[0][3][3] - c.halves[1][3][3]) / 2.0);
    EXPECT_NE(ElasticTitle(c, 3, 3, 8).find("not to be trusted"), std::string::npos) << ElasticTitle(c, 3, 3, 8);
    EXPECT_EQ(ElasticTitle(c, 0, 0, 8).find("not to be trusted"), std::string::npos) << ElasticTitle(c, 0, 0, 8);
}

TEST(CorrelationTest, StrainAndPivotingInversion)
{
    Mat3 h0, h;
    h0.FromRows({{10, 2, 0}, {0, 9, 1}, {0, 0, 8}});
    double e[6];
    VoigtStrain(h0, h0, e);
    for (double v : e)
        EXPECT_NEAR(v, 0.0, 1e-15);
    Scale(h, 1.1, h0);
    VoigtStrain(h0, h, e);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(e[i], (1.21 - 1) / 2, 1e-12);
        EXPECT_NEAR(e[3 + i], 0.0, 1e-12);
    }
    // A regular matrix with a zero leading element inverts.
    double m[6][6] = {}, b[6][6];
    for (int i = 0; i < 6; ++i)
        m[i][(i + 1) % 6] = m[(i + 1) % 6][i] = 1.0 + i;
    ASSERT_TRUE(InvertSymmetric6(m, b));
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            double s = 0;
            for (int k = 0; k < 6; ++k)
                s += m[i][k] * b[k][j];
            EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12);
        }
    // Cubic uses the upper triangle only; code 4 stores nothing.
    double bb[6][6] = {}, c[6][6] = {};
    bb[0][1] = 3;
    bb[1][0] = 100;
    bb[0][2] = bb[1][2] = 3;
    ASSERT_TRUE(ApplySymmetry(8, bb, c));
    EXPECT_EQ(c[1][0], 3.0);
    ASSERT_TRUE(ApplySymmetry(9, bb, c));
    EXPECT_EQ(c[1][0], (3 + 3 + 100 + 3 + 0 + 0) / 6.0);
    EXPECT_FALSE(ApplySymmetry(4, bb, c));
}
