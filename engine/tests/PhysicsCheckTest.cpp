// What the check says of the physics before a run: the vibration periods of
// flexible bonds and angles against LAMMPS run directly, the time step they
// allow and the constraints that would allow more, and the start pressure
// against what the matter takes, with the density near rest against a
// direct lattice sum.
#include "EngineHarness.h"
#include "ExpBuilder.h"
#include "InputLimits.h"
#include "PhysicsCheck.h"


#include <gtest/gtest.h>
#include <lammps/library.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

using namespace velt::db;
using namespace velt::engine;

namespace {

SystemModel ModelOf(const EngineInput& in)
{
    return BuildModelWithinLimits(in);
}

// One SPC/E-shaped water (O-H 1 A, H-O-H 109.47 degrees) in a box of
// waters, its bonds and angle flexible with the given force constants
// (kcal/mol/A², kcal/mol/rad²), none of them held.
EngineInput FlexibleWater(double bondK, double angleK, double timeStep)
{
    EngineInput in = WaterBox(2, 2, 100, 10, timeStep, 300.0);
    in.bondedKinds[0].constraint1.clear();
    in.bondedKinds[0].constraint2.clear();
    in.bondedKinds[0].distance.clear();
    in.bondedKinds[0].constraintMethod = 0;
    in.intraFunctions = {
        EngineFunction {
            1, "", 2, 2, {EngineGroup {1, {EngineTerm {{1, 2}, {bondK, 1.0}}, EngineTerm {{1, 3}, {bondK, 1.0}}}}}},
        EngineFunction {2, "", 3, 2, {EngineGroup {1, {EngineTerm {{2, 1, 3}, {angleK, 109.47}}}}}}};
    return in;
}

// The period (fs) of a signal sampled every dt fs: the mean spacing of its
// rising crossings of its mean.
double PeriodOfSignal(const std::vector<double>& v, double dt)
{
    double mean = 0.0;
    for (double x : v)
        mean += x / static_cast<double>(v.size());
    std::vector<double> crossings;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < mean && v[i] >= mean)
            crossings.push_back((static_cast<double>(i - 1) + (mean - v[i - 1]) / (v[i] - v[i - 1])) * dt);
    if (crossings.size() < 2)
        return 0.0;
    return (crossings.back() - crossings.front()) / static_cast<double>(crossings.size() - 1);
}

// LAMMPS run directly on one molecule (real units, nothing but its bonded
// terms): the period of its bond length (a diatomic) or of its angle (a
// triatomic whose bonds SHAKE holds), started off its rest by a little.
double LammpsPeriod(const std::string& folder, bool angle, double k, double m1, double m2, double m3)
{
    std::filesystem::create_directories(folder);
    const std::vector<double> found = engine_test::InChildProcess([&] {
        std::ostringstream d;
        d << "one molecule\n\n"
          << (angle ? 3 : 2) << " atoms\n"
          << (angle ? 2 : 1) << " bonds\n"
          << (angle ? 1 : 0) << " angles\n3 atom types\n1 bond types\n"
          << (angle ? "1 angle types\n" : "") << "\n-20 20 xlo xhi\n-20 20 ylo yhi\n-20 20 zlo zhi\n\nMasses\n\n1 "
          << m1 << "\n2 " << m2 << "\n3 " << m3 << "\n\nAtoms # molecular\n\n";
        const double theta = (109.47 + 3.0) * std::numbers::pi / 180.0;
        if (angle)
            d << "1 1 1 1.0 0 0\n2 1 2 0 0 0\n3 1 3 " << std::cos(theta) << " " << std::sin(theta)
              << " 0\n\nBonds\n\n1 1 1 2\n2 1 2 3\n\nAngles\n\n1 1 1 2 3\n";
        else
            d << "1 1 1 0 0 0\n2 1 2 1.02 0 0\n\nBonds\n\n1 1 1 2\n";
        std::ofstream(folder + "/molecule.data") << d.str();
        const char* args[] = {"oracle", "-log", "none", "-screen", "none", "-nocite"};
        void* lmp = lammps_open_no_mpi(6, const_cast<char**>(args), nullptr);
        const std::string coeff = std::to_string(k) + (angle ? " 109.47" : " 1.0");
        const std::vector<std::string> commands = {"units real",
                                                   "atom_style molecular",
                                                   "read_data " + folder + "/molecule.data",
                                                   "pair_style zero 5.0",
                                                   "pair_coeff * *",
                                                   "bond_style harmonic",
                                                   angle ? "bond_coeff 1 1000 1.0" : "bond_coeff 1 " + coeff,
                                                   angle ? "angle_style harmonic" : "",
                                                   angle ? "angle_coeff 1 " + coeff : "",
                                                   "timestep 0.01",
                                                   "fix move all nve",
                                                   angle ? "fix hold all shake 1e-12 100 0 b 1" : "",
                                                   angle ? "compute a all angle/local theta"
                                                         : "compute a all bond/local dist",
                                                   "compute one all reduce max c_a",
                                                   "run 0"};
        for (const auto& c : commands)
            if (!c.empty())
                lammps_command(lmp, c.c_str());
        std::vector<double> signal;
        for (int step = 0; step < 6000; ++step) {
            lammps_command(lmp, "run 1 pre no post no");
            const auto* value =
                static_cast<const double*>(lammps_extract_compute(lmp, "one", LMP_STYLE_GLOBAL, LMP_TYPE_SCALAR));
            signal.push_back(value ? *value : 0.0);
        }
        lammps_close(lmp);
        return std::vector<double> {PeriodOfSignal(signal, 0.01)};
    });
    return found.empty() ? 0.0 : found[0];
}

} // namespace

