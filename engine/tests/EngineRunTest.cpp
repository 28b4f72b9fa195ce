#include "Dynacore/Dynacore.h"
#include "VeltDB/EngineFiles.h"
#include "EngineRunFixture.h"
#include "RunReport.h"
#include "VeltDB/LiveBlock.h"
#include "VeltBS/ByteCodec.h"
#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/RestartFile.h"
#include "platform/NumericLocale.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <numbers>
#include <tuple>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <sstream>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace velt::db;
using namespace engine_test;

TEST_F(EngineRun, ArgonNveConservesEnergyAndStoresTheAskedFrames)
{
    EngineInput in = ArgonLiquid(3, 1, 10000, 100, 2.0, 90.0);
    ASSERT_EQ(Run("ar", in), 0) << ReadText(File("ar.err")) << ReadText(File("ar.sts"));
    const SimFile s = ReadSim(File("ar.sim"));
    EXPECT_EQ(s.magic, static_cast<std::int32_t>(0xcdb0b3bcu));
    EXPECT_EQ(s.rangeWord, 0);
    EXPECT_EQ(s.totalSteps, 10000);
    EXPECT_EQ(s.firstStep, 100);
    EXPECT_EQ(s.lastStep, 10000);
    EXPECT_EQ(s.interval, 100);
    EXPECT_FLOAT_EQ(s.timeStep, 2.0f);
    EXPECT_FLOAT_EQ(s.pairRadius, static_cast<float>(in.interCutoff)); // pair's default Rmax
    EXPECT_EQ(s.atoms, 108);
    ASSERT_EQ(s.frames.size(), 100u);
    EXPECT_EQ(s.stepSize, 192 + 28 * 108);
    const auto u = Series(s, 3);
    double worst = 0;
    for (double e : u)
        worst = std::max(worst, std::fabs(e - u.front()) / std::fabs(u.front()));
    EXPECT_LT(worst, 1e-4) << "total energy drift";
    // The energies are those of a liquid: potential below zero, kinetic about 3/2 N k T.
    EXPECT_LT(s.frames[0].monitor[13], 0.0f);
    EXPECT_GT(s.frames[0].monitor[0], 20.0f);

    EXPECT_EQ(Harness().maxStep, 10000);
    ASSERT_FALSE(Harness().steps.empty());
    EXPECT_EQ(Harness().steps.back(), 10000);
    EXPECT_TRUE(std::is_sorted(Harness().steps.begin(), Harness().steps.end()));
    EXPECT_EQ(Harness().remainCalls, 1);
    EXPECT_NE(ReadText(File("ar.sts")).find(velt::db::EngineFiles::kNormalEndMarker), std::string::npos);
    EXPECT_TRUE(Exists(File("ar.rst")));
    EXPECT_FALSE(Exists(File("ar.err")));
    EXPECT_FALSE(Exists(File("ar.tmp")));
}

TEST_F(EngineRun, ArgonNvtHoldsTheTargetTemperature)
{
    EngineInput in = ArgonLiquid(4, 2, 10000, 50, 2.0, 100.0);
    ASSERT_EQ(Run("nvt", in), 0) << ReadText(File("nvt.err"));
    const SimFile s = ReadSim(File("nvt.sim"));
    ASSERT_EQ(s.frames.size(), 200u);
    const double t = Mean(Series(s, 0, 100));
    EXPECT_NEAR(t, 100.0, 2.0) << "mean temperature of the second half";
}

TEST_F(EngineRun, ArgonNptReachesTheTargetPressure)
{
    const double target = 0.05; // GPa
    EngineInput in = ArgonLiquid(4, 4, 20000, 20, 2.0, 100.0, target);
    in.intOptions[0] = 1; // cubic: the cell keeps its shape
    ASSERT_EQ(Run("npt", in), 0) << ReadText(File("npt.err"));
    const SimFile s = ReadSim(File("npt.sim"));
    ASSERT_EQ(s.frames.size(), 1000u);
    const auto p = Series(s, 1, 500);
    const double mean = Mean(p), error = BlockError(p);
    EXPECT_LT(std::fabs(mean - target), 3.0 * error + 0.002) << "mean " << mean << " GPa, error " << error;
    // The cell breathes: the volume series changes and matches the cell.
    const auto v = Series(s, 2);
    EXPECT_NE(v.front(), v.back());
    const auto& c = s.frames.back().cell;
    EXPECT_NEAR(c[0] * c[4] * c[8], v.back(), 1e-3 * v.back());
}

TEST_F(EngineRun, WaterKeepsItsConstrainedGeometry)
{
    EngineInput in = WaterBox(4, 2, 1000, 50, 1.0, 300.0);
    in.interCutoff = 6.0;
    ASSERT_EQ(Run("water", in), 0) << ReadText(File("water.err"));
    const SimFile s = ReadSim(File("water.sim"));
    ASSERT_EQ(s.frames.size(), 20u);
    const double hh = 2.0 * std::sin(109.47 * M_PI / 360.0);
    double worst = 0;
    for (const auto& f : s.frames)
        for (std::size_t m = 0; m < 64; ++m) {
            const auto o = Cartesian(f, 3 * m), h1 = Cartesian(f, 3 * m + 1), h2 = Cartesian(f, 3 * m + 2);
            auto dist = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
                return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                                 (a[2] - b[2]) * (a[2] - b[2]));
            };
            worst = std::max(
                {worst, std::fabs(dist(o, h1) - 1.0), std::fabs(dist(o, h2) - 1.0), std::fabs(dist(h1, h2) - hh)});
        }
    EXPECT_LT(worst, 1e-4) << "largest deviation from the constrained lengths (A)";
    const double t = Mean(Series(s, 0, 10));
    EXPECT_GT(t, 250.0);
    EXPECT_LT(t, 350.0);
}

TEST_F(EngineRun, CancelLeavesWholeFramesAndNoNormalEnd)
{
    EngineInput in = ArgonLiquid(3, 2, 20000, 10, 2.0, 90.0);
    Harness().cancelAtStep = 1000;
    EXPECT_EQ(Run("cancel", in), kRunCancelled);
    const SimFile s = ReadSim(File("cancel.sim"));
    EXPECT_GE(s.frames.size(), 100u);
    EXPECT_LT(s.frames.size(), 2000u);
    EXPECT_EQ((s.fileSize - s.headerSize) % s.stepSize, 0);
    EXPECT_LT(Harness().steps.back(), 20000);
    const std::string sts = ReadText(File("cancel.sts"));
    EXPECT_EQ(sts.find(velt::db::EngineFiles::kNormalEndMarker), std::string::npos);
    EXPECT_NE(sts.find("cancelled"), std::string::npos);
    EXPECT_FALSE(Exists(File("cancel.rst")));
    EXPECT_EQ(Harness().remainCalls, 1);
}

TEST_F(EngineRun, TheHostIsServedFromInsideARun)
{
    // One stored step at the end: LAMMPS's run ends only at the tenths
    // (steps 400, 800, …), yet progress and a cancel reach the host between.
    EngineInput in = ArgonLiquid(2, 2, 4000, 4000, 2.0, 90.0);
    Harness().cancelAtStep = 250;
    EXPECT_EQ(Run("inside", in), kRunCancelled);
    ASSERT_FALSE(Harness().steps.empty());
    EXPECT_TRUE(std::any_of(Harness().steps.begin(), Harness().steps.end(), [](int s) { return s % 400 != 0; }));
    EXPECT_GE(Harness().steps.back(), 250);
    EXPECT_LT(Harness().steps.back(), 400);
    const std::string sts = ReadText(File("inside.sts"));
    EXPECT_NE(sts.find("cancelled at step " + std::to_string(Harness().steps.back())), std::string::npos) << sts;
    EXPECT_EQ(sts.find(velt::db::EngineFiles::kNormalEndMarker), std::string::npos);
}

TEST_F(EngineRun, EstimateAndCheckRunsWriteOnlyTheirMessages)
{
    EngineInput in = WaterBox(3, 2, 5000, 10, 2.0, 300.0);
    in.interCutoff = 6.0;
    in.intOptions[12] = 1;
    ASSERT_EQ(Run("est", in), 0) << ReadText(File("est.err"));
    std::istringstream msg(ReadText(File("est.msg")));
    int atoms = 0, molecules = 0, seconds = -1, flag = -1;
    double dt = 0;
    msg >> atoms >> molecules >> seconds >> dt >> flag;
    EXPECT_EQ(atoms, 81);
    EXPECT_EQ(molecules, 27);
    EXPECT_GE(seconds, 0);
    EXPECT_DOUBLE_EQ(dt, 2.0);
    EXPECT_EQ(flag, 0);
    // The time step's line goes on with why the engine proposes it.
    std::string why;
    std::getline(msg, why);
    EXPECT_EQ(why, " the input's own step; no flexible bond or angle limits it");
    std::string line;
    int lines = 0;
    std::istringstream all(ReadText(File("est.msg")));
    while (std::getline(all, line))
        ++lines;
    EXPECT_EQ(lines, 8);
    EXPECT_FALSE(Exists(File("est.sim")));
    EXPECT_FALSE(Exists(File("est.rst")));
    // Its status ends with its own line, which nobody takes for a run's normal end.
    EXPECT_EQ(ReadText(File("est.sts")).find(EngineFiles::kNormalEndMarker), std::string::npos);
    EXPECT_NE(ReadText(File("est.sts")).find("Estimate run of est finished"), std::string::npos);
    // A supply run's estimate brings molecules in as the run would, to time
    // them, and still writes nothing but its message and status.
    EngineInput supply = SlabWithWaterSupply(26.0, 20, 200, 20);
    MakeTheWaterSupplyChargedAndRigid(supply);
    supply.intOptions[12] = 1;
    ASSERT_EQ(Run("supplyest", supply), 0) << ReadText(File("supplyest.err"));
    std::istringstream supplyMsg(ReadText(File("supplyest.msg")));
    int placed = 0;
    supplyMsg >> placed >> molecules >> seconds;
    EXPECT_EQ(placed, 36) << "the atoms placed at the start";
    EXPECT_GE(seconds, 0);
    EXPECT_FALSE(Exists(File("supplyest.sim")));
    EXPECT_FALSE(Exists(File("supplyest.rst")));

    in.intOptions[12] = 2;
    in.interCutoff = 9.0; // longer than half the cell: the check says so
    ASSERT_EQ(Run("chk", in), 0) << ReadText(File("chk.err"));
    const std::string check = ReadText(File("chk.msg"));
    EXPECT_NE(check.find("Atoms: 81"), std::string::npos) << check;
    EXPECT_NE(check.find("Warning: the cut-off is longer"), std::string::npos) << check;
    // The start a normal run would take: rigid molecules at the input's temperature.
    const auto at = check.find("Temperature at the start: ");
    ASSERT_NE(at, std::string::npos) << check;
    EXPECT_NEAR(std::atof(check.c_str() + at + 26), 300.0, 1e-3) << check;
    EXPECT_FALSE(Exists(File("chk.sim")));
    EXPECT_FALSE(Exists(File("chk.rst")));
    EXPECT_EQ(ReadText(File("chk.sts")).find(EngineFiles::kNormalEndMarker), std::string::npos);
}

