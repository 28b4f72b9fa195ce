// The fitting tool's trajectory reader, the property evaluation with each
// value's error and halves, and the merit with its log block.
#include "VeltForcefield/FitError.h"
#include "VeltForcefield/PropertyEvaluation.h"
#include "VeltForcefield/TrajectoryReader.h"

#include "DocFixtures.h"
#include "FitTrajectoryFixture.h"
#include "VeltBS/ByteCodec.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <tuple>

using namespace velt::ff;
using ff_test::FitFrame;
using ff_test::FitKind;
using ff_test::FitTrajectory;

namespace {

constexpr double kGramsPerAmu = 1.6605778811026236e-24;
// ⟨δV²⟩/(⟨T⟩⟨V⟩) in Å³/K to GPa⁻¹ with k_B = 1.3806503e-23 J/K.
constexpr double kKappaUnit = 1e-21 / 1.3806503e-23;

// Gaussian numbers by Box-Muller from a 64-bit Mersenne twister.
class Gauss {
public:
    explicit Gauss(std::uint64_t seed) : m_bits(seed) { }
    double operator()()
    {
        const double u = (static_cast<double>(m_bits() >> 11) + 0.5) / 9007199254740992.0;
        const double v = (static_cast<double>(m_bits() >> 11) + 0.5) / 9007199254740992.0;
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
    }

private:
    std::mt19937_64 m_bits;
};

// 100 waters (masses 16, 1, 1) over `frames` stored steps 100 steps apart,
// the volume taking 1000 and 990 Å³ by turns: settled, with ⟨δV²⟩ = 25 Å⁶.
FitTrajectory SteadyWater(int frames)
{
    FitTrajectory t;
    t.kinds = {FitKind("WAT", 100, {16.0f, 1.0f, 1.0f})};
    t.totalSteps = 100 * frames;
    t.ensemble = 4;
    for (int f = 0; f < frames; ++f) {
        FitFrame frame;
        frame.volume = f % 2 ? 990.0f : 1000.0f;
        t.frames.push_back(frame);
    }
    return t;
}

// Molecules of one atom in a cell of 100 Å: the first kind's walk at random,
// their displacement growing by `msdPerStep` Å² per stored step; the second
// kind's vibrate about fixed places. Stored every `interval` steps of 1 fs.
FitTrajectory Walkers(int frames, int walkers, int still, double msdPerStep, std::uint64_t seed,
                      int interval = 100)
{
    FitTrajectory t;
    t.kinds = {FitKind("Ar", walkers, {39.948f}), FitKind("Ne", still, {20.18f})};
    t.interval = interval;
    t.totalSteps = interval * frames;
    t.cell = {100, 0, 0, 0, 100, 0, 0, 0, 100};
    const auto atoms = static_cast<std::size_t>(walkers + still);
    Gauss gauss(seed);
    std::vector<double> position(3 * atoms, 0.0);
    for (std::size_t i = 0; i < position.size(); ++i)
        position[i] = 50.0 + 10.0 * gauss();
    const double step = std::sqrt(msdPerStep / 3.0);
    for (int f = 0; f < frames; ++f) {
        FitFrame frame;
        for (std::size_t i = 0; i < atoms; ++i) {
            const bool walks = i < static_cast<std::size_t>(walkers);
            for (std::size_t d = 0; d < 3; ++d) {
                double& p = position[3 * i + d];
                if (walks && f > 0)
                    p += step * gauss();
                const double shown = walks ? p : p + 0.1 * gauss();
                (d == 0 ? frame.x : d == 1 ? frame.y : frame.z).push_back(static_cast<float>(shown / 100.0));
            }
        }
        t.frames.push_back(frame);
    }
    t.x0 = t.frames[0].x;
    t.y0 = t.frames[0].y;
    t.z0 = t.frames[0].z;
    return t;
}

// How molecules of one atom move, per stored step: each walks at random
// (`own` Å² of mean square displacement a step), all together take one
// shared walk (`shared`, the collective motion of a liquid), and each
// rattles in nested cages whose mean square displacement grows as
// `cage`·t^`power` (t in stored steps) before it levels off beyond the run.
struct Motion {
    double own = 0.6, shared = 0.0, cage = 0.0, power = 0.5;
};

// `molecules` such molecules in a cell of 100 Å over `frames` stored steps
// 100 steps of 1 fs apart: D = (own + shared) / 6 Å² per 100 fs, that is
// (own + shared) · 100/6 × 10⁻⁵ cm²/s, once the cages have filled.
FitTrajectory Movers(int frames, int molecules, const Motion& m, std::uint64_t seed)
{
    FitTrajectory t;
    t.kinds = {FitKind("Ar", molecules, {39.948f})};
    t.totalSteps = 100 * frames;
    t.cell = {100, 0, 0, 0, 100, 0, 0, 0, 100};
    Gauss gauss(seed);
    const auto n = static_cast<std::size_t>(molecules);
    std::vector<double> walk(3 * n), cages(3 * n * 12, 0.0);
    for (double& p : walk)
        p = 50.0 + 10.0 * gauss();
    double common[3] = {0.0, 0.0, 0.0};
    // Cages relaxing over 2^j stored steps, each holding cage·(2^j)^power / 2
    // of mean square offset: their sum grows about as cage·t^power.
    for (int f = 0; f < frames; ++f) {
        FitFrame frame;
        for (double& c : common)
            c += f > 0 ? std::sqrt(m.shared / 3.0) * gauss() : 0.0;
        for (std::size_t i = 0; i < 3 * n; ++i) {
            if (f > 0)
                walk[i] += std::sqrt(m.own / 3.0) * gauss();
            double offset = 0.0;
            for (std::size_t j = 0; j < 12; ++j) {
                const double time = std::pow(2.0, static_cast<double>(j)), memory = std::exp(-1.0 / time);
                const double spread = std::sqrt(m.cage * std::pow(time, m.power) / 6.0);
                double& c = cages[12 * i + j];
                c = f == 0 ? spread * gauss() : memory * c + std::sqrt(1.0 - memory * memory) * spread * gauss();
                offset += c;
            }
            const double shown = walk[i] + common[i % 3] + offset;
            (i % 3 == 0 ? frame.x : i % 3 == 1 ? frame.y : frame.z).push_back(static_cast<float>(shown / 100.0));
        }
        t.frames.push_back(frame);
    }
    t.x0 = t.frames[0].x;
    t.y0 = t.frames[0].y;
    t.z0 = t.frames[0].z;
    return t;
}

class FitEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override { doc_test::LoadZepStrings(); }
    std::string Write(const FitTrajectory& t, const char* name = "run.sim")
    {
        const std::string path = env.Path(name);
        t.Write(path);
        return path;
    }
    EvaluationInputs Inputs(const std::string& path, int firstStep = 0, int interval = 100)
    {
        EvaluationInputs in;
        in.simPath = path;
        in.firstStep = firstStep;
        in.interval = interval;
        in.timeStep = 1.0;
        return in;
    }
    static PropertyRequest Only(bool PropertySwitches::*which)
    {
        PropertyRequest r;
        r.on.*which = true;
        return r;
    }
    // The self-diffusion of every kind, with the density beside it.
    static PropertyRequest Diffusion()
    {
        PropertyRequest r;
        r.on.selfDiffusion = r.on.density = true;
        r.allKinds = true;
        return r;
    }
    static PropertyRequest All()
    {
        PropertyRequest r;
        r.on = PropertySwitches::All();
        r.allKinds = true;
        return r;
    }
    // What EvaluateMerit throws, or 0.
    static int FitCode(const MeritInputs& in, std::ostream* log = nullptr)
    {
        try {
            EvaluateMerit(in, log);
        } catch (const FitError& e) {
            return e.code;
        }
        return 0;
    }

    testing_support::TempEnvironment env;
};

TEST_F(FitEvaluationTest, ThreeFrameWaterGivesItsDensityButNoCompressibility)
{
    PropertyRequest r;
    r.on.density = r.on.compressibility = true;
    const ComputedProperties c = EvaluateProperties(Inputs(Write(ff_test::ThreeFrameWater())), r);
    EXPECT_NEAR(c.density.value, 3.0192325, 5e-7);
    // Three stored steps are too few to judge whether the volume settled.
    EXPECT_EQ(c.density.reason, Reason::tooShortToJudge);
    EXPECT_EQ(c.compressibility.reason, Reason::tooFewSteps);
    EXPECT_EQ(c.kindCount, 1);
    EXPECT_EQ(c.dielectric.value, 0.0) << "not asked for";
}

TEST_F(FitEvaluationTest, GammaFunctionHoldsDownToTheSteepestExponent)
{
    // 1/β of the fitted exponents runs from 0.5 (β = 2) upwards.
    for (auto [x, expected] : {std::pair {0.5, 1.7724538509055160}, {1.0, 1.0}, {2.0, 1.0},
                               {5.0 / 3.0, 0.90274529295093361}, {10.0, 362880.0}})
        EXPECT_NEAR(gammaStirling(x) / expected, 1.0, 1e-11) << "x = " << x;
}

TEST_F(FitEvaluationTest, DensityMeritAndItsLogBlock)
{
    MeritInputs in;
    in.run = Inputs(Write(SteadyWater(40)));
    in.targets.on.density = true;
    in.targets.densityAccuracy = 0.05;
    const double density = 100 * 18 * kGramsPerAmu / (995.0 * 1e-24);

    // 10 % above the target at 5 % adds 2.
    in.targets.density = density / 1.10;
    std::ostringstream log;
    ComputedProperties c;
    EXPECT_FLOAT_EQ(EvaluateMerit(in, &log, &c), 2.0f);
    EXPECT_EQ(log.str(), "***      CURRENT PHYSICAL PROPERTY AND MERIT FUNCTION     ***\n"
                         "Density:                      3.00406 [g/cm**3]  Merit Function:         2\n"
                         "\n");
    EXPECT_NEAR(c.density.value, density, 5e-7);

    // Within the accuracy, or equal to the target: nothing added, no merit part.
    for (double target : {density * 1.04, c.density.value}) {
        in.targets.density = target;
        std::ostringstream quiet;
        EXPECT_EQ(EvaluateMerit(in, &quiet), 0.0f) << target;
        EXPECT_EQ(quiet.str().find("Merit Function"), std::string::npos) << quiet.str();
    }

    // A value not to be trusted counts, and the log says why.
    in.run = Inputs(Write(ff_test::ThreeFrameWater(), "three.sim"));
    in.targets.density = 3.0192325;
    std::ostringstream doubtful;
    EXPECT_EQ(EvaluateMerit(in, &doubtful), 0.0f);
    EXPECT_NE(doubtful.str().find("too few to judge whether the volume has settled"), std::string::npos)
        << doubtful.str();
}

