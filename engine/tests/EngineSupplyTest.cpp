// Deposition runs: molecules supplied over the top of a slab arrive during
// the run, never onto atoms already there, moving as their record says.
#include "EngineRunFixture.h"
#include "EwaldReference.h"

#include "EngineLog.h"
#include "LammpsRun.h"
#include "InputLimits.h"
#include "SupplySchedule.h"
#include "SystemModel.h"
#include "VeltBS/ByteCodec.h"
#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"

#include <lammps/library.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

using namespace velt::db;
using namespace engine_test;

namespace {

constexpr double kPi = std::numbers::pi;

double MinimumImageDistance(const SimFrame& f, std::size_t i, std::size_t j)
{
    const auto ri = Cartesian(f, i), rj = Cartesian(f, j);
    double d[3] = {ri[0] - rj[0], ri[1] - rj[1], ri[2] - rj[2]};
    // A rectangular cell, periodic in x and y.
    for (int k = 0; k < 2; ++k) {
        const double l = f.cell[static_cast<std::size_t>(4 * k)];
        d[k] -= l * std::nearbyint(d[k] / l);
    }
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

} // namespace

TEST_F(EngineRun, SuppliedMoleculesArriveApartWithinTheirConeAtTheirTemperature)
{
    const int count = 150, stored = 30;
    const double temperature = 1000.0;
    const std::array<double, 3> angles {160.0, 45.0, 20.0};
    const EngineInput in = SlabWithSupply(3, 30.0, count, temperature, angles, stored * 500, 500);
    ASSERT_EQ(Run("deposit", in), 0) << ReadText(File("deposit.err"));
    EXPECT_NE(ReadText(File("deposit.sts")).find(EngineFiles::kNormalEndMarker), std::string::npos);

    const SimFile sim = ReadSim(File("deposit.sim"));
    EXPECT_TRUE(MagicNo::IsSimSp(sim.magic));
    ASSERT_EQ(sim.frames.size(), std::size_t(stored));
    const std::size_t slab = 36;
    EXPECT_EQ(sim.atoms, std::int32_t(slab));
    const SimFrame& last = sim.frames.back();
    EXPECT_EQ(last.atoms, std::int32_t(slab + count));
    EXPECT_EQ(last.molecules, (std::vector<std::int32_t> {std::int32_t(slab), count}));
    {
        // The viewers' reader follows the molecules as they arrive.
        velt::base::CFile64 file;
        ASSERT_TRUE(file.Open(File("deposit.sim").c_str(), CFile::modeRead));
        KesDbSim viewer;
        viewer.ReadHead(&file);
        ASSERT_EQ(viewer.storedSteps, stored);
        viewer.ReadStep(&file, 1);
        EXPECT_EQ(viewer.curAtoms, std::int32_t(slab) + count / stored);
        viewer.ReadStep(&file, stored);
        EXPECT_EQ(viewer.curAtoms, std::int32_t(slab) + count);
        EXPECT_EQ(viewer.curMoleculeCount, (std::vector<int> {int(slab), count}));
        EXPECT_EQ(viewer.x[slab + count - 1], last.x.back());
    }

    // Molecules (here single atoms) never meet closer than 1 A.
    double closest = 1e9;
    for (const auto& f : sim.frames) {
        ASSERT_EQ(f.x.size(), std::size_t(f.atoms));
        EXPECT_EQ(f.atoms, f.molecules[0] + f.molecules[1]);
        for (std::size_t i = 0; i < f.x.size(); ++i)
            for (std::size_t j = i + 1; j < f.x.size(); ++j)
                closest = std::min(closest, MinimumImageDistance(f, i, j));
    }
    EXPECT_GT(closest, 1.0);

    // At its first stored step each molecule moves as it was sent: within
    // the cone about the direction of incidence, at the record's temperature.
    const double th = angles[0] * kPi / 180.0, ph = angles[1] * kPi / 180.0;
    const double d0[3] = {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
    const double mass = 4.0026, dt = in.timeStep;
    std::vector<double> kinetic; // kcal/mol
    double widest = 0.0;
    std::size_t seen = 0;
    for (const auto& f : sim.frames) {
        for (std::size_t m = seen; m < std::size_t(f.molecules[1]); ++m) {
            const std::size_t i = slab + m;
            // Fractional displacement per step into Å/fs.
            const double v[3] = {f.vx[i] * f.cell[0] / dt, f.vy[i] * f.cell[4] / dt, f.vz[i] * f.cell[8] / dt};
            const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            widest = std::max(widest, std::acos(std::clamp((v[0] * d0[0] + v[1] * d0[1] + v[2] * d0[2]) / speed,
                                                           -1.0, 1.0)) * 180.0 / kPi);
            // ½ m v² with m in g/mol and v in Å/fs, into kcal/mol.
            kinetic.push_back(0.5 * mass * speed * speed / 4.184e-4);
        }
        seen = std::size_t(f.molecules[1]);
    }
    ASSERT_EQ(kinetic.size(), std::size_t(count));
    EXPECT_LE(widest, angles[2] + 0.01);
    EXPECT_GT(widest, 0.5 * angles[2]); // the cone is used, not just its axis
    const double expected = 1.5 * 0.0019872042586408316 * temperature;
    EXPECT_NEAR(Mean(kinetic), expected, 0.2 * expected);
}

TEST_F(EngineRun, MoleculesLeftOutAreCountedInOneLine)
{
    // 300 molecules over a supply region of 0.8 A x 0.8 A: few find a place.
    const int count = 300, stored = 10;
    EngineInput in = SlabWithSupply(3, 30.0, count, 300.0, {180.0, 0.0, 0.0}, stored * 100, 100);
    in.supplyValues = {0.0, 0.0, 0.05, 0.05};
    ASSERT_EQ(Run("crowd", in), 0) << ReadText(File("crowd.err"));
    const std::string status = ReadText(File("crowd.sts"));
    const std::string warnings = ReadText(File("crowd.kes"));
    EXPECT_NE(status.find(EngineFiles::kNormalEndMarker), std::string::npos);
    const SimFile sim = ReadSim(File("crowd.sim"));
    ASSERT_EQ(sim.frames.size(), std::size_t(stored));
    const int arrived = sim.frames.back().molecules[1];
    ASSERT_LT(arrived, count);
    const std::string line = std::to_string(count - arrived) + " of " + std::to_string(count) +
                             " supplied molecules found no free place in the supply region and were left out.";
    EXPECT_NE(status.find(line), std::string::npos) << status;
    EXPECT_NE(warnings.find(line), std::string::npos) << warnings.substr(0, 2000);
    // One line, not one a molecule.
    std::size_t lines = 0;
    for (std::size_t at = warnings.find("left out"); at != std::string::npos; at = warnings.find("left out", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << warnings.substr(0, 2000);

    // Every molecule placed: no line.
    const EngineInput roomy = SlabWithSupply(3, 30.0, 10, 300.0, {180.0, 0.0, 0.0}, 500, 100);
    ASSERT_EQ(Run("roomy", roomy), 0) << ReadText(File("roomy.err"));
    EXPECT_EQ(ReadText(File("roomy.sts")).find("left out"), std::string::npos);
}

namespace {

// A change to a good input and the words the engine's refusal must hold.
struct RefusalCase {
    const char* what;
    std::function<void(EngineInput&)> change;
    const char* expected;
};

void ExpectRefusedNaming(const EngineInput& base, const std::vector<RefusalCase>& cases)
{
    for (const auto& c : cases) {
        EngineInput in = base;
        c.change(in);
        try {
            velt::engine::BuildModelWithinLimits(in);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const velt::engine::UnsupportedInput& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

} // namespace

TEST_F(EngineRun, SupplyRunsRefuseWhatTheyCannotHoldAndThermostatFlagOne)
{
    const EngineInput base = SlabWithSupply(3, 30.0, 10, 300.0, {180.0, 0.0, 0.0}, 500, 100);
    const std::vector<RefusalCase> cases = {
        {"pressure", [](EngineInput& in) { in.ensemble = 4; }, "cannot keep a pressure"},
        {"NVT without flag 1", [](EngineInput& in) { in.ensemble = 2; }, "no placement has it"},
        {"NVE with flag 1", [](EngineInput& in) { in.motionFlag[3] = 1; }, "an NVE run cannot do"},
        {"flag 2", [](EngineInput& in) { in.motionFlag[0] = 2; }, "has motion flag 2"},
        {"cone reaching upwards",
         [](EngineInput& in) { in.supplies[0].angles = {100.0 * kPi / 180.0, 0.0, 20.0 * kPi / 180.0}; },
         "must point down"},
        {"region beyond the face", [](EngineInput& in) { in.supplyValues = {0.5, 0.0, 0.6, 1.0}; },
         "does not lie over"},
        {"tilted c axis", [](EngineInput& in) { in.cellAngle[1] = 80.0; }, "normal to the ab plane"},
        {"placed supplied kind", [](EngineInput& in) { in.supplies.push_back(in.supplies[0]); },
         "is a supplied kind"},
    };
    ExpectRefusedNaming(base, cases);

    // NVT with the slab thermostatted: the arrivals move freely beside it.
    EngineInput nvt = base;
    nvt.ensemble = 2;
    std::fill(nvt.motionFlag.begin(), nvt.motionFlag.end(), 1);
    ASSERT_EQ(Run("nvt", nvt), 0) << ReadText(File("nvt.err"));
    const SimFile sim = ReadSim(File("nvt.sim"));
    ASSERT_FALSE(sim.frames.empty());
    EXPECT_EQ(sim.frames.back().molecules, (std::vector<std::int32_t> {36, 10}));
}

TEST_F(EngineRun, SuppliedWaterArrivesWholeInALengthenedCellAndRigidWaterStaysRigid)
{
    // A tall cell, as the supply height makes it: the molecules keep their
    // own shape whatever the cell's height.
    const int count = 20, stored = 10;
    const EngineInput in = SlabWithWaterSupply(40.0, count, stored * 200, 200);
    ASSERT_EQ(Run("water", in), 0) << ReadText(File("water.err"));
    const SimFile sim = ReadSim(File("water.sim"));
    ASSERT_EQ(sim.frames.size(), std::size_t(stored));
    const std::size_t slab = 36;
    EXPECT_EQ(sim.frames.back().molecules, (std::vector<std::int32_t> {std::int32_t(slab), count}));
    EXPECT_EQ(sim.frames.back().atoms, std::int32_t(slab + 3 * count));

    const auto moleculeOf = [&](std::size_t i) { return i < slab ? i : slab + (i - slab) / 3; };
    double closest = 1e9, firstLongest = 0.0, firstShortest = 1e9, longest = 0.0;
    std::size_t seen = 0;
    for (const auto& f : sim.frames) {
        ASSERT_EQ(f.x.size(), std::size_t(f.atoms));
        for (std::size_t i = 0; i < f.x.size(); ++i)
            for (std::size_t j = i + 1; j < f.x.size(); ++j)
                if (moleculeOf(i) != moleculeOf(j))
                    closest = std::min(closest, MinimumImageDistance(f, i, j));
        for (std::size_t m = 0; m < std::size_t(f.molecules[1]); ++m) {
            const std::size_t o = slab + 3 * m;
            for (std::size_t h : {o + 1, o + 2}) {
                const double d = MinimumImageDistance(f, o, h);
                longest = std::max(longest, std::fabs(d - 1.0));
                if (m >= seen) { // as it was sent
                    firstLongest = std::max(firstLongest, d);
                    firstShortest = std::min(firstShortest, d);
                }
            }
        }
        seen = std::size_t(f.molecules[1]);
    }
    EXPECT_GT(closest, 1.0);
    EXPECT_NEAR(firstShortest, 1.0, 1e-3);
    EXPECT_NEAR(firstLongest, 1.0, 1e-3);
    EXPECT_LT(longest, 0.1);

    // Rigid water: the constraints hold every molecule from its arrival on.
    EngineInput rigid = in;
    rigid.intraFunctions.clear();
    rigid.bondedKinds[0].constraintMethod = 2;
    rigid.bondedKinds[0].constraint1 = {1, 1, 2};
    rigid.bondedKinds[0].constraint2 = {2, 3, 3};
    rigid.bondedKinds[0].distance = {1.0, 1.0, 1.632993};
    ASSERT_EQ(Run("rigid", rigid), 0) << ReadText(File("rigid.err"));
    const SimFile held = ReadSim(File("rigid.sim"));
    ASSERT_EQ(held.frames.size(), std::size_t(stored));
    EXPECT_EQ(held.frames.back().molecules, (std::vector<std::int32_t> {std::int32_t(slab), count}));
    double worst = 0.0;
    for (const auto& f : held.frames)
        for (std::size_t m = 0; m < std::size_t(f.molecules[1]); ++m) {
            const std::size_t o = slab + 3 * m;
            worst = std::max({worst, std::fabs(MinimumImageDistance(f, o, o + 1) - 1.0),
                              std::fabs(MinimumImageDistance(f, o, o + 2) - 1.0),
                              std::fabs(MinimumImageDistance(f, o + 1, o + 2) - 1.632993)});
        }
    EXPECT_LT(worst, 1e-3) << "largest deviation from the constrained lengths (A)";
}

namespace {

// An argon (1 0 0) slab as the cleaving dialog places it: its lowest layer on
// the bottom face of the cell, four layers of 4 × 4 cells of solid argon,
// held at 40 K (motion flag 1), with argon atoms supplied over it.
EngineInput SlabOnTheBottomFace(int supplied, double supplyTemperature, int totalSteps, int interval)
{
    const double a = 5.26;
    EngineInput in = SlabWithSupply(4, 2 * a + 20.0, supplied, supplyTemperature, {180.0, 0.0, 10.0}, totalSteps,
                                    interval);
    in.cellLength[0] = in.cellLength[1] = 4 * a;
    in.ensemble = 2;
    SetSchedule(in.schedule1, 40.0);
    in.timeStep = 5.0;
    std::vector<double> xyz;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 2; ++k)
                for (const auto& b : basis)
                    xyz.insert(xyz.end(), {(i + b[0]) * a, (j + b[1]) * a, (k + b[2]) * a});
    in.kinds[0].molecules = 128;
    SetPositions(in, xyz);
    std::fill(in.motionFlag.begin(), in.motionFlag.end(), 1);
    // The supplied atoms are argon too.
    in.kinds[1].atomKind = {1};
    in.kinds[1].atomName = {"Ar  "};
    in.kinds[1].mass = {39.948};
    in.atomKindTotal = 1;
    in.interFunctions[0].groups[0].terms = {EngineTerm {{1, 1}, {0.2381, 3.405}}};
    return in;
}

// Mean height (Å) of the first n atoms of a frame.
double CentreHeight(const SimFrame& f, std::size_t n)
{
    double z = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        z += Cartesian(f, i)[2] / double(n);
    return z;
}

} // namespace

// A slab built on the bottom face of its cell stays there: the wall that
// keeps atoms in the open cell does not push it, at a supply of 300 K or 0 K.
TEST_F(EngineRun, ASlabOnTheBottomFaceStaysWhereItWasBuiltWhileAtomsArrive)
{
    for (const double temperature : {300.0, 0.0}) {
        const std::string name = temperature > 0.0 ? "warm" : "cold";
        const EngineInput in = SlabOnTheBottomFace(150, temperature, 2000, 50);
        ASSERT_EQ(Run(name, in), 0) << ReadText(File(name + ".err"));
        const SimFile sim = ReadSim(File(name + ".sim"));
        ASSERT_EQ(sim.frames.size(), 40u);
        // Atoms at rest stay in the supply band, which they fill.
        if (temperature > 0.0) {
            EXPECT_EQ(sim.frames.back().molecules, (std::vector<std::int32_t> {128, 150}));
        }
        // As built: the layers at 0, 2.63, 5.26 and 7.89 A.
        const double built = 0.75 * 5.26;
        double worst = 0.0;
        for (const auto& f : sim.frames)
            worst = std::max(worst, std::fabs(CentreHeight(f, 128) - built));
        EXPECT_LT(worst, 1.0) << name << ": largest shift of the slab's centre (A)";
        // The trajectory holds the cell as built, whatever room the wall takes below it.
        EXPECT_NEAR(sim.frames.back().cell[8], in.cellLength[2], 1e-4) << name;
        EXPECT_NEAR(Cartesian(sim.frames[0], 0)[2], 0.0, 0.5) << name;
    }
}

// The live view draws a supply run's atoms where they are along c, as the
// trajectory viewer does: the slab's bottom layer, which sinks a little
// below the cell's bottom face, is not wrapped to the top of the cell.
TEST_F(EngineRun, ASupplyRunsLiveBlocksWrapAlongAAndBOnly)
{
    const EngineInput in = SlabOnTheBottomFace(20, 300.0, 200, 10);
    Harness().displayed = 1;
    ASSERT_EQ(Run("live", in), 0) << ReadText(File("live.err"));
    ASSERT_FALSE(Harness().blocks.empty());
    for (const auto& b : Harness().blocks) {
        auto at = [&](std::size_t o) { return static_cast<std::int32_t>(velt::base::LoadLittle32(b.data() + o)); };
        EXPECT_EQ(at(0), 1) << "along a";
        EXPECT_EQ(at(4), 1) << "along b";
        EXPECT_EQ(at(8), 0) << "along c";
    }
}

// Long-range Coulomb with the charges arriving only with the supplied
// molecules: rigid SPC/E waters onto an uncharged argon slab.
TEST_F(EngineRun, ChargedMoleculesArriveOnAnUnchargedSlabWithLongRangeCoulomb)
{
    const int count = 40, stored = 20;
    EngineInput in = SlabWithWaterSupply(40.0, count, stored * 20, 20);
    MakeTheWaterSupplyChargedAndRigid(in);
    ASSERT_EQ(Run("spce", in), 0) << ReadText(File("spce.err"));
    EXPECT_NE(ReadText(File("spce.sts")).find(EngineFiles::kNormalEndMarker), std::string::npos);
    const SimFile sim = ReadSim(File("spce.sim"));
    ASSERT_EQ(sim.frames.size(), std::size_t(stored));
    const std::size_t slab = 36;
    const SimFrame& last = sim.frames.back();
    ASSERT_EQ(last.molecules, (std::vector<std::int32_t> {std::int32_t(slab), count}));
    double worst = 0.0, slabTop = -1e9, lowestOxygen = 1e9;
    for (std::size_t i = 0; i < slab; ++i)
        slabTop = std::max(slabTop, Cartesian(last, i)[2]);
    for (std::size_t m = 0; m < std::size_t(count); ++m) {
        const std::size_t o = slab + 3 * m;
        worst = std::max({worst, std::fabs(MinimumImageDistance(last, o, o + 1) - 1.0),
                          std::fabs(MinimumImageDistance(last, o, o + 2) - 1.0)});
        lowestOxygen = std::min(lowestOxygen, Cartesian(last, o)[2]);
    }
    EXPECT_LT(worst, 1e-3) << "O-H (A)";
    EXPECT_GT(lowestOxygen, slabTop) << "no water inside the slab";
    EXPECT_LT(last.monitor[0], 1000.0) << "temperature (K)";
}

// Kinds that meet with no pair potential to keep them apart pass through
// each other: the check run and the run's start say so, naming the kinds.
TEST_F(EngineRun, KindsThatMeetWithoutAPairPotentialAreNamed)
{
    const std::string warning = "No pair potential keeps the atoms of molecule kinds 'Argon' and 'Water' apart";
    struct Case {
        const char* name;
        std::vector<EngineTerm> terms;
        bool warns;
    };
    const std::vector<Case> cases = {
        {"nocross", {EngineTerm {{1, 1}, {0.2381, 3.405}}, EngineTerm {{2, 2}, {0.155, 3.166}}}, true},
        {"zerocross",
         {EngineTerm {{1, 1}, {0.2381, 3.405}}, EngineTerm {{1, 2}, {0.0, 3.28}}, EngineTerm {{2, 2}, {0.155, 3.166}}},
         true},
        {"cross",
         {EngineTerm {{1, 1}, {0.2381, 3.405}}, EngineTerm {{1, 3}, {0.05, 2.5}}, EngineTerm {{2, 2}, {0.155, 3.166}}},
         false},
    };
    for (const auto& c : cases) {
        EngineInput in = SlabWithWaterSupply(40.0, 10, 200, 50);
        in.interFunctions[0].groups[0].terms = c.terms;
        in.intOptions[12] = 2;
        ASSERT_EQ(Run(c.name, in), 0) << ReadText(File(std::string(c.name) + ".err"));
        const std::string msg = ReadText(File(std::string(c.name) + ".msg"));
        EXPECT_EQ(msg.find("Warning: " + warning) != std::string::npos, c.warns) << c.name << "\n" << msg;
        EXPECT_NE(msg.find(c.warns ? "Check finished with 1 warning." : "Check finished with 0 warnings."),
                  std::string::npos)
            << c.name << "\n"
            << msg;
    }

    // A kind without a potential with itself, in a bulk cell.
    EngineInput gas = ArgonLiquid(2, 2, 100, 50, 2.0, 90.0);
    gas.interFunctions[0].groups[0].terms[0].params = {0.0, 3.405};
    gas.intOptions[12] = 2;
    ASSERT_EQ(Run("gas", gas), 0) << ReadText(File("gas.err"));
    EXPECT_NE(ReadText(File("gas.msg")).find("No pair potential keeps the atoms of two molecules of kind 'Argon' apart"),
              std::string::npos)
        << ReadText(File("gas.msg"));

    // The run itself starts, with the warning in its warning file.
    EngineInput run = SlabWithWaterSupply(40.0, 10, 200, 50);
    run.interFunctions[0].groups[0].terms = cases[0].terms;
    ASSERT_EQ(Run("nocrossrun", run), 0) << ReadText(File("nocrossrun.err"));
    EXPECT_NE(ReadText(File("nocrossrun.kes")).find(warning), std::string::npos) << ReadText(File("nocrossrun.kes"));
}

TEST_F(EngineRun, SupplyValuesBeyondWhatTheRunCanHoldAreRefusedNamingThem)
{
    const EngineInput base = SlabWithSupply(3, 30.0, 10, 300.0, {180.0, 0.0, 0.0}, 500, 100);
    const std::vector<RefusalCase> cases = {
        {"a milliard molecules", [](EngineInput& in) { in.supplies[0].items = {{1, 1000000000}}; },
         "sends 1000000000 molecules"},
        {"the largest count", [](EngineInput& in) { in.supplies[0].items = {{1, 2147483647}}; },
         "sends 2147483647 molecules"},
        {"two items beyond the int range",
         [](EngineInput& in) { in.supplies[0].items = {{1, 2000000000}, {1, 2000000000}}; },
         "sends 4000000000 molecules"},
        // The 21.6 x 21.6 x 30 A cell holds about 19,800 atoms 1 A apart.
        {"more than the cell holds", [](EngineInput& in) { in.supplies[0].items = {{1, 30000}}; },
         "sends 30000 molecules of 1 atom, 30000 atoms (30036 with the atoms placed), more than the cell can hold"},
        {"a beam at 1e30 K", [](EngineInput& in) { in.supplies[0].value = 1e30; }, "at 1e+30 K"},
        {"a supply height of 1e12", [](EngineInput& in) { in.cellLength[2] = 1e12; },
         "1e+12 A (lengthened by the supply height)"},
        {"a template atom far out", [](EngineInput& in) { in.supplyTemplate[2][0] = 1e30; }, "lies at 1e+30 A"},
    };
    ExpectRefusedNaming(base, cases);
    // The bound is on atoms: a refusal of molecules of several atoms names both.
    ExpectRefusedNaming(SlabWithWaterSupply(30.0, 10, 500, 100),
                        {{"waters beyond the cell", [](EngineInput& in) { in.supplies[0].items = {{1, 7000}}; },
                          "sends 7000 molecules of 3 atoms, 21000 atoms (21036 with the atoms placed), more than the "
                          "cell can hold"}});

    // The engine refuses the count at once, before any worker or schedule
    // exists, in its own sentence.
    EngineInput huge = base;
    huge.supplies[0].items = {{1, 1000000000}};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run("huge", huge), kRunFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_NE(ReadText(File("huge.err")).find("sends 1000000000 molecules"), std::string::npos)
        << ReadText(File("huge.err"));
    EXPECT_TRUE(Harness().steps.empty());
}

TEST(SupplySchedule, InterleavesTheRecordsEvenlyWithoutHoldingOneEntryAMolecule)
{
    // The order of every molecule by its fraction of the run, the earlier
    // record first where two meet.
    for (const std::vector<std::int64_t>& counts :
         {std::vector<std::int64_t> {2, 3}, {5, 1, 7}, {0, 4}, {3, 3, 9}, {1}}) {
        std::vector<std::pair<double, std::size_t>> keyed;
        for (std::size_t t = 0; t < counts.size(); ++t)
            for (std::int64_t i = 0; i < counts[t]; ++i)
                keyed.push_back({(double(i) + 0.5) / double(counts[t]), t});
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        velt::engine::SupplySchedule schedule(counts);
        ASSERT_EQ(schedule.Total(), std::int64_t(keyed.size()));
        for (std::size_t k = 0; k < keyed.size(); ++k)
            EXPECT_EQ(schedule.Next(), keyed[k].second) << "molecule " << k << " of " << counts.size() << " records";
    }
    // Counts at the top of the int range: the first molecules come at once,
    // in proportion.
    velt::engine::SupplySchedule big({2147483647, 1073741823});
    EXPECT_EQ(big.Total(), 3221225470LL);
    int first = 0;
    for (int k = 0; k < 3000; ++k)
        first += big.Next() == 0;
    EXPECT_EQ(first, 2000);
}


// The cleaving dialog's first plane gives a hexagonal cell: charged waters
// arriving on its uncharged slab run with long-range Coulomb to a normal end,
// the check run too, and stay whole and above the slab.
TEST_F(EngineRun, ChargedMoleculesArriveOnAHexagonalSlabWithLongRangeCoulomb)
{
    const int count = 20, stored = 10;
    EngineInput in = HexagonalSlabWithWaterSupply(4, 2, 20.0, count, stored * 20, 20);
    ASSERT_EQ(Run("hexwater", in), 0) << ReadText(File("hexwater.err"));
    EXPECT_NE(ReadText(File("hexwater.sts")).find(EngineFiles::kNormalEndMarker), std::string::npos);
    const SimFile sim = ReadSim(File("hexwater.sim"));
    ASSERT_EQ(sim.frames.size(), std::size_t(stored));
    const std::size_t slab = 32;
    const SimFrame& last = sim.frames.back();
    ASSERT_EQ(last.molecules, (std::vector<std::int32_t> {std::int32_t(slab), count}));
    EXPECT_NEAR(last.cell[3], 0.5 * last.cell[0], 1e-4) << "the cell keeps its 60 degrees";
    double slabTop = -1e9, lowestOxygen = 1e9, worst = 0.0;
    for (std::size_t i = 0; i < slab; ++i)
        slabTop = std::max(slabTop, Cartesian(last, i)[2]);
    for (std::size_t m = 0; m < std::size_t(count); ++m) {
        const std::size_t o = slab + 3 * m;
        const auto ro = Cartesian(last, o);
        lowestOxygen = std::min(lowestOxygen, ro[2]);
        for (std::size_t hydrogen : {o + 1, o + 2}) {
            const auto rh = Cartesian(last, hydrogen);
            worst = std::max(worst, std::fabs(std::hypot(rh[0] - ro[0], rh[1] - ro[1], rh[2] - ro[2]) - 1.0));
        }
    }
    EXPECT_LT(worst, 1e-3) << "O-H (A)";
    EXPECT_GT(lowestOxygen, slabTop) << "no water inside the slab";
    EXPECT_LT(last.monitor[0], 1000.0) << "temperature (K)";
    // The walls hold every atom between the floor, 3 A under the slab, and
    // the top; the volume is the cell's from the floor up.
    const double floor = -3.0, top = in.cellLength[2];
    for (const auto& f : sim.frames)
        for (std::size_t i = 0; i < f.x.size(); ++i) {
            const double z = Cartesian(f, i)[2];
            ASSERT_TRUE(z > floor - 1e-3 && z < top + 1e-3) << "atom " << i << " at z = " << z;
        }
    const double area = in.cellLength[0] * in.cellLength[1] * std::sqrt(0.75);
    EXPECT_NEAR(last.monitor[2], area * (top - floor), 1e-3 * area * (top - floor)) << "volume (A**3)";

    in.intOptions[12] = 2;
    ASSERT_EQ(Run("hexcheck", in), 0) << ReadText(File("hexcheck.err"));
    EXPECT_NE(ReadText(File("hexcheck.msg")).find("Check finished"), std::string::npos);
}

// The long-range Coulomb's mesh grows with the cell and the charges to
// come: a leaning cell 2 km wide that a million waters arrive in would
// need billions of points whatever its real-space cut-off, and is refused
// before the run, the refusal naming the points and the mesh.
TEST_F(EngineRun, LongRangeMeshesBeyondWhatARunCanHoldAreRefused)
{
    const EngineInput base = HexagonalSlabWithWaterSupply(4, 2, 20.0, 20, 100, 50);
    EXPECT_LT(velt::engine::ChooseSupplyCoulomb(velt::engine::BuildSystemModel(base)).mesh.Points(),
              std::int64_t(1000000));
    ExpectRefusedNaming(base,
                        {{"a cell 2 km wide with a million waters to come",
                          [](EngineInput& in) {
                              in.cellLength[0] = in.cellLength[1] = 2000.0;
                              in.supplies[0].items = {{1, 1000000}};
                          },
                          "needs a PPPM mesh of "}});
}

// Ions placed in a slab of a hexagonal cell, and the same ions in the
// rectangular cell of twice its area that repeats the same lattice: with the
// slab correction the energy there is twice the energy here, as the Ewald
// sums of the hexagonal cell and PPPM of the rectangular one find it.
TEST_F(EngineRun, LongRangeCoulombOfAHexagonalSlabIsThatOfItsRectangularCell)
{
    const double side = 16.0, height = 30.0, root3 = std::sqrt(3.0);
    // Six cation-anion pairs at least 3 A apart, over 3 to 12 A.
    std::mt19937 random(72);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::array<double, 3>> ions;
    auto apart = [&](const std::array<double, 3>& r) {
        for (const auto& q : ions)
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j)
                    if (std::hypot(r[0] - q[0] + (i + 0.5 * j) * side, r[1] - q[1] + j * 0.5 * root3 * side,
                                   r[2] - q[2]) < 3.0)
                        return false;
        return true;
    };
    while (ions.size() < 12) {
        const double u = unit(random), v = unit(random);
        const std::array<double, 3> r {(u + 0.5 * v) * side, 0.5 * root3 * v * side, 3.0 + 9.0 * unit(random)};
        if (apart(r))
            ions.push_back(r);
    }
    auto input = [&](bool rectangular) {
        EngineInput in = SlabWithSupply(3, height, 1, 300.0, {180.0, 0.0, 0.0}, 100, 100);
        in.cellLength = {side, rectangular ? root3 * side : side, height};
        in.cellAngle = {90.0, 90.0, rectangular ? 90.0 : 60.0};
        const int copies = rectangular ? 2 : 1;
        EngineMoleculeKind cation = in.kinds[0], anion = in.kinds[0], supplied = in.kinds[1];
        cation.name = "Cation";
        cation.molecules = 6 * copies;
        cation.atomName = {"Na  "};
        cation.charge = {1.0};
        anion.name = "Anion";
        anion.molecules = 6 * copies;
        anion.atomKind = {2};
        anion.atomName = {"Cl  "};
        anion.charge = {-1.0};
        supplied.atomKind = {3};
        in.kinds = {cation, anion, supplied};
        in.kindCount = 3;
        in.atomKindTotal = 3;
        std::vector<double> xyz;
        for (int kind = 0; kind < 2; ++kind)
            for (int copy = 0; copy < copies; ++copy)
                for (std::size_t i = kind; i < ions.size(); i += 2) {
                    // The second copy one b vector of the hexagonal lattice on.
                    double x = ions[i][0] + copy * 0.5 * side, y = ions[i][1] + copy * 0.5 * root3 * side;
                    if (rectangular) {
                        x -= side * std::floor(x / side);
                        y -= root3 * side * std::floor(y / (root3 * side));
                    }
                    xyz.insert(xyz.end(), {x, y, ions[i][2]});
                }
        SetPositions(in, xyz);
        in.interFunctions[0].groups[0].terms = {EngineTerm {{1, 2}, {0.1, 2.5}}, EngineTerm {{1, 1}, {0.1, 2.5}},
                                                EngineTerm {{2, 2}, {0.1, 2.5}}, EngineTerm {{3, 3}, {0.02, 2.6}}};
        in.interFunctions.push_back(WaterBox(1, 1, 1, 1, 1.0, 0.0).interFunctions[1]); // Coulomb
        in.chargeSwitch = 1;
        in.condition[23] = 3;
        in.interCutoff = 6.5;
        return in;
    };
    std::string hexMsg, rectMsg;
    const double hexagonal = CheckEnergy("hexions", input(false), hexMsg);
    const double rectangular = CheckEnergy("rections", input(true), rectMsg);
    ASSERT_TRUE(std::isfinite(hexagonal)) << ReadText(File("hexions.err")) << hexMsg;
    ASSERT_TRUE(std::isfinite(rectangular)) << ReadText(File("rections.err")) << rectMsg;
    EXPECT_LT(hexagonal, -100.0) << "kcal/mol: the ions bind";
    // Each solver's energy lies within about 5e-5 of the exact sum (its force
    // error 1e-5); a slab correction left out or a cell taken upright would
    // move it by kcal/mol.
    EXPECT_NEAR(rectangular, 2.0 * hexagonal, 1.5e-4 * std::fabs(rectangular)) << hexMsg << rectMsg;
    // The pressures of the same system agree once the kinetic part of each
    // (its own velocities, drawn at 50 K) is taken out: (3N - 3) k T / 3V,
    // over the cell (the ions lie 3 A or more above its bottom face).
    auto virial = [&](const std::string& msg, int ions, double area) {
        const double p = std::stod(msg.substr(msg.find("Pressure at the start: ") + 23));
        const double t = std::stod(msg.substr(msg.find("Temperature at the start: ") + 26));
        return p - (3.0 * ions - 3.0) * 1.380649e-23 * t / (3.0 * area * height * 1e-30) * 1e-9;
    };
    const double hexVirial = virial(hexMsg, 12, side * side * 0.5 * root3);
    // Each lies within about 4e-5 GPa of the exact sum: the force error
    // 3.3e-3 kcal/mol/A of each of the 12 ions about 10 A out, over 3V.
    EXPECT_NEAR(virial(rectMsg, 24, side * side * root3), hexVirial, 4e-5) << "GPa\n" << hexMsg << rectMsg;
}

// Long-range Coulomb in a supply run meets its accuracy at every stage: the
// root-mean-square force error over the charged atoms is within 1e-5 of the
// force between two unit charges 1 A apart against Ewald sums to 1e-10, with
// the first charged molecule present (its splitting set for the 20 to come)
// as with all of them, in a hexagonal cell as in a rectangular one.
TEST_F(EngineRun, SupplyRunsLongRangeCoulombMeetsItsAccuracyFromItsFirstChargedMolecule)
{
    EngineInput rectangular = SlabWithWaterSupply(26.0, 20, 100, 50);
    // Rigid water, as in the hexagonal cell: no bonded force but the mesh's.
    MakeTheWaterSupplyChargedAndRigid(rectangular);
    rectangular.interCutoff = 7.5;
    const struct {
        const char* name;
        EngineInput in;
    } cells[] = {{"hexagonal", HexagonalSlabWithWaterSupply(4, 2, 20.0, 20, 100, 50)}, {"rectangular", rectangular}};
    const std::size_t stages[] = {1, 20};
    // LAMMPS runs in a child process: the MPI it brings along keeps
    // allocations for the life of the process it runs in.
    const std::vector<double> errors = InChildProcess([&] {
        std::vector<double> found;
        for (const auto& cell : cells) {
            const std::string folder = File(cell.name);
            std::filesystem::create_directories(folder);
            const std::vector<double> e =
                SupplyForceErrors(velt::engine::BuildModelWithinLimits(cell.in), {stages, std::size(stages)}, folder);
            found.insert(found.end(), e.begin(), e.end());
        }
        return found;
    });
    ASSERT_EQ(errors.size(), std::size(cells) * std::size(stages));
    for (std::size_t k = 0; k < errors.size(); ++k) {
        const char* name = cells[k / std::size(stages)].name;
        const std::size_t present = stages[k % std::size(stages)];
        EXPECT_LT(errors[k], 1e-5) << name << ", " << present
                                   << " waters: the relative root-mean-square force error over the charged atoms";
        EXPECT_GT(errors[k], 1e-8) << name << ": the forces differ from the reference as a mesh's do";
    }
}

// A supply run whose real-space Coulomb reaches beyond its pair cut-off
// lists that reach only between charged atom types: the uncharged slab's
// atoms, most of the pairs a step visits, keep their pairs to the pair
// cut-off and its skin, as LAMMPS is told.
TEST_F(EngineRun, ASupplyRunsLongerCoulombReachJoinsOnlyChargedTypes)
{
    EngineInput in = SlabWithWaterSupply(26.0, 20, 100, 50);
    MakeTheWaterSupplyChargedAndRigid(in);
    in.interCutoff = 7.5;
    const velt::engine::SystemModel m = velt::engine::BuildModelWithinLimits(in);
    const velt::engine::SupplyCoulomb choice = velt::engine::ChooseSupplyCoulomb(m);
    ASSERT_GT(choice.cutoff, m.cutoff) << "the case needs a real-space part beyond the pairs";
    const std::string folder = File("reach");
    std::filesystem::create_directories(folder);
    InChildProcess([&] {
        velt::engine::LammpsRun run(folder);
        run.Setup(m, 1.0, 0.0, nullptr, 1e-10, 100);
        run.Run(0);
        return std::vector<double> {};
    });
    std::istringstream log(ReadText(folder + "/log.lammps"));
    std::vector<std::string> coulomb;
    std::string style;
    for (std::string line; std::getline(log, line);) {
        if (line.rfind("pair_style", 0) == 0)
            style = line;
        if (line.rfind("pair_coeff", 0) == 0 && line.find("coul/long") != std::string::npos)
            coulomb.push_back(line);
    }
    EXPECT_EQ(style.rfind("pair_style hybrid/overlay ", 0), 0u) << style;
    // Types 2 and 3, the water's O and H, carry charges; type 1, the slab's argon, none.
    EXPECT_EQ(coulomb, (std::vector<std::string> {"pair_coeff 2 2 coul/long", "pair_coeff 2 3 coul/long",
                                                  "pair_coeff 3 3 coul/long"}))
        << style;
}

// A supply run's cell repeats along a and b only: the cut-off it holds is
// half its width across them, however low the cell.
TEST_F(EngineRun, ASupplyRunsCutoffIsBoundByTheWidthAcrossAAndB)
{
    // 17.3 A across a and b, 9 A high.
    struct Case {
        const char* name;
        double cutoff;
        bool runs;
    };
    for (const Case& c : {Case {"lowcell", 6.0, true}, Case {"wide", 8.8, false}}) {
        EngineInput in = SlabWithSupply(3, 9.0, 5, 300.0, {180.0, 0.0, 0.0}, 100, 50);
        in.interCutoff = c.cutoff;
        const int result = Run(c.name, in);
        const std::string err = ReadText(File(std::string(c.name) + ".err"));
        if (c.runs) {
            EXPECT_EQ(result, 0) << c.name << ": " << err;
        } else {
            EXPECT_EQ(result, kRunFailed) << c.name;
            EXPECT_NE(err.find("longer than half the cell's width across a and b (8.67 A)"), std::string::npos)
                << c.name << ": " << err;
        }
    }
}

// What the check run warns of in the model, a run writes into its warning
// file before its first step: a cut-off shorter than the potentials' reach,
// and supplied molecules that never reach the slab.
TEST_F(EngineRun, RunsWarnAtTheirStartAsCheckRunsDo)
{
    struct Case {
        const char* name;
        std::function<void(EngineInput&)> change;
        const char* warning; // nullptr: none
    };
    const std::vector<Case> cases = {
        {"sound", [](EngineInput&) {}, nullptr},
        {"short", [](EngineInput& in) { in.interCutoff = 3.0; },
         "he cut-off the run can use, 3 A, is shorter than the reach of the pair potentials of Ar and Ar, whose well "
         "lies at 3.82 A, and atoms meet inside each other's repulsion"},
        {"still", [](EngineInput& in) { in.supplies[0].value = 0.0; },
         "Supply record 1 (molecule kind 'Supply') sends its molecules at 0 K and nothing pulls them down"},
        // Flexible waters at 2 fs: their O-H bonds vibrate in under 10 fs, five steps.
        {"fast",
         [](EngineInput& in) {
             in = SlabWithWaterSupply(30.0, 10, 100, 50);
             in.timeStep = 2.0;
         },
         "he time step, 2 fs, is longer than a fifth of the period of the fastest vibration the run integrates: the "
         "O-H bond of molecule kind 'Water' vibrates with a period of 9.97 fs"},
        // Gravity pulls molecules sent at 0 K down onto the slab within the run.
        {"dropped",
         [](EngineInput& in) {
             in.supplies[0].value = 0.0;
             in.doubleOptions[7] = -1e16;
         },
         nullptr},
    };
    for (const auto& c : cases) {
        EngineInput in = SlabWithSupply(3, 30.0, 10, 300.0, {180.0, 0.0, 0.0}, 100, 50);
        c.change(in);
        EngineInput check = in;
        check.intOptions[12] = 2;
        const std::string checkName = std::string(c.name) + "check";
        ASSERT_EQ(Run(checkName, check), 0) << c.name << ": " << ReadText(File(checkName + ".err"));
        ASSERT_EQ(Run(c.name, in), 0) << c.name << ": " << ReadText(File(std::string(c.name) + ".err"));
        const std::string msg = ReadText(File(checkName + ".msg"));
        const std::string kes = ReadText(File(std::string(c.name) + ".kes"));
        if (!c.warning) {
            EXPECT_NE(msg.find("Check finished with 0 warnings."), std::string::npos) << c.name << "\n" << msg;
            EXPECT_EQ(kes, "") << c.name;
            continue;
        }
        EXPECT_NE(msg.find(c.warning), std::string::npos) << c.name << "\n" << msg;
        EXPECT_NE(msg.find("Check finished with 1 warning."), std::string::npos) << c.name << "\n" << msg;
        EXPECT_NE(kes.find(c.warning), std::string::npos) << c.name << "\n" << kes;
    }
}

// A run whose atoms fly apart ends with the engine's own sentence, naming
// the step and the likely cause, and never with LAMMPS's line.
TEST(RunFailure, LammpsErrorsAreSaidInTheEnginesWords)
{
    using velt::engine::LammpsFailure;
    struct Case {
        const char* line;
        LammpsFailure::Kind kind;
        const char* says;
    };
    const Case cases[] = {
        {"ERROR: Lost atoms: original 18 current 16 (src/thermo.cpp:481)", LammpsFailure::Kind::AtomsLost,
         "The MD run stopped after step 1234 of 5000: atoms moved so far in one step that 2 of its 18 atoms left the "
         "cell. The likely cause: a cause."},
        {"ERROR on proc 1: Out of range atoms - cannot compute PPPM (src/KSPACE/pppm.cpp:1951)",
         LammpsFailure::Kind::OutOfRange, "left the reach of the long-range Coulomb solver. The likely cause"},
        {"ERROR: Non-numeric atom coords - simulation unstable (src/domain.cpp:542)", LammpsFailure::Kind::NonNumeric,
         "positions are no longer numbers. The likely cause"},
        {"ERROR on proc 0: Bond atoms 28 33 missing at step 5 (src/ntopo_bond_all.cpp:59)",
         LammpsFailure::Kind::BondedAtomsMissing, "atoms of one bonded term or constraint moved so far apart"},
        {"ERROR: Dihedral atoms 1 2 3 4 missing at step 7 (src/ntopo_dihedral_all.cpp:80)",
         LammpsFailure::Kind::BondedAtomsMissing, "the term lost them"},
        {"ERROR: Non-numeric pressure - simulation unstable (src/compute_pressure.cpp:226)",
         LammpsFailure::Kind::CellRanAway, "the forces grew without bound, and with them the pressure"},
        {"ERROR: Fix npt/nph has tilted box too far in one step - periodic cell is too far from equilibrium state "
         "(src/fix_nh.cpp:1125)",
         LammpsFailure::Kind::CellRanAway, "which moved the cell too far in one step. The likely cause"},
        // Others in the engine's words alone.
        {"ERROR: Some new fault (src/x.cpp:1)", LammpsFailure::Kind::Other,
         "The MD run stopped after step 1234 of 5000: the engine met an error it does not know. The likely cause: a "
         "cause."},
    };
    for (const auto& c : cases) {
        const LammpsFailure f = velt::engine::ReadLammpsFailure(c.line);
        EXPECT_EQ(f.kind, c.kind) << c.line;
        const std::string text = velt::engine::RunFailureText(f, 1234, 5000, "a cause.");
        EXPECT_NE(text.find(c.says), std::string::npos) << c.line << "\n" << text;
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
        EXPECT_EQ(text.find(".cpp"), std::string::npos) << text;
        EXPECT_EQ(text.find(f.text), std::string::npos) << "LAMMPS's words: " << text;
    }
    EXPECT_EQ(velt::engine::RunFailureText(velt::engine::ReadLammpsFailure("ERROR: Lost atoms: original 9 current 3"), -1,
                                           100, "")
                  .substr(0, 37),
              "The MD run stopped during its set-up:");
}

TEST_F(EngineRun, AtomsThatFlyOutOfASupplyRunEndItInTheEnginesWords)
{
    // Two atoms of the slab 0.5 A apart: the first step flings them out of the
    // open cell, which LAMMPS finds at the end of the run's first stretch.
    EngineInput in = SlabWithSupply(3, 30.0, 5, 300.0, {180.0, 0.0, 0.0}, 200, 50);
    in.fracX[1] = in.fracX[0] + 0.5 / in.cellLength[0];
    in.fracY[1] = in.fracY[0];
    in.fracZ[1] = in.fracZ[0];
    EXPECT_EQ(Run("flung", in), kRunFailed);
    const std::string err = ReadText(File("flung.err"));
    const std::string expected = "The MD run stopped after step 20 of 200: atoms moved so far in one step that 2 of "
                                 "its 36 atoms left the cell. The likely cause: atom 1 (Ar, loose atom 1 of kind "
                                 "'Argon') and atom 2 (Ar, loose atom 2 of kind 'Argon') start 0.500 A apart, closer "
                                 "than 0.5 times their contact distance of 3.40 A. Move one of the two atoms away from "
                                 "the other";
    EXPECT_NE(err.find(expected), std::string::npos) << err;
    EXPECT_NE(Harness().failure.find(expected), std::string::npos) << Harness().failure;
    for (const char* lammps : {"ERROR", "Lost atoms", ".cpp"})
        EXPECT_EQ(err.find(lammps), std::string::npos) << err;
}

// The check counts molecules as a user does: the atoms of a kind without
// bonds, which the input keeps as one record of all of them, one by one;
// the kinds only supplied during the run apart from the placed ones.
TEST_F(EngineRun, CheckCountsLooseAtomsAsMoleculesAndSuppliedKindsApart)
{
    EngineInput in = SlabWithSupply(2, 30.0, 10, 300.0, {180.0, 0.0, 0.0}, 100, 50);
    EngineMoleculeKind& slab = in.kinds[0];
    const int atoms = slab.molecules;
    slab.molecules = 1;
    slab.atoms = atoms;
    slab.atomKind.assign(static_cast<std::size_t>(atoms), 1);
    slab.atomName.assign(static_cast<std::size_t>(atoms), "Ar  ");
    slab.mass.assign(static_cast<std::size_t>(atoms), 39.948);
    slab.charge.assign(static_cast<std::size_t>(atoms), 0.0);
    in.intOptions[12] = 2;
    ASSERT_EQ(Run("loose", in), 0) << ReadText(File("loose.err"));
    const std::string msg = ReadText(File("loose.msg"));
    EXPECT_NE(msg.find("Atoms: " + std::to_string(atoms) + "\n"), std::string::npos) << msg;
    EXPECT_NE(msg.find("Molecules: " + std::to_string(atoms) + " in 1 kind\n"), std::string::npos) << msg;
    EXPECT_NE(msg.find("Kinds supplied during the run: 1\n"), std::string::npos) << msg;
}