namespace {

// Five rigid waters in a 5.3 A cube (1.0 g/cm3), squeezed as a grid that is
// too full puts them: a hydrogen of the first 0.637 A from one of the second.
EngineInput FiveSqueezedWaters()
{
    EngineInput in = WaterBox(1, 2, 100, 10, 1.0, 300.0);
    in.cellLength = {5.3, 5.3, 5.3};
    in.kinds[0].molecules = 5;
    SetPositions(in, {
                         1.00, 1.00, 1.00, 1.8165, 1.5774, 1.00, 0.1835, 1.5774, 1.00, // 1
                         3.27, 1.00, 1.00, 4.0865, 1.5774, 1.00, 2.4535, 1.5774, 1.00, // 2
                         1.00, 3.60, 1.00, 1.8165, 4.1774, 1.00, 0.1835, 4.1774, 1.00, // 3
                         3.27, 3.60, 3.60, 4.0865, 4.1774, 3.60, 2.4535, 4.1774, 3.60, // 4
                         2.10, 2.20, 3.30, 2.9165, 2.7774, 3.30, 1.2835, 2.7774, 3.30, // 5
                     });
    in.interCutoff = 2.6; // about half the cell
    in.bondedKinds[0].cutoff = 2.6;
    return in;
}

// Three chains of six united-atom CH2 groups in a 14 A cube, the second
// crossing the first so that its third atom lies 0.065 A from the
// first's third, as an amorphous builder that keeps no distance leaves them.
EngineInput OverlappingChains()
{
    EngineInput in = BaseInput(2, 100, 10, 100, 10, 1.0, 300.0, 0.0);
    in.cellLength = {14.0, 14.0, 14.0};
    in.interCutoff = 6.0;
    in.kinds = {ChainKind("Chain", 3, 6, "C   ", 14.027)};
    in.kindCount = 1;
    in.atomKindTotal = 1;
    std::vector<double> xyz;
    for (int i = 0; i < 6; ++i) // along x
        xyz.insert(xyz.end(), {2.0 + 1.27 * i, i % 2 ? 5.445 : 4.555, 5.0});
    for (int j = 0; j < 6; ++j) // along y, through the first chain's third atom
        xyz.insert(xyz.end(), {j % 2 ? 5.43 : 4.54, 4.555 + 1.27 * (j - 2), 5.065});
    for (int k = 0; k < 6; ++k) // along z, apart
        xyz.insert(xyz.end(), {k % 2 ? 10.445 : 9.555, 10.0, 2.0 + 1.27 * k});
    SetPositions(in, xyz);
    std::vector<EngineTerm> bonds, angles;
    for (int a = 1; a <= 5; ++a)
        bonds.push_back({{a, a + 1}, {300.0, 1.54}});
    for (int a = 1; a <= 4; ++a)
        angles.push_back({{a, a + 1, a + 2}, {60.0, 112.0}});
    in.intraFunctions = {EngineFunction {1, "", 2, 2, {EngineGroup {1, bonds}}},
                         EngineFunction {2, "", 3, 2, {EngineGroup {1, angles}}}};
    in.interFunctions = {PairForm(5, {0.0914, 3.95})};
    in.interFunctions[0].groups[0].terms[0].atoms = {1, 1};
    EngineBondedKind bk;
    bk.cutoff = 6.0;
    in.bondedKinds = {bk};
    return in;
}

// Two rigid waters whose oxygens lie 0.5 A apart.
EngineInput TwoWatersOnTopOfEachOther()
{
    EngineInput in = WaterBox(1, 2, 100, 10, 1.0, 300.0);
    in.cellLength = {12.0, 12.0, 12.0};
    in.kinds[0].molecules = 2;
    SetPositions(in, {
                         5.0, 5.0, 5.0, 5.8165, 5.5774, 5.0, 4.1835, 5.5774, 5.0, // 1
                         5.0, 5.0, 5.5, 5.8165, 5.5774, 5.5, 4.1835, 5.5774, 5.5, // 2
                     });
    in.interCutoff = 5.0;
    in.bondedKinds[0].cutoff = 5.0;
    return in;
}

// A sound water box whose potentials were all taken away.
EngineInput WatersWithoutPotentials(const EngineInput& sound)
{
    EngineInput in = sound;
    in.interFunctions.clear();
    in.intraFunctions.clear();
    for (auto& kind : in.kinds)
        kind.charge.assign(kind.charge.size(), 0.0);
    return in;
}

// Magnesium oxide's rock salt, 3 x 3 x 3 cells of 4.212 A, as the MgO
// library has it: Buckingham between Mg and O and between the oxygens,
// nothing between the magnesium ions but their charges.
EngineInput RockSaltIons(double magnesium, double oxygen)
{
    EngineInput in = ArgonLiquid(3, 2, 100, 10, 1.0, 300.0);
    const double a = 4.212;
    in.cellLength = {3 * a, 3 * a, 3 * a};
    EngineMoleculeKind mg = in.kinds[0];
    mg.name = "Mg";
    mg.atomName = {"Mg  "};
    mg.mass = {24.305};
    mg.charge = {magnesium};
    EngineMoleculeKind o = mg;
    o.name = "O";
    o.atomKind = {2};
    o.atomName = {"O   "};
    o.mass = {15.999};
    o.charge = {oxygen};
    in.kinds = {mg, o};
    in.kindCount = 2;
    in.atomKindTotal = 2;
    std::vector<double> xyz;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (double shift : {0.0, 0.5})
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    for (const auto& b : basis)
                        for (int c = 0; c < 3; ++c)
                            xyz.push_back(((c == 0 ? i : c == 1 ? j : k) + b[c] + (c == 0 ? shift : 0.0) + 0.25) * a);
    SetPositions(in, xyz);
    in.interCutoff = 6.3;
    in.chargeSwitch = 1;
    in.interFunctions = {PairForm(6, {32941.6, 0.2945, 0.0})};
    in.interFunctions[0].groups[0].terms = {EngineTerm {{1, 2}, {32941.6, 0.2945, 0.0}},
                                            EngineTerm {{2, 2}, {524951.0, 0.149, 642.93}}};
    return in;
}

} // namespace