TEST_F(FitEvaluationTest, EveryLineOfTheLogBlockInItsOrder)
{
    FitTrajectory t = SteadyWater(40);
    for (FitFrame& f : t.frames)
        f.cellValues = {10, 11, 12, 90, 90, 120};
    MeritInputs in;
    in.run = Inputs(Write(t));
    PropertyTargets& g = in.targets;
    g.on.compressibility = g.on.cell = true;
    // ⟨δV²⟩ = 25 Å⁶, which forty values' variance about their own mean
    // gives with that mean's share put back (a few %).
    g.compressibility = 25.0 / (300.0 * 995.0) * kKappaUnit;
    g.compressibilityAccuracy = 0.05;
    g.cell = {10, 11, 10, 90, 90, 120}; // c 20 % off at 10 %
    g.cellLengthAccuracy = 0.1;
    g.cellAngleAccuracy = 0.1;
    std::ostringstream log;
    EXPECT_FLOAT_EQ(EvaluateMerit(in, &log), 2.0f);
    EXPECT_EQ(log.str(), "***      CURRENT PHYSICAL PROPERTY AND MERIT FUNCTION     ***\n"
                         "Isothermal Compressibility: 0.0062344 [GP**-1]\n"
                         "Cell Length(a,b,c):          (10,11,12)[A],       Merit Function:2\n"
                         "Cell Angle(alpha,beta,gamma):(90,90,120)[degree]\n"
                         "\n");
}

// A switched-on property that was never computed, or whose deviation is
// not a number, makes the point unusable instead of adding nothing.
TEST_F(FitEvaluationTest, UnusableResultsEndTheFitWith307)
{
    const std::string water = Write(SteadyWater(40));
    FitTrajectory cold = SteadyWater(40);
    for (FitFrame& f : cold.frames)
        f.temperature = 0.0f;
    const std::string zeroKelvin = Write(cold, "cold.sim");

    struct Case {
        const char* what;
        std::string path;
        bool PropertySwitches::*on;
        double target;
        int code;
    };
    const Case cases[] = {
        {"compressibility at 0 K", zeroKelvin, &PropertySwitches::compressibility, 0.1, 307},
        {"value off a target of 0", water, &PropertySwitches::density, 0.0, 307},
        {"viscosity of 40 steps without stress", water, &PropertySwitches::viscosity, 1.0, 307},
        {"self-diffusion of no such kind", water, &PropertySwitches::selfDiffusion, 1.0, 307},
        {"dielectric constant of too few charges", water, &PropertySwitches::dielectric, 1.0, 307},
        {"density within reach", water, &PropertySwitches::density, 100 * 18 * 1.6605778811026236 / 995.0, 0},
    };
    for (const Case& k : cases) {
        MeritInputs in;
        in.run = Inputs(k.path);
        in.targets.on.*k.on = true;
        in.targets.density = in.targets.compressibility = in.targets.viscosity = in.targets.selfDiffusion =
            in.targets.dielectric = k.target;
        in.targets.densityAccuracy = in.targets.compressibilityAccuracy = in.targets.dielectricAccuracy = 0.05;
        in.targets.viscosityAccuracy = in.targets.selfDiffusionAccuracy = 0.05;
        in.targets.kindName = "ARGON";
        EXPECT_EQ(FitCode(in), k.code) << k.what;
    }
}