// A flexible O-H bond and a flexible H-O-H angle vibrate with the periods
// LAMMPS gives a diatomic and a triatomic of the same masses and terms.
TEST(PhysicsCheck, VibrationPeriodsAreThoseOfLammpsRunDirectly)
{
    const EngineInput in = FlexibleWater(450.0, 55.0, 1.0);
    const SystemModel m = ModelOf(in);
    const std::vector<KindVibrations> kinds = VibrationsOfKinds(in, m);
    ASSERT_EQ(kinds.size(), 1u);
    EXPECT_EQ(kinds[0].bond.atoms, "O-H");
    EXPECT_EQ(kinds[0].angle.atoms, "H-O-H");
    const std::string folder = std::filesystem::temp_directory_path() / ("velt-vibration-" + std::to_string(getpid()));
    const double bond = LammpsPeriod(folder + "/bond", false, 450.0, 15.9994, 1.008, 1.008);
    const double angle = LammpsPeriod(folder + "/angle", true, 55.0, 1.008, 15.9994, 1.008);
    std::filesystem::remove_all(folder);
    ASSERT_GT(bond, 0.0);
    ASSERT_GT(angle, 0.0);
    EXPECT_NEAR(kinds[0].bond.period, bond, 0.005 * bond) << "fs";
    // Wilson's G element leaves out what the held bonds take from the bend.
    EXPECT_NEAR(kinds[0].angle.period, angle, 0.01 * angle) << "fs";
    std::printf("O-H: %.4g fs (LAMMPS %.4g fs); H-O-H: %.4g fs (LAMMPS %.4g fs)\n", kinds[0].bond.period, bond,
                kinds[0].angle.period, angle);
}