// The check run warns of what would stop or spoil the run, and is silent
// about a sound start. A number it cannot compute it does not print.
TEST_F(EngineRun, CheckRunWarnsOfOverlapsExtremeStartsAndShortCutoffs)
{
    // 216 waters at 1.0 g/cm3: the cell (18.6 A) and the cut-off hold the reach of O-O (7.89 A).
    EngineInput sound = WaterBox(6, 2, 100, 10, 1.0, 300.0);
    sound.interCutoff = 8.0;
    // Argon's crystal at 2.7 g/cm3, 1.5 times its density at rest.
    auto SqueezedArgon = [] {
        EngineInput in = ArgonLiquid(4, 2, 100, 10, 1.0, 50.0);
        in.cellLength = {4 * 4.6, 4 * 4.6, 4 * 4.6};
        return in;
    };
    const struct {
        const char* name;
        EngineInput in;
        int warnings;
        std::vector<std::string> lines;
    } cases[] = {
        // The water's O-O tail in its energy and pressure, both negative.
        {"sound", sound, 0, {"Pair tail beyond the cut-off, in the values above: -", " kJ/mol, -"}},
        // One cause, one warning: the cell holds a cut-off inside the well;
        // the overlap gives the start its pressure.
        {"water5",
         FiveSqueezedWaters(),
         2,
         {"are closer than 0.5 times their contact distance; the closest are atom 2 (H of molecule 1 of kind 'Water') "
          "and atom 6 (H of molecule 2 of kind 'Water'), 0.637 A apart",
          "Relax the system by Monte Carlo, or build it at a lower density.",
          "the cell holds a cut-off of 2.65 A at most (half the narrowest cell width), while the pair potentials of "
          "O and O reach 7.89 A: the cut-off lies inside their well, where the run takes no tail, and their "
          "attraction beyond is lost. Repeated 3 x 3 x 3 times (Structure > Repeat Unit Cell), the cell holds that "
          "reach.",
          "Pressure at the start: 79.1"}},
        // One argon atom of a crystal moved 0.3 A from another: two loose
        // atoms of one kind, and a remedy for a moved atom.
        {"moved",
         [] {
             EngineInput in = ArgonLiquid(3, 2, 100, 10, 1.0, 90.0);
             in.fracX[1] = in.fracX[0] + 0.3 / in.cellLength[0];
             in.fracY[1] = in.fracY[0];
             in.fracZ[1] = in.fracZ[0];
             return in;
         }(),
         1,
         {"Warning: 1 pair of atoms is closer than 0.5 times their contact distance; they are atom 1 (Ar, loose atom 1 "
          "of kind 'Argon') and atom 2 (Ar, loose atom 2 of kind 'Argon'), 0.300 A apart (contact distance 3.40 A). "
          "The potential energy and the pressure at the start cannot be computed. Move one of the two atoms away "
          "from the other, or relax the system by Monte Carlo."}},
        {"crystal",
         SqueezedArgon(),
         1,
         {"Warning: the pressure at the start, 6.31 GPa, is beyond what molecular matter takes (5 GPa either way): the "
          "system starts far denser than its matter at rest (now 2.73 g/cm3), and would start near rest at about 1.8 "
          "g/cm3."}},
        {"chains",
         OverlappingChains(),
         2,
         {"the closest are atom 3 (C of molecule 1 of kind 'Chain') and atom 9 (C of molecule 2 of kind 'Chain'), "
          "0.065 A apart",
          "Potential energy at the start: not computable (see the warnings)",
          "Pressure at the start: not computable (see the warnings)",
          "The potential energy and the pressure at the start cannot be computed."}},
        {"water2",
         TwoWatersOnTopOfEachOther(),
         2,
         {"of molecule 2 of kind 'Water'), 0.500 A apart", "Pressure at the start: not computable (see the warnings)",
          "The potential energy and the pressure at the start cannot be computed. Relax the system by Monte Carlo, or "
          "build it at a lower density."}},
        // Like charges repel: no pair term is needed between two Mg2+ ions.
        {"MgO", RockSaltIons(2.0, -2.0), 0, {"Total charge: 0.000000 e"}},
        {"charged",
         RockSaltIons(2.0, -1.9),
         1,
         {"Warning: the system is not neutral: its charges add up to +10.8 e. Long-range Coulomb sums only a neutral "
          "periodic cell: it spreads an even background of the opposite charge over the cell",
          "Make the charges add up to zero (the charge page of MD, Potentials), or add counter-ions."}},
        // SPC/E at 4 A: the cut-off cuts the model's attraction and costs the mesh more.
        {"short",
         [&] {
             EngineInput in = sound;
             in.interCutoff = 4.0;
             return in;
         }(),
         1,
         {"Warning: the cut-off the run can use, 4 A, is shorter than the reach of the pair potentials of O and O, "
          "7.89 A,",
          "holds 30 % of the potential energy at the start. Long-range Coulomb makes it no cheaper: its mesh takes "
          "68921 points here against 8000 at 7.89 A",
          "Lengthen the cut-off to 7.89 A (the cell holds up to 9.312 A)."}},
        // The argon unit cell: one cause (the cell), one warning.
        {"unitcell",
         [] {
             EngineInput in = ArgonLiquid(1, 2, 100, 10, 1.0, 90.0);
             in.cellLength = {5.26, 5.26, 5.26};
             in.interCutoff = 2.63;
             return in;
         }(),
         1,
         {"Warning: the cell holds a cut-off of 2.63 A at most"}},
        {"bare",
         WatersWithoutPotentials(sound),
         2,
         {"Warning: the input has no potentials",
          "No pair potential keeps the atoms of two molecules of kind 'Water' apart"}},
    };
    for (const auto& c : cases) {
        EngineInput in = c.in;
        in.intOptions[12] = 2;
        ASSERT_EQ(Run(c.name, in), 0) << ReadText(File(std::string(c.name) + ".err"));
        const std::string msg = ReadText(File(std::string(c.name) + ".msg"));
        EXPECT_NE(msg.find("Check finished with " + std::to_string(c.warnings) +
                           (c.warnings == 1 ? " warning." : " warnings.")),
                  std::string::npos)
            << c.name << "\n"
            << msg;
        for (const auto& line : c.lines)
            EXPECT_NE(msg.find(line), std::string::npos) << c.name << ": " << line << "\n" << msg;
        EXPECT_EQ(msg.find("e+"), std::string::npos) << c.name << ": a number beyond any start\n" << msg;
    }
}