// A trajectory that ends before the steps its header names: the fitting
// tool's run did not end and is refused; the dialog reads what it holds.
TEST_F(FitEvaluationTest, AShortTrajectoryIsRefusedByTheFitAndReadWholeByTheDialog)
{
    FitTrajectory t = ff_test::ThreeFrameWater();
    t.totalSteps = 400; // promises four frames
    const std::string path = Write(t);
    EXPECT_THROW(EvaluateProperties(Inputs(path), Only(&PropertySwitches::density)), PropertyEvaluationError);

    MeritInputs in;
    in.run = Inputs(path);
    in.targets.on.density = true;
    in.targets.density = 3.0;
    in.targets.densityAccuracy = 0.05;
    std::ostringstream log;
    EXPECT_EQ(FitCode(in, &log), 307);
    EXPECT_NE(log.str().find("holds at most 3 stored steps; its header names 4"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("Density:"), std::string::npos) << log.str();

    EvaluationInputs stopped = Inputs(path);
    stopped.readStoppedRun = true;
    const ComputedProperties c = EvaluateProperties(stopped, Only(&PropertySwitches::density));
    EXPECT_EQ(c.steps, 3);
    EXPECT_EQ(c.lastStep, 300);
    EXPECT_TRUE(c.stored.stopped);
    EXPECT_EQ(c.stored.plannedLast, 400);
    EXPECT_NE(PropertyNotes(c).find("whole stored steps up to step 300, where its header names steps up to 400"),
              std::string::npos)
        << PropertyNotes(c);

    // A first output step beyond the run, or no interval, stores nothing to evaluate.
    EXPECT_THROW(EvaluateProperties(Inputs(path, 500), Only(&PropertySwitches::density)), PropertyEvaluationError);
    EXPECT_THROW(EvaluateProperties(Inputs(path, 0, 0), Only(&PropertySwitches::density)), PropertyEvaluationError);
    EXPECT_THROW(EvaluateProperties(Inputs(env.Path("none.sim")), Only(&PropertySwitches::density)),
                 PropertyEvaluationError);
}

// A run cancelled in the middle of writing a stored step: every whole step
// before it is read, by the chosen steps too.
TEST_F(FitEvaluationTest, AStoppedRunIsReadUpToItsLastWholeStoredStep)
{
    FitTrajectory t = SteadyWater(100);
    for (std::size_t f = 0; f < t.frames.size(); ++f)
        t.frames[f].volume = 1000.0f + static_cast<float>(f);
    const std::string path = Write(t);
    const std::string bytes = testing_support::TempEnvironment::ReadFile(path);
    const std::size_t frame = (bytes.size() - testing_support::TempEnvironment::ReadFile(Write(SteadyWater(1), "one.sim")).size()) / 99;
    // Cut inside the 62nd stored step.
    const std::string cut = env.WriteFile("run.sim", bytes.substr(0, bytes.size() - 38 * frame - frame / 2));
    EvaluationInputs in = Inputs(cut);
    in.readStoppedRun = true;
    const ComputedProperties c = EvaluateProperties(in, Only(&PropertySwitches::density));
    EXPECT_EQ(c.steps, 61);
    EXPECT_EQ(c.lastStep, 6100);
    // The mean volume of exactly those steps.
    EXPECT_NEAR(c.density.value, 100 * 18 * kGramsPerAmu / ((1000.0 + 30.0) * 1e-24), 1e-9);
    in.fromStep = 2000;
    in.toStep = 99999;
    const ComputedProperties later = EvaluateProperties(in, Only(&PropertySwitches::density));
    EXPECT_EQ(later.firstStep, 2000);
    EXPECT_EQ(later.lastStep, 6100);
}

// D from the mean square displacement of the molecules' centres over every
// time origin, against the walk's own 3σ² per stored step; a kind that
// does not move has no self-diffusion, and none is ever negative.
TEST_F(FitEvaluationTest, SelfDiffusionFromTheDisplacementOverEveryTimeOrigin)
{
    // 0.6 Å² per stored step of 100 fs: D = 0.6 / 6 Å²/100 fs = 10 × 10⁻⁵ cm²/s.
    const FitTrajectory walk = Walkers(200, 64, 64, 0.6, 7);
    PropertyRequest r = Only(&PropertySwitches::selfDiffusion);
    r.kindName = std::string("Ar\0 ", 4);
    ComputedProperties c = EvaluateProperties(Inputs(Write(walk)), r);
    EXPECT_EQ(c.kindIndex, 0);
    const Estimate& d = c.selfDiffusion[0];
    ASSERT_TRUE(d.Given()) << ReasonSentence(c, Property::selfDiffusion, 0);
    EXPECT_NEAR(d.value, 10.0, 3.0 * d.error) << d.value << " ± " << d.error;
    EXPECT_LT(d.error, 1.5);
    EXPECT_NEAR(d.halves.first, 10.0, 3.0);
    EXPECT_NEAR(d.halves.second, 10.0, 3.0);
    EXPECT_EQ(c.selfDiffusion[1].value, 0.0) << "only the chosen kind";

    // The same atoms as one molecule of a kind without bonds, as a document
    // keeps argon or a salt's ions: they diffuse one by one, as before.
    FitTrajectory oneMolecule = walk;
    oneMolecule.kinds = {FitKind("Ar", 1, std::vector<float>(64, 39.948f)), FitKind("Ne", 64, {20.18f})};
    const ComputedProperties alone = EvaluateProperties(Inputs(Write(oneMolecule, "one.sim")), r);
    ASSERT_TRUE(alone.selfDiffusion[0].Given()) << ReasonSentence(alone, Property::selfDiffusion, 0);
    EXPECT_NEAR(alone.selfDiffusion[0].value, d.value, 1e-9 * d.value);
    EXPECT_NEAR(alone.selfDiffusion[0].error, d.error, 1e-9 * d.value);
    EXPECT_NE(PropertyNotes(alone).find("from the mean square displacement of its atoms"), std::string::npos)
        << PropertyNotes(alone);

    // Every kind: the vibrating one does not diffuse.
    EvaluationInputs in = Inputs(Write(walk));
    in.charges = {0.0, 0.0};
    c = EvaluateProperties(in, All());
    EXPECT_EQ(c.selfDiffusion[1].reason, Reason::noDiffusion);
    EXPECT_NE(ReasonSentence(c, Property::selfDiffusion, 1).find("does not grow"), std::string::npos);

    struct Case {
        const char* what;
        FitTrajectory t;
        Reason reason;
    };
    // Molecules that stay put over the first half of the steps, then walk.
    FitTrajectory halfStill = Walkers(200, 64, 0, 0.6, 11);
    for (std::size_t f = 1; f < 100; ++f) {
        halfStill.frames[f].x = halfStill.frames[0].x;
        halfStill.frames[f].y = halfStill.frames[0].y;
        halfStill.frames[f].z = halfStill.frames[0].z;
    }
    FitTrajectory late = Walkers(200, 64, 0, 0.6, 8, 10);
    late.firstStep = 1000000;
    late.totalSteps = 1000000 + 199 * 10;
    const Case cases[] = {
        {"10 stored steps", Walkers(10, 64, 0, 0.6, 9), Reason::tooFewSteps},
        {"3 molecules", Walkers(200, 3, 0, 0.6, 10), Reason::fewMolecules},
        {"still over the first half", halfStill, Reason::halfNotGrowing},
        {"after a long equilibration", late, Reason::none},
    };
    for (const Case& k : cases) {
        EvaluationInputs each = Inputs(Write(k.t, "case.sim"), k.t.firstStep, k.t.interval);
        each.charges = {0.0, 0.0};
        const ComputedProperties e = EvaluateProperties(each, All());
        EXPECT_EQ(e.selfDiffusion[0].reason, k.reason) << k.what << ": " << ReasonSentence(e, Property::selfDiffusion, 0);
        if (k.reason == Reason::halfNotGrowing)
            EXPECT_NE(ReasonSentence(e, Property::selfDiffusion, 0).find("less than 25 % of its rate"),
                      std::string::npos);
        if (k.reason == Reason::none) { // 0.6 Å² per 10 fs
            EXPECT_NEAR(e.selfDiffusion[0].value / 100.0, 1.0, 0.2) << k.what;
        }
    }
    // Molecules that only vibrate: over many runs no coefficient is negative.
    for (std::uint64_t seed = 20; seed < 30; ++seed) {
        EvaluationInputs quiet = Inputs(Write(Walkers(60, 0, 16, 0.0, seed), "still.sim"));
        quiet.charges = {0.0, 0.0};
        const ComputedProperties still = EvaluateProperties(quiet, All());
        const Estimate& e = still.selfDiffusion[1];
        EXPECT_TRUE(!e.Given() || e.value > 0.0) << seed << ": " << e.value;
    }
}

// The self-diffusion's error covers its distance from the truth where the
// molecules move together (a shared walk that groups of molecules over one
// stretch of the run all carry): over many runs the error shown is the
// values' spread, and two errors cover the true value in most of them.
TEST_F(FitEvaluationTest, SelfDiffusionErrorCountsStretchesOfTheRunAsWellAsGroupsOfMolecules)
{
    const int runs = 20;
    int covered = 0;
    double sum = 0.0, square = 0.0, errors = 0.0;
    for (int seed = 1; seed <= runs; ++seed) {
        const FitTrajectory t = Movers(320, 48, Motion {0.3, 0.3, 0.0}, static_cast<std::uint64_t>(40 + seed));
        const ComputedProperties c = EvaluateProperties(Inputs(Write(t, "shared.sim")), Diffusion());
        const Estimate& d = c.selfDiffusion[0];
        ASSERT_TRUE(d.Given()) << seed << ": " << ReasonSentence(c, Property::selfDiffusion, 0);
        covered += std::fabs(d.value - 10.0) <= 2.0 * d.error;
        sum += d.value;
        square += d.value * d.value;
        errors += d.error / runs;
    }
    const double spread = std::sqrt(square / runs - (sum / runs) * (sum / runs));
    // A little above the spread: the stretches' share is taken where it
    // outweighs the groups'.
    EXPECT_GT(errors / spread, 0.8) << "mean error " << errors << ", spread " << spread;
    EXPECT_LT(errors / spread, 1.6) << "mean error " << errors << ", spread " << spread;
    EXPECT_GE(covered, 0.85 * runs);
}

// The lags fitted must be diffusive: molecules in nested cages whose
// displacement grows as t^0.6 are not to be trusted, the sentence giving
// the power; one that walks through the same cages is diffusive by then.
// The halves are fitted over the same lags as the whole, and the molecules
// diffuse at the density of the steps read: a volume that drifts leaves
// their coefficient not in equilibrium.
TEST_F(FitEvaluationTest, SelfDiffusionOnlyWhereTheMoleculesDiffuseAtOneState)
{
    const ComputedProperties caged =
        EvaluateProperties(Inputs(Write(Movers(400, 64, Motion {0.0, 0.0, 0.5, 0.6}, 3))), Diffusion());
    EXPECT_EQ(caged.selfDiffusion[0].reason, Reason::notDiffusive) << PropertyNotes(caged);
    EXPECT_NEAR(caged.diffusionFits[0].exponent, 0.6, 0.1);
    const std::string sentence = ReasonSentence(caged, Property::selfDiffusion, 0);
    EXPECT_NE(sentence.find("not yet diffusive"), std::string::npos) << sentence;
    EXPECT_NE(sentence.find("grows as t^" + SentenceNumber(caged.diffusionFits[0].exponent, 2) +
                            " over the lags fitted (2.5 to 5 ps)"),
              std::string::npos)
        << sentence;
    const ComputedProperties walking =
        EvaluateProperties(Inputs(Write(Movers(400, 64, Motion {3.0, 0.0, 0.5, 0.6}, 3), "walk.sim")), Diffusion());
    EXPECT_EQ(walking.selfDiffusion[0].reason, Reason::none) << PropertyNotes(walking);

    // A walk with a cage that keeps filling: the displacement's slope falls
    // with the lag, and halves fitted over shorter lags would sit above the
    // whole. Over many runs the halves average to the whole.
    double gap = 0.0;
    const int runs = 12;
    for (int seed = 1; seed <= runs; ++seed) {
        const ComputedProperties c = EvaluateProperties(
            Inputs(Write(Movers(400, 64, Motion {0.6, 0.0, 0.6, 0.5}, 60 + seed), "halves.sim")), Diffusion());
        const Estimate& d = c.selfDiffusion[0];
        gap += (0.5 * (d.halves.first + d.halves.second) / d.value - 1.0) / runs;
    }
    EXPECT_NEAR(gap, 0.0, 0.03) << "the halves' mean over the whole, less 1";

    // The same walkers in a cell whose volume shrinks by 2 % over the run.
    FitTrajectory shrinking = Movers(400, 64, Motion {}, 5);
    shrinking.ensemble = 4;
    Gauss gauss(6);
    for (std::size_t f = 0; f < shrinking.frames.size(); ++f)
        shrinking.frames[f].volume = static_cast<float>(1e6 * (1.0 - 0.02 * f / 400.0) + 100.0 * gauss());
    const ComputedProperties d = EvaluateProperties(Inputs(Write(shrinking, "shrinking.sim")), Diffusion());
    EXPECT_EQ(d.selfDiffusion[0].reason, Reason::notInEquilibrium) << PropertyNotes(d);
    EXPECT_EQ(d.density.reason, Reason::notInEquilibrium);
    const std::string drift = ReasonSentence(d, Property::selfDiffusion, 0);
    EXPECT_NE(drift.find("self-diffusion not in equilibrium: the volume drifts"), std::string::npos) << drift;
    EXPECT_NE(drift.find("has not settled within the steps read"), std::string::npos) << drift;
}

// |M|² of a pair of opposite charges that turns at random: ε from the mean
// against the formula with ⟨|M|²⟩ and F = 3ε0 k_B T V computed here; a
// dipole that never turns is flagged, as is one whose square changes over
// longer than blocks of the run can show; ions conduct and have none.
TEST_F(FitEvaluationTest, DielectricConstantByEitherFormulaAndWhereItIsNotDefined)
{
    // breathing: the pair's length swings once over that many frames.
    auto pairs = [](int frames, bool turning, int breathing = 0) {
        FitTrajectory t;
        t.kinds = {FitKind("PAIR", 1, {1.0f, 1.0f})};
        t.kinds[0].bond1 = {1}; // a molecule: its atoms move together
        t.kinds[0].bond2 = {2};
        t.kinds[0].bondTypes = {"1   "};
        t.totalSteps = 100 * frames;
        Gauss gauss(3);
        for (int f = 0; f < frames; ++f) {
            FitFrame frame;
            double d[3] = {1.0, 0.0, 0.0};
            if (turning) {
                const double a = gauss(), b = gauss(), c = gauss(), n = std::sqrt(a * a + b * b + c * c);
                d[0] = a / n, d[1] = b / n, d[2] = c / n;
            }
            const double length = breathing ? 1.0 + 0.5 * std::sin(6.283185307179586 * f / breathing) : 1.0;
            frame.x = {0.5f, static_cast<float>(0.5 + length * d[0] / 10)};
            frame.y = {0.5f, static_cast<float>(0.5 + length * d[1] / 10)};
            frame.z = {0.5f, static_cast<float>(0.5 + length * d[2] / 10)};
            t.frames.push_back(frame);
        }
        return t;
    };
    const FitTrajectory turning = pairs(200, true);
    EvaluationInputs in = Inputs(Write(turning));
    in.charges = {-1.0, 1.0};
    double a = 0.0;
    for (const FitFrame& f : turning.frames) {
        const double dx = (f.x[1] - f.x[0]) * 10.0, dy = (f.y[1] - f.y[0]) * 10.0, dz = (f.z[1] - f.z[0]) * 10.0;
        a += (dx * dx + dy * dy + dz * dz) / 200.0;
    }
    const double f = 300.0 * 1.42866716727e-06 * 1000.0;
    for (bool one : {true, false}) {
        in.dielectricFormulaOne = one;
        const double expected = one ? 1.0 + a / f : (2.0 * a + 3.0 * f) / (3.0 * f - a);
        const ComputedProperties c = EvaluateProperties(in, Only(&PropertySwitches::dielectric));
        EXPECT_NEAR(c.dielectric.value, expected, 1e-5 * expected) << one;
        EXPECT_EQ(c.dielectric.reason, Reason::none) << ReasonSentence(c, Property::dielectric);
    }

    // A dipole that never turns: with its mean subtracted, ε would be 1.
    in.simPath = Write(pairs(40, false), "still.sim");
    const ComputedProperties still = EvaluateProperties(in, Only(&PropertySwitches::dielectric));
    EXPECT_EQ(still.dielectric.reason, Reason::meanDipole);
    EXPECT_NEAR(still.dielectricWithoutMeanDipole, 1.0, 1e-9);

    // A dipole whose square swings once over the run: no block of a
    // sixteenth of it shows its noise, so its error cannot be told.
    in.simPath = Write(pairs(400, true, 400), "slow.sim");
    const ComputedProperties slow = EvaluateProperties(in, Only(&PropertySwitches::dielectric));
    EXPECT_EQ(slow.dielectric.reason, Reason::dipoleNotSampled) << ReasonSentence(slow, Property::dielectric);
    EXPECT_TRUE(slow.dielectric.Given());
    EXPECT_NE(ReasonSentence(slow, Property::dielectric).find("over the 40 ps read"), std::string::npos)
        << ReasonSentence(slow, Property::dielectric);

    // Free ions: a conductor has no static dielectric constant; the
    // sentence names every charged kind.
    // Ions kept as one molecule of a kind without bonds (as a document
    // keeps a salt built from a crystal) are free ions too, also where the
    // kind holds both.
    struct Ions {
        std::vector<velt::db::TrajectoryKind> kinds;
        std::vector<double> charges;
        const char* said;
    };
    const auto na = FitKind("Na", 50, {22.99f}), cl = FitKind("Cl", 50, {35.45f});
    const Ions cases[] = {
        {{na, cl}, {1.0, -1.0}, "not defined: the molecules of Na (1.00 e) and Cl (-1.00 e) carry net charges."},
        {{na, cl}, {2.0, 0.0}, "not defined: the molecules of Na carry a net charge of 2.00 e."},
        {{FitKind("Na", 1, std::vector<float>(50, 22.99f)), FitKind("Cl", 1, std::vector<float>(50, 35.45f))},
         [] {
             std::vector<double> q(50, 1.0);
             q.resize(100, -1.0);
             return q;
         }(),
         "not defined: the molecules of Na (1.00 e) and Cl (-1.00 e) carry net charges."},
        {{FitKind("NaCl", 1, [] {
              std::vector<float> m;
              for (int i = 0; i < 50; ++i)
                  m.insert(m.end(), {22.99f, 35.45f});
              return m;
          }())},
         [] {
             std::vector<double> q;
             for (int i = 0; i < 50; ++i)
                 q.insert(q.end(), {1.0, -1.0});
             return q;
         }(),
         "not defined: the molecules of NaCl carry a net charge of 1.00 e."},
    };
    for (const Ions& k : cases) {
        FitTrajectory melt = SteadyWater(40);
        melt.kinds = k.kinds;
        EvaluationInputs salt = Inputs(Write(melt, "salt.sim"));
        salt.charges = k.charges;
        const ComputedProperties ions = EvaluateProperties(salt, Only(&PropertySwitches::dielectric));
        EXPECT_EQ(ions.dielectric.reason, Reason::conductor);
        EXPECT_FALSE(ions.dielectric.Given());
        EXPECT_NE(ReasonSentence(ions, Property::dielectric).find(k.said), std::string::npos)
            << ReasonSentence(ions, Property::dielectric);
    }

    in.charges = {1.0}; // fewer charges than the trajectory's molecules need
    EXPECT_THROW(EvaluateProperties(in, Only(&PropertySwitches::dielectric)), PropertyEvaluationError);
}

// The shear viscosity is the Green-Kubo integral of the stored stresses'
// correlation to its plateau, with the kernel's error and halves.
TEST_F(FitEvaluationTest, ViscosityIsTheGreenKuboIntegralOfACorrelationWithASlowTail)
{
    ff_test::TwoTimeStress stress;
    const std::size_t n = 40000;
    const auto series = stress.Series(n);
    FitTrajectory t;
    t.kinds = {FitKind("Ar", 1, {39.948f})};
    t.interval = 2;
    t.timeStep = 2.0f; // stored steps 4 fs apart
    t.totalSteps = static_cast<int>(n) * t.interval;
    for (std::size_t i = 0; i < n; ++i) {
        FitFrame f;
        f.temperature = 300.0f;
        f.volume = 1000.0f;
        f.shear = {series[0][i], series[1][i], series[2][i]};
        t.frames.push_back(f);
    }
    const ComputedProperties c =
        EvaluateProperties(Inputs(Write(t), 0, t.interval), Only(&PropertySwitches::viscosity));
    ASSERT_EQ(c.viscosity.reason, Reason::none) << ReasonSentence(c, Property::viscosity);
    // η = V/(k_B T) ∫C dt: Å³/(J/K · K) · GPa² · fs = 1e-30 · 1e18 · 1e-15 / 1e-23 Pa·s = 0.1/1.3806503 cP.
    const double expected = 1000.0 / 300.0 * stress.Integral(4.0) / 1.3806503 * 0.1;
    EXPECT_NEAR(c.viscosity.value, expected, 2.0 * c.viscosity.error)
        << c.viscosity.value << " ± " << c.viscosity.error << " cP, the integral gives " << expected;
    EXPECT_LT(c.viscosity.error, 0.15 * expected);
    EXPECT_GT(c.viscosityWindow[1], c.viscosityWindow[0]);
    EXPECT_NEAR(c.viscosity.halves.first / expected, 1.0, 0.25);
    EXPECT_NEAR(c.viscosity.halves.second / expected, 1.0, 0.25);
    EXPECT_EQ(c.storedStepSpacing, 4.0);
}

// What a run can give: the compressibility needs a volume that changes, the
// viscosity a shear-stress correlation followed from its start to its decay.
TEST_F(FitEvaluationTest, SaysWhichPropertiesTheRunCannotGive)
{
    // Deterministic noise in [-0.5, 0.5).
    std::uint32_t seed = 12345;
    auto noise = [&seed] {
        seed = seed * 214013u + 2531011u;
        return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f - 0.5f;
    };
    // Shear series whose correlation from one stored step to the next is
    // `memory`: 0 is a correlation the stored steps cannot follow.
    // Each case draws from the start of the sequence, so that one case's
    // length does not change the noise of the next.
    auto run = [&](int frames, float memory, float offset, bool constantVolume) {
        seed = 12345;
        FitTrajectory t;
        t.kinds = {FitKind("Ar", 4, {39.948f})};
        t.totalSteps = 100 * frames;
        t.ensemble = 4;
        std::array<float, 3> s {};
        for (int f = 0; f < frames; ++f) {
            FitFrame frame;
            frame.pressure = 0.1f + 0.05f * noise();
            frame.volume = constantVolume ? 1000.0f : 1000.0f + 20.0f * noise();
            for (float& v : s)
                v = memory * v + noise();
            for (int i = 0; i < 3; ++i)
                frame.shear[static_cast<std::size_t>(i)] = offset + (memory < 0.0f ? 0.0f : s[static_cast<std::size_t>(i)]);
            t.frames.push_back(frame);
        }
        return t;
    };
    struct Case {
        const char* what;
        FitTrajectory t;
        Reason compressibility, viscosity;
    };
    const Case cases[] = {
        {"constant volume, stress followed to its decay", run(6000, 0.9f, 0.0f, true), Reason::constantVolume,
         Reason::none},
        {"changing volume, stored steps too far apart", run(400, 0.0f, 0.0f, false), Reason::none,
         Reason::stressUnresolved},
        {"a stress that never decays", run(400, -1.0f, 0.3f, false), Reason::none, Reason::noPlateau},
        {"no shear stress at all", run(400, -1.0f, 0.0f, false), Reason::none, Reason::noShearStress},
        {"31 stored steps", run(31, 0.9f, 0.0f, false), Reason::none, Reason::tooFewSteps},
    };
    for (const Case& k : cases) {
        EvaluationInputs in = Inputs(Write(k.t));
        in.charges = {0.0};
        const ComputedProperties c = EvaluateProperties(in, All());
        EXPECT_EQ(c.compressibility.reason, k.compressibility) << k.what << ": " << ReasonSentence(c, Property::compressibility);
        EXPECT_EQ(c.viscosity.reason, k.viscosity) << k.what << ": " << ReasonSentence(c, Property::viscosity);
        EXPECT_DOUBLE_EQ(c.storedStepSpacing, 100.0) << k.what;
    }
    // The unresolved stress's correlation time, shorter than the spacing, is
    // what the dialog reports.
    EvaluationInputs in = Inputs(Write(cases[1].t));
    in.charges = {0.0};
    const ComputedProperties coarse = EvaluateProperties(in, All());
    EXPECT_GT(coarse.shearCorrelationTime, 0.0);
    EXPECT_LT(coarse.shearCorrelationTime, coarse.storedStepSpacing);
}

// Two and five stored steps: every fluctuation says it is not available
// and why, and no sentence holds a number that is not one.
TEST_F(FitEvaluationTest, TooFewStepsForAnyFluctuation)
{
    for (int frames : {2, 5}) {
        FitTrajectory t = Walkers(frames, 8, 0, 0.6, 4);
        t.ensemble = 4;
        for (std::size_t f = 0; f < t.frames.size(); ++f) {
            t.frames[f].volume = 1000.0f + 3.0f * static_cast<float>(f % 2);
            t.frames[f].shear = {0.1f * static_cast<float>(f), 0.0f, 0.0f};
        }
        EvaluationInputs in = Inputs(Write(t));
        in.charges = {0.0, 0.0};
        const ComputedProperties c = EvaluateProperties(in, All());
        for (auto [which, reason] : {std::pair {Property::compressibility, c.compressibility.reason},
                                     {Property::dielectric, c.dielectric.reason},
                                     {Property::viscosity, c.viscosity.reason},
                                     {Property::selfDiffusion, c.selfDiffusion[0].reason}}) {
            EXPECT_EQ(reason, Reason::tooFewSteps) << frames << " steps, property " << int(which);
            EXPECT_NE(ReasonSentence(c, which).find("not available"), std::string::npos) << ReasonSentence(c, which);
        }
        EXPECT_EQ(c.density.reason, Reason::tooShortToJudge) << frames;
        const std::string notes = PropertyNotes(c);
        for (const char* never : {"not a number", "nan", "inf", "unknown"})
            EXPECT_EQ(notes.find(never), std::string::npos) << frames << " steps: " << notes;
    }
    // Five stored steps whose halves (12068 and 12164 Å³) lie apart by less
    // than the volume's spread, the later three on a line that leaves them
    // no noise: too few to judge, never a drift.
    FitTrajectory five = SteadyWater(5);
    const float volumes[] = {12260.0f, 11876.0f, 12150.0f, 12164.0f, 12178.0f};
    for (std::size_t f = 0; f < 5; ++f)
        five.frames[f].volume = volumes[f];
    const ComputedProperties c = EvaluateProperties(Inputs(Write(five, "five.sim")), Only(&PropertySwitches::density));
    EXPECT_EQ(c.density.reason, Reason::tooShortToJudge);
    EXPECT_NE(ReasonSentence(c, Property::density).find("only 5 stored steps are read, too few to judge whether the "
                                                        "volume has settled (that takes at least 20)"),
              std::string::npos)
        << ReasonSentence(c, Property::density);
}

TEST_F(FitEvaluationTest, ResultCheckTable)
{
    const double nan = std::nan("");
    const double inf = INFINITY;
    struct Case {
        const char* what;
        ComputedProperties c;
        bool dialog; // every property on, no targets
        bool invalid;
    };
    auto with = [](auto change) {
        ComputedProperties c;
        c.density.value = 1.0;
        c.compressibility.value = 0.1;
        c.dielectric.value = 2.0;
        c.viscosity.value = 1.0;
        for (std::size_t i = 0; i < 6; ++i)
            c.cell[i].value = i < 3 ? 10.0 : 90.0;
        c.selfDiffusion.resize(2);
        c.selfDiffusion[0].value = 1.0;
        c.selfDiffusion[1].value = 2.0;
        c.kindIndex = 0;
        change(c);
        return c;
    };
    const Case cases[] = {
        {"all usable", with([](auto&) {}), true, false},
        {"infinite density", with([&](auto& c) { c.density.value = inf; }), false, true},
        {"compressibility NaN", with([&](auto& c) { c.compressibility.value = nan; }), false, true},
        {"negative cell angle", with([](auto& c) { c.cell[4].value = -1.0; }), false, true},
        {"NaN viscosity switched off", with([&](auto& c) { c.viscosity.value = nan; }), false, false},
        {"NaN viscosity in the dialog", with([&](auto& c) { c.viscosity.value = nan; }), true, true},
        {"NaN second kind in the dialog", with([&](auto& c) { c.selfDiffusion[1].value = nan; }), true, true},
        {"infinite second kind", with([&](auto& c) { c.selfDiffusion[1].value = inf; }), false, true},
    };
    for (const Case& k : cases) {
        const PropertySwitches on = k.dialog ? PropertySwitches::All() : PropertySwitches {true};
        EXPECT_EQ(HasInvalidProperty(k.c, on), k.invalid) << k.what;
    }
}

// --- the reader ---

TEST_F(FitEvaluationTest, ReaderKeepsHeaderAndFramesInFileOrder)
{
    FitTrajectory t = ff_test::ThreeFrameWater();
    t.kinds[0].name = "ABCDEFGHIJKLMNOP"; // all 16 characters
    t.cell = {10, 0, 0, 1, 11, 0, 2, 3, 12}; // a, b, c
    const std::string path = Write(t);
    TrajectoryReader r(path);
    ASSERT_EQ(r.Open(), 1);
    r.ReadHeader();
    EXPECT_EQ(r.magic, 0xcdb0b3bcu);
    EXPECT_EQ(r.stepInfo[1], 300);
    EXPECT_EQ(r.stepInfo[4], 100);
    EXPECT_EQ(r.nAtoms, 300);
    EXPECT_EQ(r.kindNames, std::vector<std::string> {"ABCDEFGHIJKLMNOP"});
    EXPECT_EQ(r.molCount, std::vector<std::int32_t> {100});
    EXPECT_EQ(r.atomMass, (std::vector<float> {16, 1, 1}));
    EXPECT_EQ(r.layout[0], 21);
    // The vectors are the columns.
    EXPECT_EQ(r.cell0[0][1], 1.0f);
    EXPECT_EQ(r.cell0[1][2], 3.0f);
    EXPECT_EQ(r.cell0[2][2], 12.0f);
    for (float v : {1000.0f, 990.0f, 980.0f}) {
        r.ReadNextFrame();
        EXPECT_EQ(r.thermo[2], v);
        EXPECT_EQ(r.frameAtoms, 300);
        EXPECT_EQ(r.cell[0][2], 2.0f);
    }
    EXPECT_EQ(r.framesRead, 3);
    EXPECT_THROW(r.ReadNextFrame(), std::runtime_error);
    r.Close();
    EXPECT_TRUE(r.molCount.empty());
}

// The step range as the merge and the engine write it (20 bytes, a leading
// word first) and as older writers did (16 bytes).
TEST_F(FitEvaluationTest, ReaderTakesBothStepRangeRecordLengths)
{
    const std::string twenty = testing_support::TempEnvironment::ReadFile(Write(ff_test::ThreeFrameWater()));
    // Magic (4 + 4 + 4), title (256 + 8), the 46- and 80-character records.
    const std::size_t range = 12 + 264 + 54 + 88;
    ASSERT_EQ(velt::base::PeekInt(twenty, range), 20);
    std::string sixteen = twenty.substr(0, range);
    velt::base::ByteStringWriter w;
    w.BeginRecord();
    for (int i = 1; i < 5; ++i)
        w.Int(velt::base::PeekInt(twenty, range + 4 + 4 * static_cast<std::size_t>(i)));
    w.EndRecord();
    sixteen += w.Bytes() + twenty.substr(range + 28);
    for (const std::string* bytes : {&twenty, static_cast<const std::string*>(&sixteen)}) {
        TrajectoryReader r(env.WriteFile("range.sim", *bytes));
        ASSERT_EQ(r.Open(), 1);
        r.ReadHeader();
        EXPECT_EQ(r.stepInfo[1], 300) << bytes->size();
        EXPECT_EQ(r.stepInfo[4], 100) << bytes->size();
        for (int f = 0; f < 3; ++f)
            r.ReadNextFrame();
        EXPECT_EQ(r.thermo[2], 980.0f) << bytes->size();
    }
}

TEST_F(FitEvaluationTest, ReaderRefusesDamagedFiles)
{
    const std::string good = Write(ff_test::ThreeFrameWater());
    const std::string bytes = testing_support::TempEnvironment::ReadFile(good);
    struct Case {
        const char* what;
        std::string bytes;
        bool headerFails;
        const char* says = ""; // the cause, after the file's name
    };
    std::string wrongMagicLength = bytes;
    wrongMagicLength[3] = 8;
    const Case cases[] = {
        {"empty", "", true, ": byte 0: the file ends before"},
        {"cut in the header", bytes.substr(0, 300), true, ": byte 276: the file ends inside"},
        {"first record neither 4 nor 20 bytes", wrongMagicLength, true, ": not a trajectory"},
        {"cut inside the first frame", bytes.substr(0, bytes.size() - 2 * (bytes.size() / 5)), false},
        {"cut at the last frame's trailing word", bytes.substr(0, bytes.size() - 2), false},
    };
    for (const Case& k : cases) {
        const std::string path = env.WriteFile("bad.sim", k.bytes);
        TrajectoryReader r(path);
        ASSERT_EQ(r.Open(), 1) << k.what;
        if (k.headerFails) {
            try {
                r.ReadHeader();
                ADD_FAILURE() << k.what << ": read";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()).find(path + k.says), 0u) << k.what << ": " << e.what();
            }
            continue;
        }
        r.ReadHeader();
        EXPECT_THROW(
            {
                for (int i = 0; i < 3; ++i)
                    r.ReadNextFrame();
            },
            std::runtime_error)
            << k.what;
    }
    TrajectoryReader missing(env.Path("missing.sim"));
    EXPECT_EQ(missing.Open(), 0);
    EXPECT_EQ(missing.OpenError(), env.Path("missing.sim") + ": file not found (No such file or directory).");
    EXPECT_THROW(missing.ReadHeader(), std::runtime_error);
}

} // namespace