TEST(PhysicsCheck, AStepIsATenthOfThePeriodRoundedDown)
{
    const struct {
        double period, step;
    } cases[] = {{8.99, 0.8}, {9.97, 0.9}, {3.0, 0.3}, {11.4, 1.0}, {20.0, 2.0}, {0.5, 0.05}, {0.0, 0.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StepForPeriod(c.period), c.step) << c.period << " fs";
}

// The check names the fastest flexible term, its period, the step that
// would do, and the constraints that would let the run keep its step.
TEST(PhysicsCheck, ATimeStepTooLongForAVibrationIsNamedWithWhatWouldDo)
{
    EngineInput heldBonds = FlexibleWater(450.0, 55.0, 2.5);
    heldBonds.intraFunctions.erase(heldBonds.intraFunctions.begin());
    heldBonds.bondedKinds[0].constraintMethod = 1;
    heldBonds.bondedKinds[0].constraint1 = {1, 1};
    heldBonds.bondedKinds[0].constraint2 = {2, 3};
    heldBonds.bondedKinds[0].distance = {1.0, 1.0};
    // Methane's carbon holds four bonds: the engine cannot hold them all.
    EngineInput methane = FlexibleWater(340.0, 33.0, 2.0);
    auto& kind = methane.kinds[0];
    kind.name = "Methane";
    kind.atoms = 5;
    kind.bonds = 4;
    kind.atomKind = {1, 2, 2, 2, 2};
    kind.atomName = {"C", "H", "H", "H", "H"};
    kind.mass = {12.011, 1.008, 1.008, 1.008, 1.008};
    kind.charge = {0, 0, 0, 0, 0};
    kind.bond1 = {1, 1, 1, 1};
    kind.bond2 = {2, 3, 4, 5};
    kind.bondType = {"1 ", "1 ", "1 ", "1 "};
    kind.molecules = 1;
    methane.chargeSwitch = 0;
    methane.interFunctions.pop_back();
    SetPositions(methane, {5, 5, 5, 6.09, 5, 5, 4.64, 6.03, 5, 4.64, 4.49, 5.89, 4.64, 4.49, 4.11});
    methane.intraFunctions = {
        EngineFunction {1,
                        "",
                        2,
                        2,
                        {EngineGroup {1,
                                      {EngineTerm {{1, 2}, {340.0, 1.09}}, EngineTerm {{1, 3}, {340.0, 1.09}},
                                       EngineTerm {{1, 4}, {340.0, 1.09}}, EngineTerm {{1, 5}, {340.0, 1.09}}}}}}};
    const struct {
        const char* what;
        EngineInput in;
        std::vector<std::string> says; // empty: the step follows every vibration
        const char* constraints; // the constraints offered, or none
    } cases[] = {
        // Held bonds leave the angle at 19.97 fs, which 2 fs does not follow.
        {"flexible water at 2 fs",
         FlexibleWater(450.0, 55.0, 2.0),
         {"The time step, 2 fs,", "the O-H bond of molecule kind 'Water' vibrates with a period of 9.97 fs",
          "A time step of 0.9 fs would do"},
         "so would holding molecule kind 'Water' rigid (constraint kind 2"},
        {"flexible water of a softer angle at 2 fs",
         FlexibleWater(450.0, 37.95, 2.0),
         {"the O-H bond of molecule kind 'Water' vibrates with a period of 9.97 fs"},
         "so would holding the bond lengths of molecule kind 'Water' as constraints (constraint kind 1"},
        {"flexible water at 0.9 fs", FlexibleWater(450.0, 55.0, 0.9), {}, nullptr},
        {"rigid water at 2 fs", WaterBox(2, 2, 100, 10, 2.0, 300.0), {}, nullptr},
        {"held bonds, a flexible angle at 2.5 fs",
         heldBonds,
         {"the H-O-H angle of molecule kind 'Water' vibrates with a period of 20 fs", "a time step of 1 fs would do"},
         "so would holding molecule kind 'Water' rigid"},
        {"methane at 2 fs",
         methane,
         {"the C-H bond of molecule kind 'Methane' vibrates with a period of 11.4 fs", "a time step of 1 fs would do"},
         nullptr},
        {"a flexible water supply at 2 fs",
         [] {
             EngineInput in = SlabWithWaterSupply(30.0, 10, 100, 10);
             in.timeStep = 2.0;
             return in;
         }(),
         {"the O-H bond of molecule kind 'Water' vibrates with a period of 9.97 fs", "A time step of 0.9 fs would do"},
         "so would holding molecule kind 'Water' rigid"},
        {"a flexible water supply at the 0.9 fs named",
         [] {
             EngineInput in = SlabWithWaterSupply(30.0, 10, 100, 10);
             in.timeStep = 0.9;
             return in;
         }(),
         {},
         nullptr},
    };
    for (const auto& c : cases) {
        const std::string text = TimeStepText(c.in, ModelOf(c.in));
        if (c.says.empty()) {
            EXPECT_EQ(text, "") << c.what;
            continue;
        }
        for (const auto& part : c.says)
            EXPECT_NE(text.find(part), std::string::npos) << c.what << ": " << text;
        if (c.constraints) {
            EXPECT_NE(text.find(c.constraints), std::string::npos) << c.what << ": " << text;
        } else {
            EXPECT_EQ(text.find("so would holding"), std::string::npos) << c.what << ": " << text;
        }
    }
    // Five to ten steps a period is a note (the run keeps its energy), fewer
    // than five a warning: methanol's O-H bond (8.99 fs) at 1 fs and at 2 fs.
    const struct {
        const char* what;
        EngineInput in;
        bool warned;
        const char* says;
    } levels[] = {
        {"methanol's O-H stiffness at 1 fs", FlexibleWater(553.0, 55.0, 1.0), false,
         "vibrates with a period of 8.99 fs, 9 steps of 1 fs. The run keeps its energy"},
        {"methanol's O-H stiffness at 2 fs", FlexibleWater(553.0, 55.0, 2.0), true,
         "is longer than a fifth of the period"},
        {"held bonds, a flexible angle at 2.5 fs", heldBonds, false, "8 steps of 2.5 fs"},
        {"flexible water at 2 fs", FlexibleWater(450.0, 55.0, 2.0), true, "5 steps of 2 fs, which follow it too coarsely"},
    };
    for (const auto& c : levels) {
        const TimeStepFinding found = FindTimeStepFault(c.in, ModelOf(c.in));
        EXPECT_EQ(found.warning, c.warned) << c.what << ": " << found.text;
        EXPECT_NE(found.text.find(c.says), std::string::npos) << c.what << ": " << found.text;
    }
}

// Harmonic bonds never break: above the 1000 K such models are made for,
// the check names the kinds they hold; constraints, which no model breaks
// either but which a rigid model is made for, and cooler runs pass.
TEST(PhysicsCheck, MoleculesOfHarmonicBondsRunHotterThanTheirModelIsMadeForAreNamed)
{
    const struct {
        const char* what;
        EngineInput in;
        bool warned;
    } cases[] = {
        {"flexible water at 3000 K", FlexibleWater(450.0, 55.0, 0.5), true},
        {"flexible water at 300 K", FlexibleWater(450.0, 55.0, 0.5), false},
        {"rigid water at 3000 K", WaterBox(2, 2, 100, 10, 1.0, 3000.0), false},
        {"flexible water heated to 1200 K by its schedule", FlexibleWater(450.0, 55.0, 0.5), true},
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        EngineInput in = cases[k].in;
        if (k == 0)
            SetSchedule(in.schedule1, 3000.0);
        if (k == 3)
            SetSchedule(in.schedule1, 300.0, {{100, 1200.0}});
        const std::string text = UnbreakableBondsText(in, ModelOf(in));
        EXPECT_EQ(!text.empty(), cases[k].warned) << cases[k].what << ": " << text;
        if (cases[k].warned) {
            EXPECT_NE(text.find("beyond the 1000 K that models of harmonic bonds are made for: the bonds of molecule "
                                "kind 'Water' hold however far they stretch"),
                      std::string::npos)
                << text;
            EXPECT_NE(text.find("Run the model at 1000 K or below"), std::string::npos) << text;
        }
    }
}

// Estimate Run proposes what the vibrations allow, at most 2 fs and never
// more than the input's step, and says why.
TEST(PhysicsCheck, EstimateRunProposesTheStepTheVibrationsAllowAndSaysWhy)
{
    const struct {
        const char* what;
        EngineInput in;
        double step;
        const char* why;
    } cases[] = {
        {"flexible water at 2 fs", FlexibleWater(450.0, 55.0, 2.0), 0.9,
         "a tenth of the period of the fastest vibration the run integrates, rounded down: the O-H bond of molecule "
         "kind 'Water', whose period is 9.97 fs"},
        {"flexible water at 0.5 fs", FlexibleWater(450.0, 55.0, 0.5), 0.5,
         "the input's own step; a tenth of the period of the fastest vibration, the O-H bond of molecule kind "
         "'Water', whose period is 9.97 fs, allows 0.9 fs"},
        {"rigid water at 5 fs", WaterBox(2, 2, 100, 10, 5.0, 300.0), 2.0,
         "the longest step proposed; no flexible bond or angle limits it"},
        {"argon at 2 fs", ArgonLiquid(2, 2, 100, 10, 2.0, 90.0), 2.0,
         "the input's own step; no flexible bond or angle limits it"},
    };
    for (const auto& c : cases) {
        const ProposedStep p = ProposeTimeStep(c.in, ModelOf(c.in));
        EXPECT_DOUBLE_EQ(p.step, c.step) << c.what;
        EXPECT_EQ(p.why, c.why) << c.what;
    }
}

TEST(PhysicsCheck, MatterIsMolecularUnlessItsLooseAtomsAreIonsOrAMetal)
{
    EngineInput salt = ArgonLiquid(2, 2, 100, 10, 1.0, 300.0);
    salt.chargeSwitch = 1;
    salt.kinds[0].charge = {1.0};
    EngineInput metal = ArgonLiquid(2, 2, 100, 10, 1.0, 300.0);
    metal.interFunctions[0].kind = 7;
    metal.interFunctions[0].paramCount = 3;
    metal.interFunctions[0].groups[0].terms[0].params = {7.9, 1.36, 2.87}; // Cu, D0 in kcal/mol
    const struct {
        const char* what;
        EngineInput in;
        bool molecular;
    } cases[] = {
        {"water", WaterBox(2, 2, 100, 10, 1.0, 300.0), true},
        {"argon", ArgonLiquid(2, 2, 100, 10, 1.0, 90.0), true},
        {"charged loose atoms", salt, false},
        {"a metal's deep Morse well", metal, false},
        {"argon slab with water supplied", SlabWithWaterSupply(30.0, 10, 100, 10), true},
    };
    for (const auto& c : cases) {
        const SystemModel m = ModelOf(c.in);
        const ContactTable contacts(m, TypeNames(c.in, m));
        EXPECT_EQ(IsMolecularMatter(c.in, m, contacts), c.molecular) << c.what;
    }
}

// The sentence says what the chosen ensemble does with the pressure: a
// constant-pressure run moves the cell toward its density, a constant-volume
// run holds the pressure, and neither is said to blow the system apart.
TEST(PhysicsCheck, APressureBeyondWhatTheMatterTakesIsSaidWithWhatTheEnsembleDoes)
{
    const struct {
        double pressure;
        bool molecular;
        double density, nearRest;
        Ensemble ensemble;
        std::vector<std::string> says; // empty: within the limit
    } cases[] = {
        {4.9, true, 1.2, 0.9, Ensemble::NVT, {}},
        {-4.9, true, 1.2, 0.9, Ensemble::NPT, {}},
        {34.5065,
         true,
         1.5,
         0.87,
         Ensemble::NVT,
         {"The pressure at the start, 34.5 GPa, is beyond what molecular matter takes (5 GPa either way)",
          "far denser than its matter at rest (now 1.5 g/cm3), and would start near rest at about 0.87 g/cm3.",
          "A constant-volume run holds this pressure throughout: it describes the matter squeezed this far",
          "Build the system at a lower density"}},
        {-6.0, true, 0.5, 0.8, Ensemble::NVE, {"far less dense", "at about 0.8 g/cm3", "stretched this far",
                                               "at a higher density"}},
        {30.0, false, 2.5, 2.1, Ensemble::NVT, {}},
        {60.0,
         false,
         2.5,
         0.0,
         Ensemble::NVT,
         {"beyond what an ionic crystal or a metal takes (50 GPa either way)", "(now 2.5 g/cm3). A constant-volume"}},
        // The argon crystal at 11.4 GPa under NPT.
        {11.4,
         true,
         2.2,
         1.75,
         Ensemble::NPT,
         {"This constant-pressure run expands the cell toward its density in its first picoseconds, which are no "
          "equilibrium"}},
        {-8.0, true, 0.0, 0.0, Ensemble::NPH, {"far less dense than its matter at rest. This constant-pressure run "
                                               "shrinks the cell"}},
    };
    for (const auto& c : cases) {
        const std::string text =
            StartPressureText(c.pressure, c.molecular, false, c.density, c.nearRest, c.ensemble);
        if (c.says.empty()) {
            EXPECT_EQ(text, "") << c.pressure;
        }
        for (const auto& part : c.says)
            EXPECT_NE(text.find(part), std::string::npos) << c.pressure << ": " << text;
        for (const char* blowUp : {"throws its atoms apart", "tears the system apart", "heats up"})
            EXPECT_EQ(text.find(blowUp), std::string::npos) << c.pressure << ": " << text;
    }
    // Atoms that overlap push each other apart at any density.
    const std::string overlap = StartPressureText(80.5, true, true, 1.0, 0.0, Ensemble::NPT);
    EXPECT_NE(overlap.find("(5 GPa either way): atoms overlap (above); mend that first."), std::string::npos)
        << overlap;
    EXPECT_EQ(overlap.find("denser"), std::string::npos) << overlap;
}

namespace {

// GPa: the pressure at 0 K of an fcc Lennard-Jones crystal of lattice
// constant a (A), cut at rc, summed directly over the lattice: each atom
// has the same neighbours, P V = (N/2) Σ w(R) / 3 with w = -r dE/dr.
double LatticePressure(double a, double epsilon, double sigma, double rc)
{
    const int reach = static_cast<int>(rc / a) + 2;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    double w = 0.0;
    for (int i = -reach; i <= reach; ++i)
        for (int j = -reach; j <= reach; ++j)
            for (int k = -reach; k <= reach; ++k)
                for (const auto& b : basis) {
                    const double r = a * std::hypot(i + b[0], j + b[1], k + b[2]);
                    if (r == 0.0 || r >= rc)
                        continue;
                    const double s6 = std::pow(sigma / r, 6);
                    w += 24.0 * epsilon * (2.0 * s6 * s6 - s6);
                }
    // Four atoms in a³: P = (4/2) Σ w / (3 a³), kcal/mol/A³ into GPa.
    return 2.0 * w / (3.0 * a * a * a) * 4184.0 / 6.02214076e23 / 1e-30 / 1e9;
}

} // namespace

// Argon's fcc crystal squeezed to 6-22 GPa, and to more than twice its
// density at rest (hundreds of GPa): the density near rest is the density
// of the lattice whose direct sum gives no pressure.
TEST(PhysicsCheck, TheDensityNearRestOfASqueezedCrystalIsWhereItsLatticeSumVanishes)
{
    const double epsilon = 0.2381, sigma = 3.405;
    const double rc = ArgonLiquid(4, 1, 100, 10, 1.0, 0.0).interCutoff;
    // The lattice constant at rest, by bisection on the direct sum.
    double low = 4.5, high = 6.5;
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (low + high);
        (LatticePressure(mid, epsilon, sigma, rc) > 0.0 ? low : high) = mid;
    }
    const double rest = 4.0 * 39.948 / (low * low * low) * 1.66053906717;
    // Five cells hold the cut-off at the closest lattice.
    for (const auto& [cells, a] : {std::pair {4, 4.6}, std::pair {4, 4.3}, std::pair {5, 3.9}}) {
        EngineInput in = ArgonLiquid(cells, 1, 100, 10, 1.0, 0.0);
        in.cellLength = {cells * a, cells * a, cells * a};
        in.interCutoff = rc;
        const SystemModel m = ModelOf(in);
        const ContactTable contacts(m, TypeNames(in, m));
        std::vector<double> x;
        for (const auto& atom : m.atoms)
            x.insert(x.end(), atom.r.begin(), atom.r.end());
        const double pressure = LatticePressure(a, epsilon, sigma, rc);
        ASSERT_GT(pressure, 5.0) << a;
        EXPECT_NEAR(DensityOf(m, m.h), 4.0 * 39.948 / (a * a * a) * 1.66053906717, 1e-9);
        if (cells == 5) {
            ASSERT_GT(DensityOf(m, m.h), 2.0 * rest) << "beyond twice the density at rest";
        }
        const double nearRest = DensityNearRest(m, contacts, x, m.h);
        EXPECT_NEAR(nearRest, rest, 0.003 * rest) << "g/cm3 from a = " << a << " A at " << pressure << " GPa";
    }
}