// Argon at constant temperature, and rigid water under a barostat (whose
// integrator's state and constraints the saved state must carry on).
TEST_F(EngineRun, ContinuationCarriesOnTheUninterruptedRun)
{
    struct Case {
        const char* name;
        std::function<EngineInput(int steps)> input;
        std::size_t atoms;
        // The water's conserved energy goes on some 3e-5 of it off the
        // uninterrupted run's, the same at every step.
        double conservedShare;
    };
    const Case cases[] = {
        {"argon", [](int steps) { return ArgonLiquid(3, 2, steps, 10, 2.0, 90.0); }, 108, 1e-5},
        {"water", [](int steps) {
             EngineInput in = WaterBox(3, 4, steps, 10, 1.0, 300.0);
             in.interCutoff = 4.0;
             return in;
         }, 81, 1e-4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = std::string(c.name) + "-whole", parts = std::string(c.name) + "-parts";
        ASSERT_EQ(Run("whole", c.input(800), whole), 0);
        ASSERT_EQ(Run("part", c.input(400), parts), 0);
        const std::string rst = ReadText(env.Path(parts + "/part.rst"));
        ASSERT_FALSE(rst.empty());
        EngineInput second = c.input(400);
        second.continuation = 1;
        second.restartBytes.assign(rst.begin(), rst.end());
        ASSERT_EQ(Run("part_rst001", second, parts), 0) << ReadText(env.Path(parts + "/part_rst001.err"));

        const SimFile a = ReadSim(env.Path(whole + "/whole.sim"));
        const SimFile b = ReadSim(env.Path(parts + "/part_rst001.sim"));
        ASSERT_EQ(a.frames.size(), 80u);
        ASSERT_EQ(b.frames.size(), 40u);
        for (std::size_t f = 0; f < 3; ++f) {
            const auto& fa = a.frames[40 + f];
            const auto& fb = b.frames[f];
            double worst = 0;
            for (std::size_t i = 0; i < c.atoms; ++i) {
                const auto ra = Cartesian(fa, i), rb = Cartesian(fb, i);
                for (int d = 0; d < 3; ++d)
                    worst =
                        std::max(worst, std::fabs(ra[static_cast<std::size_t>(d)] - rb[static_cast<std::size_t>(d)]));
            }
            EXPECT_LT(worst, 1e-4) << "frame " << f;
            EXPECT_NEAR(fa.monitor[0], fb.monitor[0], 1e-3 * fa.monitor[0]) << "temperature at frame " << f;
            EXPECT_NEAR(fa.monitor[2], fb.monitor[2], 1e-6 * fa.monitor[2]) << "volume at frame " << f;
            EXPECT_NEAR(fa.monitor[5], fb.monitor[5], c.conservedShare * std::fabs(fa.monitor[5]))
                << "conserved energy at frame " << f;
        }
    }
}

TEST_F(EngineRun, LiveBlocksFollowTheirLayout)
{
    EngineInput in = WaterBox(2, 2, 200, 10, 1.0, 300.0);
    in.interCutoff = 3.0;
    Harness().displayed = 1;
    ASSERT_EQ(Run("live", in), 0) << ReadText(File("live.err"));
    ASSERT_FALSE(Harness().blocks.empty());
    const auto& b = Harness().blocks.front();
    auto at = [&](std::size_t o) { return static_cast<std::int32_t>(velt::base::LoadLittle32(b.data() + o)); };
    // A bulk cell wraps along a, b and c.
    EXPECT_EQ(at(0), 1);
    EXPECT_EQ(at(4), 1);
    EXPECT_EQ(at(8), 1);
    EXPECT_EQ(at(12), 200);
    const int current = at(16);
    EXPECT_GE(current, 1);
    EXPECT_LE(current, 200);
    EXPECT_EQ(at(24), 24);
    EXPECT_EQ(at(28), 1);
    // K = 1, ΣM = 3, ΣS = 2, N = 24, C = current step.
    const std::size_t expected = 32 + 28 + 8 * 3 + 12 * 2 + 36 + 12 * 24 + 60 * static_cast<std::size_t>(current);
    EXPECT_EQ(b.size(), expected);
    EXPECT_EQ(at(32 + 28 + 24), 0); // first bond's first atom, 0-based
    EXPECT_EQ(at(32 + 28 + 24 + 8), 1);
    // Every block the run sent passes the viewers' reader.
    for (const auto& block : Harness().blocks)
        EXPECT_NO_THROW(velt::db::CheckLiveBlock(block));
}

TEST_F(EngineRun, BrokenInputsEndWithAnErrorLine)
{
    const auto good = BuildExp(ArgonLiquid(2, 1, 100, 10, 2.0, 90.0));
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* expected;
    };
    std::vector<Case> cases;
    {
        auto b = good;
        b.resize(b.size() - 100);
        cases.push_back({"truncated", b, "runs past the end"});
    }
    {
        auto b = good;
        b[7] ^= 0x40; // the magic
        cases.push_back({"wrong magic", b, "not an engine input"});
    }
    cases.push_back({"unknown form",
                     [] {
                         EngineInput in = ArgonLiquid(2, 1, 100, 10, 2.0, 90.0);
                         in.interFunctions[0].kind = 42;
                         return BuildExp(in);
                     }(),
                     "Function type 42"});
    for (const auto& c : cases) {
        const std::string name = std::string("bad") + std::to_string(&c - cases.data());
        {
            std::ofstream f(File(name + ".exp"), std::ios::binary);
            f.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        EXPECT_EQ(RunExisting(name, env.Path("")), 1) << c.name;
        EXPECT_NE(ReadText(File(name + ".err")).find(c.expected), std::string::npos)
            << c.name << ": " << ReadText(File(name + ".err"));
        EXPECT_EQ(ReadText(File(name + ".sts")).find(velt::db::EngineFiles::kNormalEndMarker), std::string::npos) << c.name;
        EXPECT_FALSE(Exists(File(name + ".sim"))) << c.name;
    }
    {
        EngineInput in = ArgonLiquid(2, 1, 100, 10, 2.0, 90.0);
        in.continuation = 1;
        in.restartBytes = {0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 0, 4};
        WriteExp(File("badrst.exp"), in);
        EXPECT_EQ(RunExisting("badrst", env.Path("")), 1);
        EXPECT_NE(ReadText(File("badrst.err")).find("restart data"), std::string::npos) << ReadText(File("badrst.err"));
    }
    EXPECT_EQ(RunExisting("missing", env.Path("")), 1);
    EXPECT_NE(ReadText(File("missing.err")).find("Cannot open missing.exp"), std::string::npos);
}

// Each pair form's energy, shifted to zero at the cut-off, with the tail it
// adds beyond the cut-off; a cut-off inside a pair's well takes no tail.
TEST_F(EngineRun, PairFormsGiveTheirEnergiesShiftedAtTheCutoff)
{
    const double r = 3.7, rc = 12.0;
    auto lj = [](double x) { return 4 * 0.3 * (std::pow(3.2 / x, 12) - std::pow(3.2 / x, 6)); };
    auto buck = [](double x) { return 5000.0 * std::exp(-x / 0.3) - 600.0 / std::pow(x, 6); };
    auto morse = [](double x) { return 0.5 * (std::exp(-2 * 1.5 * (x - 3.5)) - 2 * std::exp(-1.5 * (x - 3.5))); };
    // Born-Mayer-Huggins with its dispersion attractive: Fumi and Tosi's Na-Cl.
    const std::vector<double> bornParams {4.86492, 0.317, 2.755, 161.205, 200.066};
    auto born = [](double x) {
        return 4.86492 * std::exp((2.755 - x) / 0.317) - 161.205 / std::pow(x, 6) - 200.066 / std::pow(x, 8);
    };
    const double coulomb = 332.06371 * 0.5 * -0.5 / r;
    // The tail the pair's two atoms give their 40 Å cell; Morse takes none.
    auto tail = [&](auto u) { return TwoAtomTail(u, rc, 40.0 * 40.0 * 40.0); };
    // Lennard-Jones's well has its bottom at 2^(1/6) sigma, 3.59 A.
    const double inside = 3.5, near = 3.3;
    struct Case {
        const char* name;
        std::vector<EngineFunction> forms;
        double q;
        double r, rc;
        double expected;
    };
    const Case cases[] = {
        {"lj", {PairForm(5, {0.3, 3.2})}, 0.0, r, rc, lj(r) - lj(rc) + tail(lj)},
        {"buck", {PairForm(6, {5000.0, 0.3, 600.0})}, 0.0, r, rc, buck(r) - buck(rc) + tail(buck)},
        {"morse", {PairForm(7, {0.5, 1.5, 3.5})}, 0.0, r, rc, morse(r) - morse(rc)},
        {"born", {PairForm(9, bornParams)}, 0.0, r, rc, born(r) - born(rc) + tail(born)},
        {"borncoul", {PairForm(9, bornParams), PairForm(8, {})}, 0.5, r, rc, born(r) - born(rc) + tail(born) + coulomb},
        {"ljcoul", {PairForm(5, {0.3, 3.2}), PairForm(8, {})}, 0.5, r, rc, lj(r) - lj(rc) + tail(lj) + coulomb},
        {"mixed",
         {PairForm(5, {0.3, 3.2}), PairForm(7, {0.5, 1.5, 3.5})},
         0.5,
         r,
         rc,
         lj(r) - lj(rc) + tail(lj) + morse(r) - morse(rc) + coulomb},
        {"ljinwell", {PairForm(5, {0.3, 3.2})}, 0.0, near, inside, lj(near) - lj(inside)},
    };
    for (const auto& c : cases) {
        EngineInput in = PairSystem(c.r, c.q, -c.q);
        in.interFunctions = c.forms;
        in.interCutoff = c.rc;
        std::string msg;
        const double e = CheckEnergy(c.name, in, msg);
        EXPECT_NEAR(e, c.expected, 1e-6 * std::fabs(c.expected) + 1e-9) << c.name << "\n" << msg;
    }
}

TEST_F(EngineRun, BondedFormsGiveTheirEnergies)
{
    EngineInput in = BaseInput(1, 10, 10, 10, 10, 1.0, 0.0, 0.0);
    in.cellLength = {40.0, 40.0, 40.0};
    in.interCutoff = 10.0;
    EngineMoleculeKind chain;
    chain.name = "Chain";
    chain.molecules = 1;
    chain.atoms = 4;
    chain.bonds = 3;
    chain.atomKinds = 4;
    chain.atomKind = {1, 2, 3, 4};
    chain.atomName = {"C1  ", "C2  ", "C3  ", "C4  "};
    chain.mass = {12.0, 12.0, 12.0, 12.0};
    chain.charge = {0, 0, 0, 0};
    chain.bond1 = {1, 2, 3};
    chain.bond2 = {2, 3, 4};
    chain.bondType = {"1 ", "1 ", "1 "};
    in.kinds = {chain};
    in.kindCount = 1;
    in.atomKindTotal = 4;
    const Vec p1 {10, 10, 10}, p2 {11.5, 10.3, 10}, p3 {12.1, 11.6, 10.4}, p4 {13.4, 11.9, 11.3};
    SetPositions(in, {p1[0], p1[1], p1[2], p2[0], p2[1], p2[2], p3[0], p3[1], p3[2], p4[0], p4[1], p4[2]});
    const std::vector<double> a {1.0, -0.5, 0.8, 0.3, -0.2};
    in.intraFunctions = {
        EngineFunction {1, "", 2, 2, {EngineGroup {1, {EngineTerm {{1, 2}, {300.0, 1.45}}}}}},
        EngineFunction {2, "", 3, 2, {EngineGroup {1, {EngineTerm {{1, 2, 3}, {60.0, 112.0}}}}}},
        EngineFunction {3, "", 4, 5, {EngineGroup {1, {EngineTerm {{1, 2, 3, 4}, a}}}}},
        EngineFunction {1406, "", 4, 2, {EngineGroup {1, {EngineTerm {{1, 2, 3, 4}, {20.0, 15.0}}}}}},
    };
    EngineBondedKind bk;
    bk.cutoff = 10.0;
    in.bondedKinds = {bk};

    // The same quantities as the LAMMPS styles define them.
    const Vec b1 = Sub(p1, p2), b2 = Sub(p3, p2), b3 = Sub(p4, p3), b2m = Sub(p2, p3);
    const double r12 = std::sqrt(Dot(b1, b1));
    const double bond = 300.0 * (r12 - 1.45) * (r12 - 1.45);
    const double theta = std::acos(Dot(b1, b2) / (r12 * std::sqrt(Dot(b2, b2))));
    const double angle = 60.0 * std::pow(theta - 112.0 * M_PI / 180.0, 2);
    const double l1 = std::sqrt(Dot(b1, b1)), l2 = std::sqrt(Dot(b2, b2)), l3 = std::sqrt(Dot(b3, b3));
    const double c0 = Dot(b1, b3) / (l1 * l3);
    const double c1 = Dot(b1, b2) / (l1 * l2), c2 = Dot(b2m, b3) / (l2 * l3);
    const double cphi = (c0 + c1 * c2) / std::sqrt((1 - c1 * c1) * (1 - c2 * c2));
    const double torsion = a[0] + cphi * (a[1] + cphi * (a[2] + cphi * (a[3] + cphi * a[4])));
    const double ic1 = Dot(b1, b2) / (l1 * l2), ic2 = -Dot(b3, b2) / (l3 * l2);
    const double ichi = std::acos((ic1 * ic2 + c0) / std::sqrt((1 - ic1 * ic1) * (1 - ic2 * ic2)));
    const double improper = 20.0 * std::pow(ichi - 15.0 * M_PI / 180.0, 2);
    std::string msg;
    const double e = CheckEnergy("bonded", in, msg);
    EXPECT_NEAR(e, bond + angle + torsion + improper, 1e-6) << msg;
}

TEST_F(EngineRun, TemperatureRampIsFollowed)
{
    EngineInput in = ArgonLiquid(3, 2, 6000, 50, 2.0, 60.0);
    SetSchedule(in.schedule1, 60.0, {{2000, 60.0}, {4000, 120.0}});
    ASSERT_EQ(Run("ramp", in), 0) << ReadText(File("ramp.err"));
    const SimFile s = ReadSim(File("ramp.sim"));
    ASSERT_EQ(s.frames.size(), 120u);
    EXPECT_FLOAT_EQ(s.frames[19].extra[0], 60.0f); // step 1000
    EXPECT_FLOAT_EQ(s.frames[59].extra[0], 90.0f); // step 3000
    EXPECT_FLOAT_EQ(s.frames[119].extra[0], 120.0f); // step 6000
    EXPECT_NEAR(Mean(Series(s, 0, 100)), 120.0, 6.0);
    EXPECT_NEAR(Mean(Series(s, 0, 20, 38)), 60.0, 4.0);
}

TEST_F(EngineRun, AFaultInsideLammpsEndsTheRunWithAnErrorLine)
{
    EngineInput in = ArgonLiquid(2, 1, 1000, 10, 2.0, 90.0);
    in.fracX[1] = in.fracX[0]; // two atoms on one spot
    in.fracY[1] = in.fracY[0];
    in.fracZ[1] = in.fracZ[0] + 1e-7;
    EXPECT_EQ(Run("fault", in), 1);
    // The engine's words on what happened and why, not LAMMPS's line.
    const std::string err = ReadText(File("fault.err"));
    EXPECT_NE(err.find("The MD run stopped "), std::string::npos) << err;
    EXPECT_NE(err.find("The likely cause: atom 1 (Ar, loose atom 1 of kind 'Argon') and atom 2 (Ar, loose atom 2 of "
                       "kind 'Argon') start 0.000 A apart"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("ERROR"), std::string::npos) << err;
    EXPECT_EQ(ReadText(File("fault.sts")).find(velt::db::EngineFiles::kNormalEndMarker), std::string::npos);
    EXPECT_FALSE(Exists(File("fault.rst")));
    EXPECT_EQ(Harness().remainCalls, 1);
}

// Charges too small to act on anything run as none, said once; a small one
// that acts still runs with its long-range Coulomb. Argon carrying the
// charges, with long-range Coulomb on, and the same in a supply run.
TEST_F(EngineRun, NegligibleChargesRunAsNoneAndTheRunSaysSo)
{
    const struct {
        const char* name;
        double charge;
        bool negligible;
        bool supply; // in a supply run as well
        bool check; // and as a check run
    } cases[] = {
        {"q1e-160", 1e-160, true, false, true},
        {"q1e-200", 1e-200, true, true, false},
        {"q1e-11", 1e-11, true, false, false},
        {"q1e-9", 1e-9, false, true, false},
    };
    const std::string said = "below 1e-10 e in magnitude; the run takes";
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, EngineInput>> inputs = {{"bulk", ArgonLiquid(2, 1, 40, 20, 2.0, 90.0)}};
        if (c.supply)
            inputs.push_back({"supply", SlabWithSupply(3, 30.0, 10, 300.0, {180.0, 0.0, 0.0}, 40, 20)});
        for (auto& [what, in] : inputs) {
            for (auto& kind : in.kinds)
                std::fill(kind.charge.begin(), kind.charge.end(), c.charge);
            in.chargeSwitch = 1;
            in.condition[23] = 3;
            in.interFunctions.push_back(WaterBox(1, 1, 1, 1, 1.0, 0.0).interFunctions[1]); // Coulomb
            const std::string name = c.name + what;
            ASSERT_EQ(Run(name, in), 0) << name << ": " << ReadText(File(name + ".err"));
            const std::string kes = ReadText(File(name + ".kes"));
            EXPECT_EQ(kes.find(said) != std::string::npos, c.negligible) << name << "\n" << kes;
            if (!c.check)
                continue;
            in.intOptions[12] = 2;
            ASSERT_EQ(Run(name + "check", in), 0) << name << ": " << ReadText(File(name + "check.err"));
            EXPECT_NE(ReadText(File(name + "check.msg")).find(said), std::string::npos) << name;
        }
    }
}

// A crystal at rest under a barostat alone: the barostat's mass cannot come
// from a temperature of 0 K.
TEST_F(EngineRun, AnNphRunStartsFromRest)
{
    const EngineInput in = ArgonLiquid(2, 3, 40, 20, 2.0, 0.0);
    ASSERT_EQ(Run("nphrest", in), 0) << ReadText(File("nphrest.err"));
    const SimFile sim = ReadSim(File("nphrest.sim"));
    ASSERT_EQ(sim.frames.size(), 2u);
    EXPECT_GT(sim.frames.back().monitor[2], 0.0f) << "volume (A**3)";
}

TEST_F(EngineRun, TriclinicCellKeepsItsShapeAndCoordinates)
{
    EngineInput in = ArgonLiquid(3, 1, 400, 100, 2.0, 90.0);
    in.cellAngle = {85.0, 95.0, 80.0}; // the fractional positions stay, the cell leans
    in.interCutoff = 8.0; // the leaning cell is narrower than its edges
    ASSERT_EQ(Run("tri", in), 0) << ReadText(File("tri.err"));
    const SimFile s = ReadSim(File("tri.sim"));
    ASSERT_EQ(s.frames.size(), 4u);
    const double a = in.cellLength[0];
    const double ca = std::cos(85.0 * M_PI / 180), cb = std::cos(95.0 * M_PI / 180), cg = std::cos(80.0 * M_PI / 180);
    const double sg = std::sin(80.0 * M_PI / 180);
    const double expected[9] = {a,
                                0,
                                0,
                                a * cg,
                                a * sg,
                                0,
                                a * cb,
                                a * (ca - cb * cg) / sg,
                                a * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg) / sg};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(s.initCell[static_cast<std::size_t>(i)], expected[i], 1e-4) << "initial cell value " << i;
        EXPECT_NEAR(s.frames.back().cell[static_cast<std::size_t>(i)], expected[i], 1e-4) << "cell value " << i;
    }
    for (std::size_t i = 0; i < in.fracX.size(); ++i) {
        EXPECT_NEAR(s.initX[i], in.fracX[i], 1e-5) << i;
        EXPECT_NEAR(s.initY[i], in.fracY[i], 1e-5) << i;
        EXPECT_NEAR(s.initZ[i], in.fracZ[i], 1e-5) << i;
    }
    const auto& m = s.frames.back().monitor;
    EXPECT_NEAR(m[6], a, 1e-4);
    EXPECT_NEAR(m[9], 85.0, 1e-3);
    EXPECT_NEAR(m[10], 95.0, 1e-3);
    EXPECT_NEAR(m[11], 80.0, 1e-3);
    EXPECT_NEAR(std::fabs(s.frames.back().monitor[3] - s.frames.front().monitor[3]), 0.0,
                1e-4 * std::fabs(s.frames.front().monitor[3]));
}