namespace {

// A run of 10000 steps stored every 100 from step 100, whose volume tells
// each stored step: V = 1000 + step / 100 Å³.
FitTrajectory VolumeCountsTheSteps(int ensemble = 4)
{
    FitTrajectory t;
    t.kinds = {FitKind("Ar", 10, {39.948f})};
    t.totalSteps = 10000;
    t.ensemble = ensemble;
    for (int step = 100; step <= 10000; step += 100) {
        FitFrame f;
        f.volume = 1000.0f + static_cast<float>(step) / 100.0f;
        t.frames.push_back(f);
    }
    return t;
}

double DensityOfMeanVolume(double volume)
{
    return 10 * 39.948f * 1.6605778811026236e-24 / (volume * 1e-24);
}

} // namespace

// The steps read are those the trajectory's header names, from the first
// output step asked to the last stored step.
TEST_F(FitEvaluationTest, ReadsTheStoredStepsFromTheFirstOutputStepToTheLast)
{
    const std::string path = Write(VolumeCountsTheSteps());
    struct Case {
        int firstStep;
        std::int64_t first, last, steps;
    };
    for (const Case& k : {Case {0, 100, 10000, 100}, Case {100, 100, 10000, 100}, Case {2000, 2000, 10000, 81},
                          Case {10000, 10000, 10000, 1}}) {
        const ComputedProperties c = EvaluateProperties(Inputs(path, k.firstStep), Only(&PropertySwitches::density));
        EXPECT_EQ(c.firstStep, k.first) << k.firstStep;
        EXPECT_EQ(c.lastStep, k.last) << k.firstStep;
        EXPECT_EQ(c.steps, k.steps) << k.firstStep;
        // The mean volume of exactly those steps.
        const double meanVolume = 1000.0 + (k.first + k.last) / 200.0;
        EXPECT_NEAR(c.density.value / DensityOfMeanVolume(meanVolume), 1.0, 1e-6) << k.firstStep;
    }
}