// A molecule's own atoms one and two bonds apart take no pair potential, and
// three bonds apart take the 1-4 weight: a chain of four argon-like atoms
// whose ends sit 3.6 A apart, in a cell of such chains, is scaled as a
// direct sum over the pairs that act finds.
TEST(PhysicsCheck, TheDensityNearRestLeavesOutTheBondedPairs)
{
    EngineInput in = ArgonLiquid(2, 1, 100, 10, 1.0, 0.0);
    in.kinds = {ChainKind("Chain", 8, 4, "Ar", 39.948)};
    // The chains 3 A apart end to end.
    const double side = 6.6;
    in.cellLength = {2 * side, 2 * side, 2 * side};
    in.interCutoff = 6.5;
    std::vector<double> xyz;
    // A zig-zag in the xy plane: bonds of 1.5 A, 1-3 pairs 2.4 A, 1-4 pairs 3.6 A.
    const double chain[4][2] = {{0.0, 0.0}, {0.9, 1.2}, {2.7, 1.2}, {3.6, 0.0}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k)
                for (const auto& p : chain)
                    xyz.insert(xyz.end(), {i * side + 1.0 + p[0], j * side + 2.0 + p[1], k * side + 3.0});
    SetPositions(in, xyz);
    in.intraFunctions = {
        EngineFunction {1,
                        "",
                        2,
                        2,
                        {EngineGroup {1,
                                      {EngineTerm {{1, 2}, {300.0, 1.5}}, EngineTerm {{2, 3}, {300.0, 1.8}},
                                       EngineTerm {{3, 4}, {300.0, 1.5}}}}}}};
    EngineBondedKind bk;
    bk.kindIndex = 0;
    bk.cutoff = in.interCutoff;
    bk.value1 = 0.5;
    bk.value2 = 0.5;
    in.bondedKinds = {bk};
    const SystemModel m = ModelOf(in);
    ASSERT_DOUBLE_EQ(m.special14Lj, 0.5);
    const ContactTable contacts(m, TypeNames(in, m));
    std::vector<double> x;
    for (const auto& atom : m.atoms)
        x.insert(x.end(), atom.r.begin(), atom.r.end());
    // The direct sum: every pair of atoms and images within the cut-off at
    // the scaled distances, weighed by how many bonds apart the atoms are.
    const double epsilon = 0.2381, sigma = 3.405, volume = std::pow(2 * side, 3);
    auto virial = [&](double scale) {
        double w = 0.0;
        for (std::size_t i = 0; i < m.atoms.size(); ++i)
            for (std::size_t j = i + 1; j < m.atoms.size(); ++j) {
                double weight = 1.0;
                if (m.atoms[i].molecule == m.atoms[j].molecule) {
                    const std::size_t apart = j - i;
                    if (apart < 3)
                        continue;
                    weight = 0.5;
                }
                for (int a = -1; a <= 1; ++a)
                    for (int b = -1; b <= 1; ++b)
                        for (int c = -1; c <= 1; ++c) {
                            const double r = scale *
                                std::hypot(x[3 * j] - x[3 * i] + a * 2 * side,
                                           x[3 * j + 1] - x[3 * i + 1] + b * 2 * side,
                                           x[3 * j + 2] - x[3 * i + 2] + c * 2 * side);
                            if (r >= in.interCutoff)
                                continue;
                            const double s6 = std::pow(sigma / r, 6);
                            w += weight * 24.0 * epsilon * (2.0 * s6 * s6 - s6);
                        }
            }
        return w;
    };
    constexpr double kGPa = 4184.0 / 6.02214076e23 / 1e-30 / 1e9;
    auto pressure = [&](double scale) { return virial(scale) / (3.0 * volume * scale * scale * scale) * kGPa; };
    // Squeezed: the first 1-4 pair is 3.6 A apart, inside sigma.
    const double start = pressure(1.0);
    ASSERT_GT(start, 0.0);
    double low = 1.0, high = 2.0;
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (low + high);
        (pressure(mid) > 0.0 ? low : high) = mid;
    }
    const double density = DensityOf(m, m.h);
    EXPECT_NEAR(DensityNearRest(m, contacts, x, m.h), density / (low * low * low),
                0.002 * density / (low * low * low));
}