TEST_F(EngineRun, CellLengthScheduleStretchesTheChosenAxis)
{
    EngineInput in = ArgonLiquid(3, 2, 2000, 100, 2.0, 90.0);
    const double a = in.cellLength[1];
    in.intOptions[17] = 2; // axis b
    SetSchedule(in.schedule2, a, {{1000, a + 1.0}});
    ASSERT_EQ(Run("cell", in), 0) << ReadText(File("cell.err"));
    const SimFile s = ReadSim(File("cell.sim"));
    ASSERT_EQ(s.frames.size(), 20u);
    EXPECT_NEAR(s.frames[4].monitor[7], a + 0.5, 1e-4); // step 500: halfway
    EXPECT_NEAR(s.frames[9].monitor[7], a + 1.0, 1e-4); // step 1000
    EXPECT_NEAR(s.frames[19].monitor[7], a + 1.0, 1e-4); // held afterwards
    EXPECT_NEAR(s.frames[19].monitor[6], a, 1e-4);
    EXPECT_NEAR(s.frames[19].monitor[8], a, 1e-4);
    EXPECT_NEAR(s.frames[19].monitor[2], a * a * (a + 1.0), 1e-2);
}

TEST_F(EngineRun, FileSwitchesDoWhatTheySay)
{
    // Write the restart file: a cancelled run leaves one at the step it
    // reached; so does a cancel that asks for one with the switch off.
    EngineInput in = ArgonLiquid(2, 2, 4000, 10, 2.0, 90.0);
    for (const auto& [name, restartSwitch, answer] : {std::tuple {"keep", 1, 1}, {"asked", 0, 2}}) {
        in.intOptions[9] = restartSwitch;
        Harness().cancelAtStep = 500;
        Harness().cancelAnswer = answer;
        EXPECT_EQ(Run(name, in), kRunCancelled) << name;
        ASSERT_TRUE(Exists(File(std::string(name) + ".rst"))) << name;
        std::string why;
        EXPECT_GE(velt::db::RestartFile::ReadWholeStepsDone(File(std::string(name) + ".rst"), why), 500) << why;
        EXPECT_NE(ReadText(File(std::string(name) + ".sts")).find("The restart file holds step"), std::string::npos);
        ResetHarness();
    }

    // Extra output: averages over the stored steps close the status file,
    // each with its error, the volume in cubic angstroms and the energies
    // per mole of molecules (liquid argon's some -4.7 kJ/mol, not joules of
    // the whole cell), its atoms stored one a record or all in one record
    // of loose atoms, as a crystal's argon is.
    const EngineInput apart = ArgonLiquid(2, 2, 400, 10, 2.0, 90.0);
    EngineInput together = apart;
    {
        auto& k = together.kinds[0];
        const auto n = static_cast<std::size_t>(k.molecules);
        k.molecules = 1;
        k.atoms = static_cast<int>(n);
        k.atomKind.assign(n, 1);
        k.atomName.assign(n, "Ar  ");
        k.mass.assign(n, 39.948);
        k.charge.assign(n, 0.0);
    }
    for (auto [extra, input] : {std::pair {3, &apart}, {0, &apart}, {3, &together}}) {
        in = *input;
        in.condition[27] = extra;
        const std::string name = "extra" + std::to_string(extra) + (input == &together ? "-one-record" : "");
        ASSERT_EQ(Run(name, in), 0) << ReadText(File(name + ".err"));
        const std::string sts = ReadText(File(name + ".sts"));
        static const std::regex averages(
            "Averages over 40 stored steps, each with the error of 10 block averages: T = ([-0-9.]+) ± ([0-9.]+) K, "
            "P = [-0-9.]+ ± [0-9.]+ GPa, V = ([0-9.]+) ± [0-9.]+ Å³, U = ([-0-9.]+) ± ([0-9.]+) kJ/mol, "
            "H = [-0-9.]+ ± [0-9.]+ kJ/mol \\(per mole of molecules\\)\\.");
        std::smatch m;
        ASSERT_EQ(std::regex_search(sts, m, averages), extra != 0) << sts;
        if (extra == 0)
            continue;
        EXPECT_GT(std::stod(m[1]), 40.0) << sts;
        EXPECT_LT(std::stod(m[1]), 120.0) << sts;
        EXPECT_GT(std::stod(m[2]), 0.0) << sts;
        const double volume = in.cellLength[0] * in.cellLength[1] * in.cellLength[2];
        EXPECT_NEAR(std::stod(m[3]), volume, 1e-3 * volume) << "NVT: " << sts;
        EXPECT_GT(std::stod(m[4]), -7.0) << sts;
        EXPECT_LT(std::stod(m[4]), -3.0) << sts;
    }

    // Append to the output files: a second run of the same name keeps the
    // first run's status lines, and only its own end counts as a normal end.
    in.condition[28] = -1;
    ASSERT_EQ(Run("again", in), 0);
    ASSERT_EQ(Run("again", in), 0);
    std::string sts = ReadText(File("again.sts"));
    EXPECT_NE(sts.find("(The earlier run ended normally.)"), std::string::npos) << sts;
    EXPECT_EQ(sts.find(velt::db::EngineFiles::kNormalEndMarker), sts.rfind(velt::db::EngineFiles::kNormalEndMarker)) << sts;
    in.fracX[1] = in.fracX[0]; // this time the run fails: no normal end may show
    in.fracY[1] = in.fracY[0];
    in.fracZ[1] = in.fracZ[0] + 1e-7;
    EXPECT_EQ(Run("again", in), 1);
    sts = ReadText(File("again.sts"));
    EXPECT_EQ(sts.find(velt::db::EngineFiles::kNormalEndMarker), std::string::npos) << sts;
    EXPECT_NE(sts.find("---- MD run of again ----"), std::string::npos);
    in = ArgonLiquid(2, 2, 100, 10, 2.0, 90.0);
    ASSERT_EQ(Run("again", in), 0);
    EXPECT_EQ(ReadText(File("again.sts")).find("earlier run"), std::string::npos);
}