// Steps chosen for the evaluation are the trajectory's stored ones between
// them, whatever the conditions say; none between them is refused.
TEST_F(FitEvaluationTest, ChosenStepsAreTheStoredOnesBetweenThem)
{
    const std::string path = Write(VolumeCountsTheSteps());
    struct Case {
        std::int64_t from, to, first, last;
    };
    for (const Case& k : {Case {2000, -1, 2000, 10000}, Case {1950, 5050, 2000, 5000}, Case {0, 300, 100, 300},
                          Case {9999, 20000, 10000, 10000}}) {
        EvaluationInputs in = Inputs(path, 5000, 300); // conditions the choice overrides
        in.fromStep = k.from;
        in.toStep = k.to;
        const ComputedProperties c = EvaluateProperties(in, Only(&PropertySwitches::density));
        EXPECT_EQ(c.firstStep, k.first) << k.from;
        EXPECT_EQ(c.lastStep, k.last) << k.from;
        EXPECT_NEAR(c.density.value / DensityOfMeanVolume(1000.0 + (k.first + k.last) / 200.0), 1.0, 1e-6) << k.from;
    }
    EvaluationInputs none = Inputs(path);
    none.fromStep = 2050;
    none.toStep = 2099;
    try {
        EvaluateProperties(none, Only(&PropertySwitches::density));
        ADD_FAILURE() << "evaluated";
    } catch (const PropertyEvaluationError& e) {
        EXPECT_NE(std::string(e.what()).find("no stored step lies between the steps 2050 and 2099"), std::string::npos)
            << e.what();
    }
}

// Conditions that ask for steps the trajectory does not hold are refused,
// and the refusal names both.
TEST_F(FitEvaluationTest, RefusesConditionsThatAskForStepsTheTrajectoryDoesNotHold)
{
    const std::string path = Write(VolumeCountsTheSteps());
    struct Case {
        const char* what;
        int firstStep, interval;
    };
    for (const Case& k : {Case {"beyond the last stored step", 10100, 100}, Case {"between stored steps", 2050, 100},
                          Case {"every 50 steps", 0, 50}}) {
        try {
            EvaluateProperties(Inputs(path, k.firstStep, k.interval), Only(&PropertySwitches::density));
            ADD_FAILURE() << k.what << ": evaluated";
        } catch (const PropertyEvaluationError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("ask for the steps from " + std::to_string(k.firstStep ? k.firstStep : k.interval)),
                      std::string::npos)
                << k.what << ": " << text;
            EXPECT_NE(text.find("the trajectory holds the steps 100 to 10000, every 100"), std::string::npos)
                << k.what << ": " << text;
        }
    }
}

// A continuation's trajectory joined to the run before holds that run's
// steps first: by default only the steps of the input's own run are
// evaluated; the whole joined run where both ran in the same ensemble.
TEST_F(FitEvaluationTest, AJoinedTrajectoryIsEvaluatedOverItsOwnRunOrAsAWhole)
{
    auto joined = [](int firstEnsemble) {
        FitTrajectory t;
        t.kinds = {FitKind("Ar", 10, {39.948f})};
        t.totalSteps = 20000;
        t.rangeWord = 1;
        t.ensemble = firstEnsemble; // the first run's, as the joined header keeps it
        Gauss gauss(7);
        for (int step = 100; step <= 20000; step += 100) {
            FitFrame f;
            // The first run at 1000 Å³, the continuation's NPT about 1100 Å³.
            f.volume = static_cast<float>((step <= 10000 ? 1000.0 : 1100.0) + 3.0 * gauss());
            t.frames.push_back(f);
        }
        return t;
    };
    EvaluationInputs in = Inputs(Write(joined(2)));
    in.runSteps = 10000;
    in.ensemble = 4;
    PropertyRequest r;
    r.on.density = r.on.compressibility = true;
    const ComputedProperties c = EvaluateProperties(in, r);
    EXPECT_TRUE(c.stored.joined);
    EXPECT_EQ(c.stored.ownFirst, 10100);
    EXPECT_EQ(c.firstStep, 10100);
    EXPECT_EQ(c.lastStep, 20000);
    EXPECT_EQ(c.steps, 100);
    EXPECT_NEAR(c.density.value / DensityOfMeanVolume(1100.0), 1.0, 0.005);
    EXPECT_NE(c.compressibility.reason, Reason::constantVolume) << "the NPT run's own steps";
    EXPECT_NE(PropertyNotes(c).find("their steps, 100 to 10000, are left out"), std::string::npos)
        << PropertyNotes(c);

    // A later first output step of the continuation counts within its own run.
    in.firstStep = 5000;
    EXPECT_EQ(EvaluateProperties(in, r).firstStep, 15000);

    // The whole joined run: refused across ensembles, read where they agree.
    in.fromStep = 100;
    EXPECT_THROW(EvaluateProperties(in, r), PropertyEvaluationError);
    in.simPath = Write(joined(4), "npt.sim");
    const ComputedProperties whole = EvaluateProperties(in, r);
    EXPECT_EQ(whole.firstStep, 100);
    EXPECT_EQ(whole.steps, 200);
    EXPECT_EQ(whole.density.reason, Reason::notInEquilibrium) << "the volume jumps where the runs meet";
    EXPECT_NE(PropertyNotes(whole).find("of the joined trajectory: the steps before 10100"), std::string::npos)
        << PropertyNotes(whole);
    EXPECT_EQ(PropertyNotes(whole).find("dielectric"), std::string::npos) << "a value not asked for";
}

// The compressibility comes only from a run at constant temperature and
// pressure whose volume has settled; the volume fluctuations of an
// equilibrated one give κ_T = ⟨δV²⟩ / (k_B ⟨T⟩ ⟨V⟩), with an error that
// matches its spread over many runs.
TEST_F(FitEvaluationTest, CompressibilityOnlyFromAnEquilibratedRunAtConstantTemperatureAndPressure)
{
    // Stationary volumes with a memory of five stored steps, then the same
    // with a settling start added.
    auto run = [](int ensemble, double settle, std::uint64_t seed) {
        FitTrajectory t;
        t.kinds = {FitKind("Ar", 10, {39.948f})};
        t.totalSteps = 40000;
        t.ensemble = ensemble;
        Gauss gauss(seed);
        double v = 0.0;
        for (int f = 0; f < 400; ++f) {
            v = 0.8 * v + 6.0 * gauss();
            FitFrame frame;
            frame.temperature = 90.0f + static_cast<float>(f % 3);
            frame.volume = static_cast<float>(1000.0 + v + settle * std::exp(-f / 40.0));
            t.frames.push_back(frame);
        }
        return t;
    };
    PropertyRequest r;
    r.on.compressibility = r.on.density = true;

    const FitTrajectory npt = run(4, 0.0, 1);
    const ComputedProperties c = EvaluateProperties(Inputs(Write(npt)), r);
    ASSERT_EQ(c.compressibility.reason, Reason::none) << ReasonSentence(c, Property::compressibility);
    double sumV = 0.0, sumT = 0.0, sumVV = 0.0;
    for (const FitFrame& f : npt.frames) {
        sumV += f.volume;
        sumT += f.temperature;
        sumVV += double(f.volume) * f.volume;
    }
    const double meanV = sumV / 400.0, meanT = sumT / 400.0;
    // The variance about the run's own mean, given back the mean's share
    // (g/n, a few % here).
    const double kappa = (sumVV / 400.0 - meanV * meanV) / (meanT * meanV) * kKappaUnit;
    EXPECT_GT(c.compressibility.value / kappa, 1.0);
    EXPECT_LT(c.compressibility.value / kappa, 1.06);

    // Over 30 runs the errors shown match the values' spread.
    double sum = 0.0, square = 0.0, errors = 0.0;
    const int runs = 30;
    for (std::uint64_t seed = 2; seed < 2 + runs; ++seed) {
        const ComputedProperties k = EvaluateProperties(Inputs(Write(run(4, 0.0, seed), "seed.sim")), r);
        sum += k.compressibility.value;
        square += k.compressibility.value * k.compressibility.value;
        errors += k.compressibility.error / runs;
    }
    const double spread = std::sqrt(square / runs - (sum / runs) * (sum / runs));
    EXPECT_NEAR(errors / spread, 1.0, 0.35) << "mean error " << errors << ", spread " << spread;

    // Runs of ten correlation times (200 volumes of memory 0.9) give the
    // true κ on average: the variance about a short run's own mean alone
    // falls about a tenth short, 4 errors of this mean over 400 runs.
    auto shortRun = [](std::uint64_t seed) {
        FitTrajectory t;
        t.kinds = {FitKind("Ar", 10, {39.948f})};
        t.totalSteps = 20000;
        t.ensemble = 4;
        Gauss gauss(seed);
        double v = 10.0 * gauss();
        for (int f = 0; f < 200; ++f) {
            FitFrame frame;
            frame.temperature = 90.0f;
            frame.volume = static_cast<float>(1000.0 + v);
            t.frames.push_back(frame);
            v = 0.9 * v + 10.0 * std::sqrt(1.0 - 0.81) * gauss();
        }
        return t;
    };
    const double truth = 100.0 / (90.0 * 1000.0) * kKappaUnit; // ⟨δV²⟩ = 100 Å⁶
    PropertyRequest kappaOnly;
    kappaOnly.on.compressibility = true;
    double shortSum = 0.0, shortSquare = 0.0;
    const int shortRuns = 400;
    for (int seed = 1; seed <= shortRuns; ++seed) {
        const double k =
            EvaluateProperties(Inputs(Write(shortRun(static_cast<std::uint64_t>(500 + seed)), "short.sim")), kappaOnly)
                .compressibility.value;
        shortSum += k / shortRuns;
        shortSquare += k * k / shortRuns;
    }
    const double meanError = std::sqrt((shortSquare - shortSum * shortSum) / (shortRuns - 1));
    EXPECT_NEAR(shortSum, truth, 2.5 * meanError) << "mean of " << shortRuns << " runs against " << truth;

    struct Case {
        const char* what;
        FitTrajectory t;
        Reason reason;
        const char* says;
    };
    const Case cases[] = {
        {"NPH", run(3, 0.0, 1), Reason::adiabatic, "adiabatic compressibility"},
        {"NVT", run(2, 0.0, 1), Reason::constantVolume, "constant"},
    };
    for (const Case& k : cases) {
        const ComputedProperties d = EvaluateProperties(Inputs(Write(k.t, "case.sim")), r);
        EXPECT_EQ(d.compressibility.reason, k.reason) << k.what;
        const std::string reason = ReasonSentence(d, Property::compressibility);
        EXPECT_NE(reason.find(k.says), std::string::npos) << k.what << ": " << reason;
    }

    // A settling start is never a plain value: a drift, or too short to
    // judge where the later half's noise cannot be established.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        const ComputedProperties d = EvaluateProperties(Inputs(Write(run(4, 150.0, seed), "settle.sim")), r);
        const std::string reason = ReasonSentence(d, Property::compressibility);
        EXPECT_TRUE(d.compressibility.reason == Reason::notInEquilibrium ||
                    d.compressibility.reason == Reason::tooShortToJudge)
            << "seed " << seed << ": " << reason;
        if (d.compressibility.reason == Reason::notInEquilibrium)
            EXPECT_NE(reason.find("the volume drifts from 10"), std::string::npos) << reason;
    }
}