namespace {

// Sets an environment variable for a scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name(name)
    {
        if (const char* old = std::getenv(name))
            saved = old, had = true;
        ::setenv(name, value, 1);
    }
    ~ScopedVariable()
    {
        if (had)
            ::setenv(name, saved.c_str(), 1);
        else
            ::unsetenv(name);
    }

private:
    const char* name;
    std::string saved;
    bool had = false;
};

// Whole stored steps of a trajectory that may end in a torn step.
int WholeSteps(const std::string& path)
{
    velt::base::CFile64 file;
    if (!file.Open(path.c_str(), CFile::modeRead))
        return -1;
    KesDbSim sim;
    sim.ReadHead(&file);
    return sim.storedSteps;
}

} // namespace

TEST_F(EngineRun, ASecondRunOfALiveNameIsRefusedBeforeItTouchesAFile)
{
    EngineInput in = ArgonLiquid(3, 2, 4000, 100, 2.0, 90.0);
    std::string simBefore, stsBefore, simAfter, stsAfter;
    int second = -1;
    Harness().onStep = [&](int step) {
        if (step < 1000 || second != -1)
            return;
        simBefore = ReadText(File("twice.sim"));
        stsBefore = ReadText(File("twice.sts"));
        second = MDMAIN("twice", 5); // from inside the first run, as a second program would
        simAfter = ReadText(File("twice.sim"));
        stsAfter = ReadText(File("twice.sts"));
    };
    ASSERT_EQ(Run("twice", in), kRunEndedNormally) << ReadText(File("twice.err"));
    EXPECT_EQ(second, kRunFailed);
    EXPECT_NE(Harness().failure.find("The MD run twice is already running in"), std::string::npos)
        << Harness().failure;
    ASSERT_FALSE(simBefore.empty());
    EXPECT_EQ(simAfter, simBefore) << "the refused run truncated nothing";
    EXPECT_EQ(stsAfter, stsBefore);
    EXPECT_EQ(ReadText(File("twice.sim")).substr(0, simBefore.size()), simBefore) << "the first run went on from there";
    EXPECT_EQ(ReadSim(File("twice.sim")).frames.size(), 40u);
    EXPECT_NE(ReadText(File("twice.sts")).find(EngineFiles::kNormalEndMarker), std::string::npos);
    EXPECT_FALSE(Exists(File("twice.err")));
    EXPECT_FALSE(Exists(File("twice.lck"))) << "the lock file goes with its run";
    // Once the first run has ended, the name is free again.
    in.totalSteps = in.lastOutput = 100;
    EXPECT_EQ(Run("twice", in), kRunEndedNormally);
}

TEST_F(EngineRun, AKilledWorkerLeavesARestartFileAtAStoredStepToGoOnFrom)
{
    const ScopedVariable everyStoredStep("VELT_ENGINE_CHECKPOINT_SECONDS", "0");
    const EngineInput whole = ArgonLiquid(3, 2, 1000, 50, 2.0, 90.0);
    bool killed = false;
    Harness().onStep = [&](int step) {
        if (step >= 620 && !killed && ::kill(WorkerProcess(), SIGKILL) == 0)
            killed = true;
    };
    EXPECT_EQ(Run("killed", whole, "killed"), kRunFailed);
    ASSERT_TRUE(killed);
    const int step = RestartFile::ReadStepsDone(env.Path("killed/killed.rst"));
    ASSERT_GE(step, 50) << ReadText(env.Path("killed/killed.sts"));
    EXPECT_EQ(step % 50, 0) << "a stored step";
    const int stored = WholeSteps(env.Path("killed/killed.sim"));
    EXPECT_GE(stored, step / 50) << "the trajectory holds that step whole";
    // The end says where the run stopped, what it keeps and how to go on.
    const std::regex after("stopped unexpectedly after step (6[2-9][0-9]|[7-9][0-9][0-9]) of 1000 \\(signal 9\\)");
    for (const std::string& said : {Harness().failure, ReadText(env.Path("killed/killed.err"))}) {
        EXPECT_TRUE(std::regex_search(said, after)) << said;
        EXPECT_NE(said.find("The trajectory keeps " + std::to_string(stored) +
                            " whole stored steps; the run can be "
                            "continued from step " +
                            std::to_string(step)),
                  std::string::npos)
            << said;
    }
    const std::string sts = ReadText(env.Path("killed/killed.sts"));
    EXPECT_NE(sts.find("The restart file holds step " + std::to_string(step) + "."), std::string::npos) << sts;
    EXPECT_EQ(sts.find(EngineFiles::kNormalEndMarker), std::string::npos);

    // Going on from the restart file carries on the run that was not killed.
    ResetHarness();
    ASSERT_EQ(Run("whole", whole, "whole"), kRunEndedNormally);
    EngineInput rest = ArgonLiquid(3, 2, 1000 - step, 50, 2.0, 90.0);
    const std::string rst = ReadText(env.Path("killed/killed.rst"));
    rest.continuation = 1;
    rest.restartBytes.assign(rst.begin(), rst.end());
    ASSERT_EQ(Run("killed_rst001", rest, "killed"), kRunEndedNormally)
        << ReadText(env.Path("killed/killed_rst001.err"));
    const SimFile a = ReadSim(env.Path("whole/whole.sim"));
    const SimFile b = ReadSim(env.Path("killed/killed_rst001.sim"));
    ASSERT_EQ(b.frames.size(), std::size_t((1000 - step) / 50));
    const auto& fa = a.frames[std::size_t(step / 50)]; // the step after the restart
    double worst = 0;
    for (std::size_t i = 0; i < 108; ++i)
        for (std::size_t d = 0; d < 3; ++d)
            worst = std::max(worst, std::fabs(Cartesian(fa, i)[d] - Cartesian(b.frames[0], i)[d]));
    EXPECT_LT(worst, 1e-4) << "largest distance (A) from the run that was not killed";
}

TEST_F(EngineRun, ACutoffTheCellCannotHoldIsRefusedBeforeTheRun)
{
    struct Case {
        const char* name;
        double cutoff;
    };
    const double half = 0.5 * 5.78 * 3;
    for (const Case& c : {Case {"absurd", 1e6}, Case {"justover", half + 0.01}}) {
        ResetHarness();
        EngineInput in = ArgonLiquid(3, 2, 100, 10, 2.0, 90.0);
        in.interCutoff = c.cutoff;
        EXPECT_EQ(Run(c.name, in), kRunFailed) << c.name;
        const std::string err = ReadText(File(std::string(c.name) + ".err"));
        EXPECT_NE(err.find("longer than half the narrowest cell width"), std::string::npos) << c.name << ": " << err;
        EXPECT_NE(Harness().failure.find("longer than half the narrowest cell width"), std::string::npos) << c.name;
        // The status says the input was refused: the status dialog heads
        // the error as the user's input, not as a fault of the system.
        EXPECT_NE(ReadText(File(std::string(c.name) + ".sts")).find(velt::db::EngineFiles::kInputRefusedMarker),
                  std::string::npos)
            << c.name;
        EXPECT_FALSE(Exists(File(std::string(c.name) + ".sim"))) << c.name;
        EXPECT_TRUE(Harness().steps.empty()) << c.name << ": refused before LAMMPS ran";
    }
}