// One rule for the volume, the density and the cell: a drift of the volume
// refuses all three; a cell value that drifts at constant volume refuses
// the cell; a short stationary run is too short to judge, never drifting.
TEST_F(FitEvaluationTest, OneEquilibriumRuleForVolumeDensityAndCell)
{
    // A cubic cell shrinking by 1 % of its volume, a hundredth of what the
    // density's own rule of 2 % between halves once let pass.
    auto shrinking = [](double shrink, std::uint64_t seed, int frames, double memory) {
        FitTrajectory t;
        t.kinds = {FitKind("Ar", 10, {39.948f})};
        t.totalSteps = 100 * frames;
        t.ensemble = 4;
        Gauss gauss(seed);
        double v = 0.0;
        for (int f = 0; f < frames; ++f) {
            v = memory * v + std::sqrt(1.0 - memory * memory) * 1.5 * gauss();
            FitFrame frame;
            frame.volume = static_cast<float>(24000.0 * (1.0 - shrink * f / frames) + v);
            const float side = std::cbrt(frame.volume);
            frame.cellValues = {side, side, side, 90, 90, 90};
            t.frames.push_back(frame);
        }
        return t;
    };
    PropertyRequest r;
    r.on.density = r.on.cell = r.on.compressibility = true;
    const ComputedProperties c = EvaluateProperties(Inputs(Write(shrinking(0.01, 1, 400, 0.5))), r);
    EXPECT_EQ(c.compressibility.reason, Reason::notInEquilibrium);
    EXPECT_EQ(c.density.reason, Reason::notInEquilibrium);
    for (const Estimate& e : c.cell)
        EXPECT_EQ(e.reason, Reason::notInEquilibrium);
    EXPECT_EQ(c.driftingCellValue, -1) << "the volume's drift";

    // An angle that drifts while the volume stays.
    FitTrajectory sheared = SteadyWater(400);
    for (std::size_t f = 0; f < sheared.frames.size(); ++f)
        sheared.frames[f].cellValues[5] = 90.0f + 0.01f * static_cast<float>(f) + 0.1f * static_cast<float>(f % 2);
    const ComputedProperties s = EvaluateProperties(Inputs(Write(sheared, "sheared.sim")), r);
    EXPECT_EQ(s.cell[5].reason, Reason::notInEquilibrium);
    EXPECT_EQ(s.driftingCellValue, 5);
    EXPECT_EQ(s.density.reason, Reason::none);
    EXPECT_NE(ReasonSentence(s, Property::cell).find("γ drifts"), std::string::npos);
    EXPECT_NE(ReasonSentence(s, Property::cell).find("has not settled within the steps read"), std::string::npos)
        << ReasonSentence(s, Property::cell);

    // A volume that falls by 30 % over the first 5 ps of 20 (stored every
    // 10 fs) and then stays: not in equilibrium, naming the stored step from
    // which it has settled; from there the values are given.
    // Its noise is 1 % of it with a memory of 0.3 ps.
    FitTrajectory fall = shrinking(0.0, 7, 2000, 0.0);
    Gauss gauss(7);
    const double memory = std::exp(-1.0 / 30.0);
    double noise = gauss();
    for (std::size_t f = 0; f < fall.frames.size(); ++f) {
        noise = memory * noise + std::sqrt(1.0 - memory * memory) * gauss();
        fall.frames[f].volume =
            static_cast<float>(12000.0 * (1.0 + 0.01 * noise + 0.43 * std::exp(-static_cast<double>(f) / 150.0)));
        const float side = std::cbrt(fall.frames[f].volume);
        fall.frames[f].cellValues = {side, side, side, 90, 90, 90};
    }
    EvaluationInputs in = Inputs(Write(fall, "fall.sim"));
    const ComputedProperties settling = EvaluateProperties(in, r);
    EXPECT_EQ(settling.density.reason, Reason::notInEquilibrium);
    EXPECT_GE(settling.volumeSettledFrom, 30000);
    EXPECT_LE(settling.volumeSettledFrom, 100000);
    const std::string named = ReasonSentence(settling, Property::density);
    EXPECT_NE(named.find("It has settled from stored step " + std::to_string(settling.volumeSettledFrom) + " on"),
              std::string::npos)
        << named;
    in.fromStep = settling.volumeSettledFrom;
    const ComputedProperties settled = EvaluateProperties(in, r);
    EXPECT_EQ(settled.density.reason, Reason::none) << PropertyNotes(settled);

    // Stationary runs of 5 to 10 of the volume's correlation times.
    int drifting = 0;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        const double memory = std::exp(-1.0 / 60.0); // 60 stored steps
        const ComputedProperties k =
            EvaluateProperties(Inputs(Write(shrinking(0.0, seed, 300 + 15 * static_cast<int>(seed), memory), "short.sim")), r);
        drifting += k.compressibility.reason == Reason::notInEquilibrium;
        if (k.compressibility.reason == Reason::notInEquilibrium ||
            k.compressibility.reason == Reason::tooShortToJudge) {
            EXPECT_EQ(k.density.reason, k.compressibility.reason) << seed;
        }
    }
    EXPECT_LE(drifting, 1) << "of 20 stationary runs";
}

// Each value the notes give carries its error and its halves, which are
// those of each half of the steps on their own.
TEST_F(FitEvaluationTest, NotesGiveEachValueWithItsErrorAndHalves)
{
    FitTrajectory t = Walkers(200, 64, 0, 0.6, 11);
    t.ensemble = 4;
    Gauss gauss(12);
    for (std::size_t f = 0; f < t.frames.size(); ++f) {
        t.frames[f].volume = static_cast<float>(1000.0 + 5.0 * gauss());
        t.frames[f].cellValues = {10.0f + 0.01f * static_cast<float>(gauss()), 10, 10, 90, 90, 90};
    }
    EvaluationInputs in = Inputs(Write(t));
    in.charges = {0.0, 0.0};
    const ComputedProperties c = EvaluateProperties(in, All());
    auto half = [&](std::size_t from, std::size_t to, auto value) {
        std::vector<double> v;
        for (std::size_t f = from; f < to; ++f)
            v.push_back(value(t.frames[f]));
        double m = 0.0, m2 = 0.0;
        for (double x : v) {
            m += x / v.size();
            m2 += x * x / v.size();
        }
        return std::pair {m, m2 - m * m};
    };
    auto volume = [](const FitFrame& f) { return double(f.volume); };
    const double mass = 64 * 39.948f * 1.6605778811026236;
    for (std::size_t h = 0; h < 2; ++h) {
        const auto [meanV, varV] = half(h ? 100 : 0, h ? 200 : 100, volume);
        EXPECT_NEAR(h ? c.density.halves.second : c.density.halves.first, mass / meanV, 1e-6) << h;
        EXPECT_NEAR(h ? c.compressibility.halves.second : c.compressibility.halves.first,
                    varV / (300.0 * meanV) * kKappaUnit, 1e-6 * kKappaUnit)
            << h;
        const auto [meanA, varA] = half(h ? 100 : 0, h ? 200 : 100, [](const FitFrame& f) { return double(f.cellValues[0]); });
        (void)varA;
        EXPECT_NEAR(h ? c.cell[0].halves.second : c.cell[0].halves.first, meanA, 1e-5) << h;
    }
    const std::string notes = PropertyNotes(c, 0);
    for (const Estimate* e : {&c.density, &c.compressibility, &c.selfDiffusion[0]}) {
        ASSERT_TRUE(e->Given()) << notes;
        EXPECT_GT(e->error, 0.0);
        EXPECT_NE(notes.find(WithError(e->value, e->error)), std::string::npos) << WithError(e->value, e->error) << "\n" << notes;
    }
    EXPECT_NE(notes.find("Density: " + WithError(c.density.value, c.density.error) + " g/cm³ (halves " +
                         SentenceNumber(c.density.halves.first, 4) + " and " + SentenceNumber(c.density.halves.second, 4) + ")."),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("Self-diffusion of Ar: " + WithError(c.selfDiffusion[0].value, c.selfDiffusion[0].error)),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("Cell lengths a, b, c: " + WithError(c.cell[0].value, c.cell[0].error)), std::string::npos)
        << notes;
    // No charges: ε is 1 exactly; no stress: no viscosity, and it says why.
    EXPECT_EQ(c.dielectric.value, 1.0);
    EXPECT_NE(notes.find("Static dielectric constant: 1.000 ± 0 (halves 1.00 and 1.00)."), std::string::npos) << notes;
    EXPECT_NE(notes.find("Shear viscosity not available: the shear stress is zero"), std::string::npos) << notes;
}

// Numbers in sentences: significant digits, never "-0", and a value to the
// place of its error.
TEST_F(FitEvaluationTest, NumbersInSentences)
{
    for (auto [v, digits, text] : {std::tuple {-0.0001, 2, "-0.00010"}, {-0.004, 2, "-0.0040"}, {0.6712, 2, "0.67"},
                                   {41234.6, 5, "41235"}, {2.3456, 3, "2.35"}, {-0.0, 3, "0"}, {0.0, 3, "0"}})
        EXPECT_EQ(SentenceNumber(v, digits), text) << v;
    for (auto [v, e, text] : {std::tuple {1.386192, 0.00213, "1.3862 ± 0.0021"}, {2855.3, 12.3, "2855 ± 12"},
                              {0.656, 0.1, "0.66 ± 0.10"}, {-0.00004, 0.003, "0.0000 ± 0.0030"},
                              {1.3, 0.0, "1.300 ± 0"}, {1.3, std::nan(""), "1.300"}})
        EXPECT_EQ(WithError(v, e), text) << v << " ± " << e;
    ComputedProperties c;
    c.viscosity.reason = Reason::stressUnresolved;
    c.storedStepSpacing = 500.0;
    for (double time : {0.0004, 212.6, 499.9}) {
        c.shearCorrelationTime = time;
        const std::string reason = ReasonSentence(c, Property::viscosity);
        EXPECT_EQ(reason.find("-0"), std::string::npos) << reason;
        EXPECT_NE(reason.find("the 500 fs between two stored steps"), std::string::npos) << reason;
    }
    // One trust limit with the analysis program: an error of a quarter of the value.
    c.viscosity.reason = Reason::largeError;
    c.viscosity.error = 0.243;
    EXPECT_NE(ReasonSentence(c, Property::viscosity).find("is more than 25 % of its value"), std::string::npos)
        << ReasonSentence(c, Property::viscosity);
    c.viscosity.reason = Reason::plateauLate;
    c.steps = 5000;
    c.storedStepSpacing = 4.0;
    c.viscosityWindow[1] = 1040.0;
    EXPECT_NE(ReasonSentence(c, Property::viscosity)
                  .find("its plateau ends at a lag of 1.04 ps, and the 20 ps read are less than 32 times as long"),
              std::string::npos)
        << ReasonSentence(c, Property::viscosity);
}

namespace {

// A run of 10 argon atoms in a constant cell whose stored steps (100 steps
// apart from step 100) carry these temperatures.
FitTrajectory AtTemperatures(const std::vector<double>& kelvin)
{
    FitTrajectory t;
    t.kinds = {FitKind("Ar", 10, {39.948f})};
    t.totalSteps = 100 * static_cast<int>(kelvin.size());
    t.ensemble = 2;
    for (double k : kelvin) {
        FitFrame f;
        f.temperature = static_cast<float>(k);
        t.frames.push_back(f);
    }
    return t;
}

// Temperatures about `mean` with spread `spread`, correlated over `time`
// stored steps, plus `shape` of the step's index.
template <typename Shape>
std::vector<double> Temperatures(std::size_t n, double mean, double spread, double time, std::uint64_t seed,
                                 Shape shape)
{
    Gauss gauss(seed);
    const double memory = std::exp(-1.0 / time);
    std::vector<double> t(n);
    double noise = spread * gauss();
    for (std::size_t i = 0; i < n; ++i) {
        noise = memory * noise + std::sqrt(1.0 - memory * memory) * spread * gauss();
        t[i] = mean + noise + shape(static_cast<double>(i));
    }
    return t;
}

} // namespace

// Steps read across a melt and a cooling, or of an NVE run that cools, are
// not at one state: every value reads not in equilibrium, with the
// temperature's drift and the step from which it has settled; a run whose
// temperature only fluctuates is left alone, and one too short to judge is
// never called not in equilibrium.
TEST_F(FitEvaluationTest, StepsNotAtOneTemperatureAreNotInEquilibrium)
{
    // Argon held at 250 K for its first 24 stored steps, then quenched to
    // 90 K, relaxing over 5 stored steps; 400 stored steps in all.
    const auto melt = [](double i) { return i < 24.0 ? 160.0 : 160.0 * std::exp(-(i - 24.0) / 5.0); };
    FitTrajectory quench = Walkers(400, 32, 8, 0.6, 3);
    const std::vector<double> kelvin = Temperatures(400, 90.0, 4.5, 2.0, 3, melt);
    for (std::size_t f = 0; f < kelvin.size(); ++f)
        quench.frames[f].temperature = static_cast<float>(kelvin[f]);
    quench.ensemble = 2;
    EvaluationInputs in = Inputs(Write(quench));
    in.charges = {0.0, 0.0};
    const ComputedProperties c = EvaluateProperties(in, All());
    for (const Estimate* e : {&c.density, &c.selfDiffusion[0], &c.cell[0], &c.cell[5]})
        EXPECT_EQ(e->reason, Reason::temperatureDrifts);
    EXPECT_EQ(c.compressibility.reason, Reason::constantVolume) << "not available weighs more";
    EXPECT_EQ(c.selfDiffusion[1].reason, Reason::noDiffusion);
    EXPECT_EQ(StandingOf(c.density.reason), Standing::notInEquilibrium);
    // It settles within a few relaxation times of the quench at step 2500.
    EXPECT_GE(c.temperatureSettledFrom, 2500);
    EXPECT_LE(c.temperatureSettledFrom, 6000);
    const std::string notes = PropertyNotes(c);
    EXPECT_NE(notes.find("the temperature drifts from " + SentenceNumber(c.temperatureHalves.first, 4) + " to " +
                         SentenceNumber(c.temperatureHalves.second, 4) + " K"),
              std::string::npos)
        << notes;
    EXPECT_NE(notes.find("settled from stored step " + std::to_string(c.temperatureSettledFrom)), std::string::npos)
        << notes;
    // From there on the steps are at one state and the values are given.
    in.fromStep = c.temperatureSettledFrom;
    const ComputedProperties later = EvaluateProperties(in, All());
    EXPECT_EQ(later.density.reason, Reason::none) << PropertyNotes(later);
    EXPECT_TRUE(later.selfDiffusion[0].Given()) << PropertyNotes(later);

    // Over many seeds: an NVE run cooling by 15 K drifts, without a settled
    // start, and one cooling by 4 K is never taken as settled; a stationary
    // one whose steps span 5 to 10 of the temperature's correlation times
    // is called drifting in under 5 % of them (too short to judge is no
    // drift); one of many correlation times reads settled.
    const int seeds = 60;
    int cooling = 0, unsettled = 0, slow = 0, shortDrifts = 0, longSettled = 0;
    PropertyRequest density = Only(&PropertySwitches::density);
    auto evaluate = [&](const std::vector<double>& kelvin) {
        return EvaluateProperties(Inputs(Write(AtTemperatures(kelvin), "t.sim")), density);
    };
    for (int seed = 1; seed <= seeds; ++seed) {
        const auto s = static_cast<std::uint64_t>(100 + seed);
        const auto n = static_cast<std::size_t>(300 + 2 * seed);
        const ComputedProperties nve =
            evaluate(Temperatures(400, 100.0, 1.0, 2.0, s, [](double i) { return -i / 400.0 * 15.0; }));
        cooling += nve.density.reason == Reason::temperatureDrifts;
        unsettled += nve.temperatureSettledFrom < 0;
        slow +=
            evaluate(Temperatures(400, 100.0, 1.0, 2.0, s, [](double i) { return -i / 400.0 * 4.0; })).density.reason !=
            Reason::none;
        const ComputedProperties stationary =
            evaluate(Temperatures(n, 90.0, 4.5, n / 7.0, s, [](double) { return 0.0; }));
        shortDrifts += stationary.density.reason == Reason::temperatureDrifts;
        EXPECT_NE(stationary.density.reason, Reason::notInEquilibrium) << seed;
        longSettled +=
            evaluate(Temperatures(n, 90.0, 4.5, 2.0, s, [](double) { return 0.0; })).density.reason == Reason::none;
    }
    EXPECT_GE(cooling, 0.95 * seeds);
    EXPECT_GE(unsettled, 0.95 * seeds);
    EXPECT_GE(slow, 0.95 * seeds);
    EXPECT_LT(shortDrifts, 0.05 * seeds);
    EXPECT_GE(longSettled, 0.9 * seeds);
}