// A continuation starts from the cell its restart data holds: after a
// barostat has narrowed the cell, the input's cell record no longer says
// what the cut-off meets.
TEST_F(EngineRun, AContinuationChecksItsCutoffAgainstTheCellItStartsFrom)
{
    ASSERT_EQ(Run("npt", ArgonLiquid(3, 2, 100, 50, 2.0, 90.0)), kRunEndedNormally) << ReadText(File("npt.err"));
    std::string bytes = ReadText(File("npt.rst"));
    RestartData narrowed = RestartFile::Read(std::vector<unsigned char>(bytes.begin(), bytes.end()), "npt.rst");
    for (double& v : narrowed.h)
        v *= 0.97; // as an NPT run leaves it: half its width 8.41 A
    const auto rst = RestartFile::Write(narrowed, "npt");
    const double inputHalf = 0.5 * 5.78 * 3; // 8.67 A in the input's cell record
    EngineInput next = ArgonLiquid(3, 2, 100, 50, 2.0, 90.0);
    next.interCutoff = 8.5;
    ASSERT_LT(next.interCutoff, inputHalf);
    next.continuation = 1;
    next.restartBytes = rst;
    EXPECT_EQ(Run("npt_rst001", next), kRunFailed);
    const std::string err = ReadText(File("npt_rst001.err"));
    EXPECT_NE(err.find("longer than half the narrowest cell width (8.4099 A in the cell the previous run ended with)"),
              std::string::npos)
        << err;
    // Twice as wide in every direction, that cell holds 8.5 A.
    EXPECT_NE(err.find("(repeated 2 x 2 x 2 times it holds the cut-off)"), std::string::npos) << err;
    EXPECT_FALSE(Exists(File("npt_rst001.sim")));

    // The check run measures the same cell, and warns.
    next.intOptions[12] = 2;
    ASSERT_EQ(Run("npt_check", next), kRunEndedNormally) << ReadText(File("npt_check.err"));
    const std::string msg = ReadText(File("npt_check.msg"));
    EXPECT_NE(msg.find("half the narrowest cell width: 8.4099 A"), std::string::npos) << msg;
    EXPECT_NE(msg.find("Warning: the cut-off is longer than half the cell width; repeated 2 x 2 x 2 times "
                       "(Structure > Repeat Unit Cell), the cell holds it."),
              std::string::npos)
        << msg;
}

TEST_F(EngineRun, ABarostatThatNarrowsTheCellBelowTheCutoffIsWarnedOnce)
{
    // A liquid squeezed at 2 GPa, its cut-off just within the starting cell.
    EngineInput in = ArgonLiquid(3, 4, 3000, 100, 2.0, 90.0, 2.0);
    in.interCutoff = 0.5 * 5.78 * 3 - 0.05;
    ASSERT_EQ(Run("squeezed", in), kRunEndedNormally) << ReadText(File("squeezed.err"));
    const std::string kes = ReadText(File("squeezed.kes"));
    const auto at = kes.find("half the narrowest cell width");
    ASSERT_NE(at, std::string::npos) << kes;
    EXPECT_EQ(kes.find("half the narrowest cell width", at + 1), std::string::npos) << "once: " << kes;
    EXPECT_NE(kes.find("item 7118) is \"Any\""), std::string::npos) << kes;
    EXPECT_NE(kes.find("\"Rectangular\""), std::string::npos) << kes;
}

TEST_F(EngineRun, AFailureWhoseFilesCannotBeWrittenReachesTheHostAndStandardError)
{
    // The run's files are folders, which nobody can write over, root or not.
    for (const char* tail : {".sim", ".sts", ".err"})
        std::filesystem::create_directories(File(std::string("blocked") + tail + "/keep"));
    const std::string errorLog = File("stderr.txt");
    const int saved = ::dup(2);
    const int log = ::open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(log, 2);
    const int rc = Run("blocked", ArgonLiquid(3, 2, 100, 10, 2.0, 90.0));
    ::dup2(saved, 2);
    ::close(saved);
    ::close(log);
    EXPECT_EQ(rc, kRunFailed);
    EXPECT_NE(Harness().failure.find("Cannot create blocked.sim"), std::string::npos) << Harness().failure;
    const std::string printed = ReadText(errorLog);
    EXPECT_NE(printed.find("Cannot create blocked.sim"), std::string::npos) << printed;

    // A run whose normal end cannot be recorded did not end normally.
    ResetHarness();
    std::filesystem::create_directories(File("nostatus.sts/keep"));
    EXPECT_EQ(Run("nostatus", ArgonLiquid(3, 2, 100, 10, 2.0, 90.0)), kRunFailed);
    EXPECT_NE(Harness().failure.find("normal end cannot be recorded"), std::string::npos) << Harness().failure;
    EXPECT_NE(Harness().failure.find("nostatus.sts"), std::string::npos) << Harness().failure;
}

// A disk that fills during a run (here: a limit on the size of a file the
// run writes): the end says at which step, how many stored steps the
// trajectory keeps, which read whole, and whether the run can go on.
TEST_F(EngineRun, AFileThatCannotGrowEndsTheRunSayingWhatItKeeps)
{
    const EngineInput in = ArgonLiquid(3, 2, 1000, 50, 2.0, 90.0);
    WriteExp(File("full.exp"), in);
    struct Case {
        const char* checkpoints; // seconds between restart files
        bool restart;
    };
    for (const Case c : {Case {"0", true}, Case {"900", false}}) {
        SCOPED_TRACE(c.checkpoints);
        ResetHarness();
        const ScopedVariable checkpoints("VELT_ENGINE_CHECKPOINT_SECONDS", c.checkpoints);
        // Writes beyond the limit fail (EFBIG) instead of ending the process.
        struct sigaction ignore {
        }, before {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &before);
        rlimit old {};
        ::getrlimit(RLIMIT_FSIZE, &old);
        // The header and about seven stored steps of 108 atoms.
        rlimit limited = old;
        limited.rlim_cur = 30000;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        const int rc = RunExisting("full", File(""));
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::sigaction(SIGXFSZ, &before, nullptr);
        EXPECT_EQ(rc, kRunFailed);
        const int stored = WholeSteps(File("full.sim"));
        ASSERT_GT(stored, 0);
        ASSERT_LT(stored, 20);
        const std::string said = Harness().failure;
        EXPECT_NE(said.find(platform::FormatC("The MD run stopped at step %d of 1000: Cannot write full.sim",
                                              50 * (stored + 1))),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("The trajectory keeps " + std::to_string(stored) + " whole stored steps"),
                  std::string::npos)
            << said;
        if (c.restart) {
            // Every stored step's restart file, up to the one the limit let through.
            const int restart = RestartFile::ReadStepsDone(File("full.rst"));
            ASSERT_GT(restart, 0);
            EXPECT_NE(said.find("can be continued from step " + std::to_string(restart)), std::string::npos) << said;
        } else {
            EXPECT_NE(said.find("wrote no restart file and cannot be continued"), std::string::npos) << said;
        }
        EXPECT_NE(ReadText(File("full.err")).find(said.substr(0, 40)), std::string::npos);
        std::filesystem::remove(File("full.rst"));
    }
}

// A report file that cannot take its first line is not left empty: an empty
// error file says nothing and hides that the line went to standard error.
TEST(RunReport, AFileThatCannotTakeItsFirstLineIsNotLeftEmpty)
{
    testing_support::TempEnvironment env;
    const std::string folder = env.Path("full");
    std::filesystem::create_directories(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As a full disk: the name is taken, the first byte is not.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit none {0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        if (::chdir(folder.c_str()) != 0)
            std::_Exit(2);
        velt::engine::RunReport report("full");
        report.Error("The MD run stopped at step 7 of 10: Cannot write full.sim: File too large.");
        report.Status("MD run of full stopped with an error.");
        std::_Exit(report.LastWriteError().empty() ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(folder + "/full.err"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/full.sts"));
}

TEST_F(EngineRun, ACancelEndsAWorkerStoppedInItsSetUpOrRunWithinSecondsAndRemovesItsFolder)
{
    // The engine's private folders in a folder of the test's own.
    const std::string scratch = File("tmp");
    std::filesystem::create_directories(scratch);
    const char* old = std::getenv("TMPDIR");
    const std::string saved = old ? old : "";
    ::setenv("TMPDIR", scratch.c_str(), 1);

    // Stopped as soon as it exists, long before its first step (as one
    // spinning in LAMMPS's set-up would be), or at its first report from
    // inside the run (as one hanging there); then cancelled.
    for (const bool inRun : {false, true}) {
        ResetHarness();
        std::atomic<bool> cancel {false};
        std::atomic<int> stopped {-1};
        std::chrono::steady_clock::time_point cancelledAt;
        Harness().cancelWhen = [&cancel] { return cancel.load(); };
        std::thread stopper;
        if (inRun) {
            // The poll that follows this report is answered before the cancel comes.
            Harness().onStep = [&](int) {
                if (stopped >= 0 || ::kill(WorkerProcess(), SIGSTOP) != 0)
                    return;
                stopped = WorkerProcess();
                stopper = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    cancelledAt = std::chrono::steady_clock::now();
                    cancel = true;
                });
            };
        } else {
            stopper = std::thread([&] {
                for (int i = 0; i < 4000 && stopped < 0; ++i) {
                    const int pid = WorkerProcess();
                    if (pid > 0 && ::kill(pid, SIGSTOP) == 0)
                        stopped = pid;
                    else
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                cancelledAt = std::chrono::steady_clock::now();
                cancel = true;
            });
        }
        const std::string name = inRun ? "hung" : "stopped";
        const int rc = Run(name, ArgonLiquid(3, 2, 2000000, 1000, 2.0, 90.0));
        const auto returnedAt = std::chrono::steady_clock::now();
        if (stopper.joinable())
            stopper.join();

        ASSERT_GT(stopped, 0) << name << ": the worker was seen";
        EXPECT_EQ(rc, kRunCancelled) << name;
        EXPECT_LT(returnedAt - cancelledAt, std::chrono::seconds(5)) << name;
        EXPECT_TRUE(::kill(stopped, 0) != 0 && errno == ESRCH) << name << ": the worker is ended and reaped";
        // Neither the private folder nor OpenMPI's session folder.
        for (const auto& left : std::filesystem::directory_iterator(scratch))
            ADD_FAILURE() << name << ": " << left.path() << " is left";
        const std::string sts = ReadText(File(name + ".sts"));
        EXPECT_NE(sts.find(inRun ? "cancelled at step" : "cancelled during its set-up"), std::string::npos) << sts;
        EXPECT_NE(sts.find("was ended"), std::string::npos) << sts;
        EXPECT_EQ(sts.find(velt::db::EngineFiles::kNormalEndMarker), std::string::npos) << sts;
        EXPECT_EQ(Harness().remainCalls, 1) << name;
    }
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// Makes the input the continuation of an argon run whose restart data is
// cut after 1000 bytes.
static void CarryCutRestart(EngineInput& in)
{
    RestartData rst;
    rst.atoms = 108;
    rst.stepsDone = 100;
    rst.x.assign(3 * 108, 1.0);
    rst.v.assign(3 * 108, 0.0);
    rst.engineState = {1, 2, 3};
    const auto whole = RestartFile::Write(rst, "argon");
    in.continuation = 1;
    in.restartBytes.assign(whole.begin(), whole.begin() + 1000);
}

TEST_F(EngineRun, ACutRestartDataIsRefusedNamingTheFileAndTheRecord)
{
    EngineInput in = ArgonLiquid(3, 2, 100, 10, 2.0, 90.0);
    CarryCutRestart(in);
    EXPECT_EQ(Run("cutrst", in), kRunFailed);
    const std::string err = ReadText(File("cutrst.err"));
    EXPECT_NE(err.find("cutrst.exp"), std::string::npos) << err;
    EXPECT_NE(err.find("record "), std::string::npos) << err;
    EXPECT_TRUE(Harness().steps.empty()) << "refused before a worker ran";
}

// What MDMAIN would refuse is said by MDCHECKINPUT in the same sentence,
// before any file of the run is touched: the main program asks before it
// removes the last run's outputs.
TEST_F(EngineRun, TheInputCheckRefusesWhatARunRefusesAndTouchesNoFile)
{
    struct Case {
        const char* name;
        std::function<void(EngineInput&)> change;
        const char* said; // empty: the input runs
    };
    const Case cases[] = {
        {"runs", [](EngineInput&) {}, ""},
        {"hot", [](EngineInput& in) { SetSchedule(in.schedule1, 2.0e6); },
         "The temperature schedule holds 2e+06 K; the engine runs temperatures up to 1e+06 K."},
        // The bounds of a normal run only: a check run would still run it.
        {"longcut", [](EngineInput& in) { in.interCutoff = 9.0; }, "longer than half the narrowest cell width"},
        {"nointerval", [](EngineInput& in) { in.outputInterval = 0; }, "interval"},
        {"cutrestart", CarryCutRestart, "cutrestart.exp (the restart data after its last record)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineInput in = ArgonLiquid(3, 2, 100, 10, 2.0, 90.0);
        c.change(in);
        const std::string folder = File(c.name);
        std::filesystem::create_directories(folder);
        WriteExp(folder + "/" + c.name + ".exp", in);
        char why[4096] = "unset";
        const int verdict = MDCHECKINPUT((folder + "/" + c.name + ".exp").c_str(), why, sizeof why);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "only the input is there";
        if (!*c.said) {
            EXPECT_EQ(verdict, 0) << why;
            continue;
        }
        EXPECT_EQ(verdict, 1);
        EXPECT_NE(std::string(why).find(c.said), std::string::npos) << why;
        // The run refuses it in the same words.
        ResetHarness();
        EXPECT_EQ(RunExisting(c.name, folder), kRunFailed);
        EXPECT_EQ(Harness().failure, why);
        EXPECT_TRUE(Harness().steps.empty());
    }
    // A sentence longer than the caller's room is cut, and ended.
    char small[8];
    EXPECT_EQ(MDCHECKINPUT(File("missing.exp").c_str(), small, sizeof small), 1);
    EXPECT_EQ(std::string(small), "Cannot ");
}

// Whether a run's status lines already say how it ended: what the guard
// looks at before it writes the closing line of a run whose host ended.
TEST(RunReport, OnlyThisRunsOwnLinesCountAsItsClosingLine)
{
    const velt::engine::RunReport report("argon");
    const std::string earlier = "MD run of argon started: 10 steps of 2 fs, 108 atoms.\n"
                                "MD run cancelled at step 5 of 10; the trajectory holds 0 stored steps.\n"
                                "---- MD run of argon ----\n";
    struct Case {
        std::string status;
        bool closed, started;
    };
    const Case cases[] = {
        {"", false, false},
        {"The engine runs on 2 MPI ranks.\n", false, false},
        {"MD run of argon started: 10 steps of 2 fs, 108 atoms.\nStep 1 of 10 (10 %), T = 90.00 K.\n", false, true},
        {"MD run of argon started: 10 steps.\nMD run ended normally.\n", true, true},
        {"MD run of argon stopped: The run progress program ended at step 3 of 10.\n", true, false},
        {"MD run of argon stopped with an error.\r\n", true, false},
        {"MD run of argon cancelled during its set-up; the engine did not answer and was ended.\n", true, false},
        {"MD run cancelled at step 5 of 10; the trajectory holds 0 stored steps.\nThe restart file holds step 5.\n",
         true, false},
        {"Check run of argon finished; it stores no trajectory and no restart file.\n", true, false},
        // A continuation that keeps the earlier run's lines: only its own count.
        {earlier, false, false},
        {earlier + "MD run of argon started: 10 steps.\n", false, true},
        {earlier + "MD run of argon stopped with an error.\n", true, false},
        // Another run's lines are not this run's.
        {"MD run of water stopped with an error.\n", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(report.HasClosingLine(c.status), c.closed) << c.status;
        EXPECT_EQ(report.HasStartLine(c.status), c.started) << c.status;
    }
}

namespace {

// A run's folder, the current folder for the report's life.
struct ReportFolder {
    ReportFolder()
    {
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    ~ReportFolder() { std::filesystem::current_path(kept); }
    testing_support::TempEnvironment env;
    const std::string folder = env.Path("runs");
    const std::string kept = std::filesystem::current_path().string();
};

} // namespace

// The run's report is appended to and never replaced: an earlier report
// that cannot be read whole (beyond the size a report is read to) keeps
// every byte, and one that is no regular file is refused, named.
TEST(RunReport, LinesAreAppendedAndAnEarlierReportIsNeverReplaced)
{
    ReportFolder runs;
    testing_support::TempEnvironment& env = runs.env;
    const std::string& folder = runs.folder;
    const velt::engine::RunReport report("argon");
    // Beyond the bound the report is read to: 300 MB, sparse, with a line.
    const std::string big = testing_support::MakeSparseFile(folder + "/argon.sts", 300ull << 20);
    std::ofstream(big, std::ios::in | std::ios::out | std::ios::binary) << "MD run of argon started.\n";
    report.Status("Step 1 of 10 done.");
    EXPECT_EQ(std::filesystem::file_size(big), (300ull << 20) + 19);
    std::ifstream in(big, std::ios::binary);
    std::string head(25, '\0');
    in.read(head.data(), 25);
    EXPECT_EQ(head, "MD run of argon started.\n");
    in.seekg(-19, std::ios::end);
    std::string tail(19, '\0');
    in.read(tail.data(), 19);
    EXPECT_EQ(tail, "Step 1 of 10 done.\n");
    // A small one grows line by line.
    env.WriteFile("runs/argon.kes", "first\n");
    report.Warning("second");
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(folder + "/argon.kes"), "first\nsecond\n");
    // A FIFO in the error file's place: refused, never waited on.
    ::mkfifo((folder + "/argon.err").c_str(), 0600);
    EXPECT_TRUE(testing_support::FinishesWithin([&] { report.Error("a fault"); }, 30.0, {}));
    EXPECT_EQ(report.LastWriteError(), "Cannot write argon.err: it is a FIFO (named pipe), not a regular file");
}

// A value the run reports as zero is written without a sign, in the check's
// message and in every line of its report.
TEST(RunReport, AValueRoundedToZeroIsWrittenWithoutASign)
{
    ReportFolder runs;
    const std::string& folder = runs.folder;
    const velt::engine::RunReport report("argon");
    ASSERT_TRUE(report.Message(platform::FormatC("Total charge: %.6f e\nCharge of -0.5 e\n", -1e-12)));
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(folder + "/argon.msg"),
              "Total charge: 0.000000 e\nCharge of -0.5 e\n");
    report.Warning(platform::FormatC("Drift %.2f K per step", -0.001));
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(folder + "/argon.kes"), "Drift 0.00 K per step\n");
}
