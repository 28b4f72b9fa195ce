// What the engine's numbers mean: the energy unit of the trajectory, the
// external fields, the barostat's cell shapes and the NPH integrator.
#include "EngineRunFixture.h"
#include "InputLimits.h"
#include "LammpsRun.h"

#include <gtest/gtest.h>
#include <lammps/library.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>

using namespace velt::db;
using namespace engine_test;

namespace {

constexpr double kAvogadro = 6.02214076e23;
// kcal/mol for one pair or atom into g·Å²/fs² (1e7 J) for that pair or atom.
constexpr double kPerAtom = 4184.0 / 1e7 / kAvogadro;

// The viewers' kinetic energy of an atom from the stored fractional velocity.
double KineticOf(const SimFrame& f, std::size_t i, double mass, double dt)
{
    double vsq = 0;
    for (int d = 0; d < 3; ++d) {
        const auto c = static_cast<std::size_t>(d);
        const double v = f.cell[c] * f.vx[i] + f.cell[3 + c] * f.vy[i] + f.cell[6 + c] * f.vz[i];
        vsq += v * v;
    }
    return mass * vsq * 8.302700933374695e-25 / (dt * dt);
}

} // namespace

TEST_F(EngineRun, EnergiesAreStoredPerAtomInGramSquareAngstromPerSquareFemtosecond)
{
    // Two atoms at rest, one tiny step: the stored energies are those of the start.
    const double r = 3.7;
    EngineInput pair = PairSystem(r, 0.0, 0.0);
    pair.totalSteps = pair.firstOutput = pair.lastOutput = pair.outputInterval = 1;
    pair.timeStep = 1e-6;
    pair.interFunctions = {PairForm(5, {0.3, 3.2})};
    ASSERT_EQ(Run("pair", pair), 0) << ReadText(File("pair.err"));
    const SimFile p = ReadSim(File("pair.sim"));
    ASSERT_EQ(p.frames.size(), 1u);
    auto lj = [](double x) { return 4 * 0.3 * (std::pow(3.2 / x, 12) - std::pow(3.2 / x, 6)); };
    // With the tail the two atoms give their 40 Å cell.
    const double expected =
        (lj(r) - lj(pair.interCutoff) + TwoAtomTail(lj, pair.interCutoff, 40.0 * 40.0 * 40.0)) * kPerAtom;
    const auto& m = p.frames[0].monitor;
    EXPECT_NEAR(m[13], expected, 1e-6 * std::fabs(expected)) << "potential energy";
    EXPECT_NEAR(m[3], expected, 1e-6 * std::fabs(expected)) << "total energy at rest";
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(p.frames[0].energy[i], expected / 2, 1e-6 * std::fabs(expected)) << "atom " << i;

    // A moving liquid: the viewers' kinetic plus potential energy of every
    // atom, summed, is the stored total energy.
    EngineInput liquid = ArgonLiquid(2, 2, 100, 50, 2.0, 90.0);
    ASSERT_EQ(Run("liquid", liquid), 0) << ReadText(File("liquid.err"));
    const SimFile s = ReadSim(File("liquid.sim"));
    ASSERT_EQ(s.frames.size(), 2u);
    for (const auto& f : s.frames) {
        double kinetic = 0, potential = 0;
        for (std::size_t i = 0; i < f.energy.size(); ++i) {
            kinetic += KineticOf(f, i, s.masses[0], s.timeStep);
            potential += f.energy[i];
        }
        const double scale = kinetic + std::fabs(potential);
        EXPECT_NEAR(kinetic + potential, f.monitor[3], 1e-5 * scale);
        EXPECT_NEAR(kinetic, f.monitor[12], 1e-5 * scale);
        EXPECT_NEAR(potential, f.monitor[13], 1e-5 * scale);
    }
}

TEST_F(EngineRun, ExternalFieldsAccelerateAsTheyPredict)
{
    // Atoms of mass 20 at rest, 20 Å apart beyond the cut-off: a uniform
    // acceleration moves each by a t² / 2.
    const double steps = 1000, dt = 1.0, t = steps * dt;
    struct Case {
        const char* name;
        int index; // double option array
        double value;
        double q;
        double acceleration; // Å/fs² along the field for the first atom
    };
    const double kQE = 23.060549 / (48.88821291 * 48.88821291); // e·V/Å on g/mol in Å/fs²
    const Case cases[] = {
        {"electric", 2, 0.01, 1.0, 0.01 * kQE / 20.0},
        {"gravity", 5, 1e15, 0.0, 1e15 * 1e-20},
    };
    for (const auto& c : cases) {
        EngineInput in = PairSystem(20.0, c.q, -c.q);
        in.totalSteps = in.lastOutput = in.firstOutput = in.outputInterval = int(steps);
        in.timeStep = dt;
        in.interFunctions = {PairForm(5, {0.0, 3.2})};
        in.doubleOptions[static_cast<std::size_t>(c.index)] = c.value;
        ASSERT_EQ(Run(c.name, in), 0) << ReadText(File(std::string(c.name) + ".err"));
        const SimFile s = ReadSim(File(std::string(c.name) + ".sim"));
        ASSERT_EQ(s.frames.size(), 1u);
        const double moved = Cartesian(s.frames[0], 0)[0] - 15.0;
        EXPECT_NEAR(moved, 0.5 * c.acceleration * t * t, 1e-3 * std::fabs(moved)) << c.name;
        const double other = Cartesian(s.frames[0], 1)[0] - 35.0;
        EXPECT_NEAR(other, c.q != 0.0 ? -moved : moved, 1e-3 * std::fabs(moved)) << c.name;
    }

    EngineInput refused = PairSystem(20.0, 0.0, 0.0);
    refused.interFunctions = {PairForm(5, {0.0, 3.2})};
    refused.doubleOptions[8] = 1.0; // magnetic field x
    EXPECT_EQ(Run("magnetic", refused), 1);
    EXPECT_NE(ReadText(File("magnetic.err")).find("item 7159"), std::string::npos) << ReadText(File("magnetic.err"));
    EXPECT_FALSE(Exists(File("magnetic.sim")));
}

TEST_F(EngineRun, BarostatChangesTheCellAsTheShapeAllows)
{
    // A stretched liquid box compressed by 0.3 GPa under each shape.
    auto ratios = [](const SimFrame& f) {
        return std::array<double, 2> {f.monitor[7] / f.monitor[6], f.monitor[8] / f.monitor[6]};
    };
    for (int shape : {1, 2, 0}) {
        EngineInput in = ArgonLiquid(3, 4, 1000, 1000, 2.0, 90.0, 0.3);
        in.cellLength[2] *= 1.25;
        in.intOptions[0] = shape;
        const std::string name = "shape" + std::to_string(shape);
        ASSERT_EQ(Run(name, in), 0) << ReadText(File(name + ".err"));
        const SimFile s = ReadSim(File(name + ".sim"));
        ASSERT_EQ(s.frames.size(), 1u);
        const auto& end = s.frames[0];
        EXPECT_LT(end.monitor[2], 0.97 * in.cellLength[0] * in.cellLength[1] * in.cellLength[2])
            << name << " compressed";
        const auto q = ratios(end);
        double bent = 0;
        for (int a = 9; a < 12; ++a)
            bent = std::max(bent, std::fabs(end.monitor[static_cast<std::size_t>(a)] - 90.0));
        if (shape == 1) {
            EXPECT_NEAR(q[0], 1.0, 1e-5) << "cubic keeps the proportions";
            EXPECT_NEAR(q[1], 1.25, 1e-5);
        } else {
            EXPECT_GT(std::fabs(q[1] - 1.25), 1e-3) << name << " lets the lengths change apart";
        }
        if (shape == 0)
            EXPECT_GT(bent, 1e-3) << "any shape lets the angles change";
        else
            EXPECT_LT(bent, 1e-4) << name << " keeps the right angles";
    }
}

TEST_F(EngineRun, NphConservesEnthalpyAndReachesThePressure)
{
    const double target = 0.05;
    EngineInput in = ArgonLiquid(3, 3, 6000, 20, 2.0, 90.0, target);
    in.intOptions[0] = 1;
    ASSERT_EQ(Run("nph", in), 0) << ReadText(File("nph.err"));
    const SimFile s = ReadSim(File("nph.sim"));
    ASSERT_EQ(s.frames.size(), 300u);
    const auto conserved = Series(s, 5);
    const auto kinetic = Series(s, 12);
    double worst = 0;
    for (double e : conserved)
        worst = std::max(worst, std::fabs(e - conserved.front()));
    EXPECT_LT(worst, 1e-3 * Mean(kinetic)) << "drift of the integrator's conserved energy";
    const auto p = Series(s, 1, 100);
    EXPECT_LT(std::fabs(Mean(p) - target), 3.0 * BlockError(p) + 0.01) << "mean pressure " << Mean(p);
    const auto v = Series(s, 2);
    EXPECT_NE(v.front(), v.back());
    EXPECT_FLOAT_EQ(s.frames.back().extra[1], float(target));
}

namespace {

// A butane-like chain of four united atoms, bonded 1-2-3-4 without bond
// functions, with a Lennard-Jones term and charges on the end atoms only.
EngineInput Chain(double lj14, double coul14)
{
    EngineInput in = BaseInput(1, 10, 10, 10, 10, 1.0, 0.0, 0.0);
    in.cellLength = {40.0, 40.0, 40.0};
    in.interCutoff = 10.0;
    in.condition[23] = 0; // Coulomb cut off
    EngineMoleculeKind chain;
    chain.name = "Butane";
    chain.molecules = 1;
    chain.atoms = 4;
    chain.bonds = 3;
    chain.atomKinds = 4;
    chain.atomKind = {1, 2, 3, 4};
    chain.atomName = {"C1  ", "C2  ", "C3  ", "C4  "};
    chain.mass = {15.0, 14.0, 14.0, 15.0};
    chain.charge = {0.3, 0.0, 0.0, -0.3};
    chain.bond1 = {1, 2, 3};
    chain.bond2 = {2, 3, 4};
    chain.bondType = {"1 ", "1 ", "1 "};
    in.kinds = {chain};
    in.kindCount = 1;
    in.atomKindTotal = 4;
    in.chargeSwitch = 1;
    SetPositions(in, {10, 10, 10, 11.5, 10.3, 10, 12.1, 11.6, 10.4, 13.4, 11.9, 11.3});
    EngineFunction lj = PairForm(5, {0.2, 3.9});
    lj.groups[0].terms[0].atoms = {1, 4};
    in.interFunctions = {lj};
    EngineBondedKind bk;
    bk.cutoff = 1e10;
    bk.value1 = lj14;
    bk.value2 = coul14;
    in.bondedKinds = {bk};
    return in;
}

} // namespace

TEST_F(EngineRun, OneFourPairsAreWeightedByTheirPercentages)
{
    const Vec p1 {10, 10, 10}, p4 {13.4, 11.9, 11.3};
    const Vec d = Sub(p4, p1);
    const double r = std::sqrt(Dot(d, d));
    auto lj = [](double x) { return 4 * 0.2 * (std::pow(3.9 / x, 12) - std::pow(3.9 / x, 6)); };
    const double pair = lj(r) - lj(10.0), coulomb = 332.06371 * 0.3 * -0.3 / r;
    const double weights[][2] = {{0.5, 0.5}, {1.0, 0.0}, {0.0, 0.8333}};
    for (const auto& w : weights) {
        std::string msg;
        const double e = CheckEnergy("chain", Chain(w[0], w[1]), msg);
        // The tail of the pair term is the cell's, whatever the 1-4 weights.
        EXPECT_NEAR(e, w[0] * pair + w[1] * coulomb + TwoAtomTail(lj, 10.0, 40.0 * 40.0 * 40.0), 1e-6)
            << w[0] << " " << w[1] << "\n" << msg;
    }

    struct Refused {
        const char* name;
        EngineInput in;
        const char* expected;
    };
    std::vector<Refused> refused;
    refused.push_back({"percent", Chain(1.5, 0.5), "not between 0 and 100"});
    refused.push_back({"cutoff", Chain(0.5, 0.5), "intramolecular cut-off"});
    refused.back().in.bondedKinds[0].cutoff = 5.0;
    refused.push_back({"two kinds", Chain(0.5, 0.5), "other 1-4 percentages"});
    {
        EngineInput& in = refused.back().in;
        in.kinds.push_back(in.kinds[0]);
        in.kinds[1].name = "Other";
        in.kindCount = 2;
        SetPositions(in, {10, 10, 10, 11.5, 10.3, 10, 12.1, 11.6, 10.4, 13.4, 11.9, 11.3,
                          10, 10, 25, 11.5, 10.3, 25, 12.1, 11.6, 25.4, 13.4, 11.9, 26.3});
        EngineBondedKind second = in.bondedKinds[0];
        second.kindIndex = 1;
        second.value2 = 0.6;
        in.bondedKinds.push_back(second);
    }
    for (auto& c : refused) {
        EXPECT_EQ(Run(c.name, c.in), 1) << c.name;
        EXPECT_NE(ReadText(File(std::string(c.name) + ".err")).find(c.expected), std::string::npos)
            << c.name << ": " << ReadText(File(std::string(c.name) + ".err"));
    }
}

namespace {

// Solid argon (fcc, a0 = 5.26 A) in the hexagonal cell of its (1 1 1)
// layers: n × n atoms a layer in a cell of gamma 60 degrees, ABC-stacked,
// layers × 1 of them.
EngineInput HexagonalArgon(int n, int layers, double cutoff)
{
    const double a0 = 5.26, nn = a0 / std::sqrt(2.0), spacing = a0 / std::sqrt(3.0);
    EngineInput in = ArgonLiquid(1, 2, 200, 50, 5.0, 40.0);
    in.cellLength = {n * nn, n * nn, layers * spacing};
    in.cellAngle = {90.0, 90.0, 60.0};
    in.kinds[0].molecules = n * n * layers;
    std::vector<double> frac;
    for (int l = 0; l < layers; ++l)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double shift = (l % 3) / 3.0; // A, B, C
                frac.insert(frac.end(), {(i + shift) / n, (j + shift) / n, (l + 0.5) / layers});
            }
    const auto h = velt::engine::CellMatrix(in.cellLength, in.cellAngle);
    std::vector<double> xyz;
    for (std::size_t k = 0; k < frac.size(); k += 3)
        xyz.insert(xyz.end(), {h[0] * frac[k] + h[1] * frac[k + 1] + h[2] * frac[k + 2],
                               h[4] * frac[k + 1] + h[5] * frac[k + 2], h[8] * frac[k + 2]});
    SetPositions(in, xyz);
    in.interCutoff = cutoff;
    return in;
}

} // namespace

// A cell of gamma 60 degrees runs, and holds the crystal a cubic cell holds:
// the same energy per atom at the start, the same nearest neighbours at the end.
TEST_F(EngineRun, HexagonalCellsRunTheCrystalTheirCubicCellHolds)
{
    const EngineInput hex = HexagonalArgon(5, 6, 7.5);
    EngineInput cubic = ArgonLiquid(3, 2, 200, 50, 5.0, 40.0);
    const double a0 = 5.26;
    cubic.cellLength = {3 * a0, 3 * a0, 3 * a0};
    std::vector<double> xyz;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (const auto& b : basis)
                    xyz.insert(xyz.end(), {(i + b[0] + 0.25) * a0, (j + b[1] + 0.25) * a0, (k + b[2] + 0.25) * a0});
    SetPositions(cubic, xyz);
    cubic.interCutoff = 7.5;
    std::string msg;
    const double perAtomHex = CheckEnergy("hexcheck", hex, msg) / 150.0;
    // Its only warning: the cell (8.05 A half width) holds 2.4 sigma of argon's 2.5.
    EXPECT_NE(msg.find("Check finished with 1 warning."), std::string::npos) << msg;
    EXPECT_NE(msg.find("the pair potentials of Ar and Ar reach 8.48 A: their attraction beyond is lost. Repeated 2 x "
                       "2 x 1 times"),
              std::string::npos)
        << msg;
    const double perAtomCubic = CheckEnergy("cubiccheck", cubic, msg) / 108.0;
    EXPECT_NEAR(perAtomHex, perAtomCubic, 1e-9 * std::fabs(perAtomCubic)) << "kcal/mol per atom";

    ASSERT_EQ(Run("hex", hex), 0) << ReadText(File("hex.err"));
    EXPECT_NE(ReadText(File("hex.sts")).find(EngineFiles::kNormalEndMarker), std::string::npos);
    const SimFile sim = ReadSim(File("hex.sim"));
    ASSERT_EQ(sim.frames.size(), 4u);
    // Each atom keeps twelve neighbours near a0 / sqrt 2 (3.72 A) across the leaning faces.
    const SimFrame& f = sim.frames.back();
    double closest = 1e9;
    std::size_t twelve = 0;
    for (std::size_t i = 0; i < 150; ++i) {
        int near = 0;
        for (std::size_t j = 0; j < 150; ++j) {
            if (j == i)
                continue;
            for (int x = -1; x <= 1; ++x)
                for (int y = -1; y <= 1; ++y)
                    for (int z = -1; z <= 1; ++z) {
                        Vec r = Sub(Cartesian(f, j), Cartesian(f, i));
                        for (std::size_t d = 0; d < 3; ++d)
                            r[d] += x * f.cell[d] + y * f.cell[3 + d] + z * f.cell[6 + d];
                        const double d = std::sqrt(Dot(r, r));
                        closest = std::min(closest, d);
                        near += d < 0.5 * (3.72 + 5.26);
                    }
        }
        twelve += near == 12;
    }
    EXPECT_EQ(twelve, 150u);
    EXPECT_GT(closest, 3.2);
}

namespace {

// A LAMMPS data file of the model's atoms at positions x (3 per atom, A),
// with their charges when charged, for LAMMPS run directly.
void WriteReferenceData(const velt::engine::SystemModel& m, const std::vector<double>& x, bool charged,
                        const std::string& path)
{
    std::string d =
        "reference\n\n" + std::to_string(m.atoms.size()) + " atoms\n" + std::to_string(m.TypeCount()) + " atom types\n";
    char line[256];
    std::snprintf(line, sizeof line, "0 %.17g xlo xhi\n0 %.17g ylo yhi\n0 %.17g zlo zhi\n\nMasses\n\n", m.h[0], m.h[4],
                  m.h[8]);
    d += line;
    for (int t = 0; t < m.TypeCount(); ++t) {
        std::snprintf(line, sizeof line, "%d %.17g\n", t + 1, m.typeMass[std::size_t(t)]);
        d += line;
    }
    d += charged ? "\nAtoms # charge\n\n" : "\nAtoms # atomic\n\n";
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        if (charged)
            std::snprintf(line, sizeof line, "%zu %d %.17g %.17g %.17g %.17g\n", i + 1, m.atoms[i].type,
                          m.atoms[i].charge, x[3 * i], x[3 * i + 1], x[3 * i + 2]);
        else
            std::snprintf(line, sizeof line, "%zu %d %.17g %.17g %.17g\n", i + 1, m.atoms[i].type, x[3 * i],
                          x[3 * i + 1], x[3 * i + 2]);
        d += line;
    }
    std::ofstream(path) << d;
}

// LAMMPS run directly on the model's atoms at x (A), with its charges when
// charged, and the pair commands given: its energy and pressure with shifted
// energies and the volume, then its pressure with its own tail and no shift.
// The instance stays open in lmp for more.
std::vector<double> ReferenceStart(void*& lmp, const velt::engine::SystemModel& m, const std::vector<double>& x,
                                   bool charged, const std::string& folder, const std::vector<std::string>& pairs)
{
    WriteReferenceData(m, x, charged, folder + "/reference.data");
    const char* args[] = {"reference", "-log", "none", "-screen", "none", "-nocite"};
    lmp = lammps_open_no_mpi(6, const_cast<char**>(args), nullptr);
    std::vector<std::string> commands = {"units real", charged ? "atom_style charge" : "atom_style atomic",
                                         "atom_modify map array", "read_data " + folder + "/reference.data"};
    commands.insert(commands.end(), pairs.begin(), pairs.end());
    for (const char* c : {"pair_modify shift yes", "run 0"})
        commands.push_back(c);
    for (const auto& c : commands)
        lammps_command(lmp, c.c_str());
    std::vector<double> v = {lammps_get_thermo(lmp, "pe"), lammps_get_thermo(lmp, "press"),
                             lammps_get_thermo(lmp, "vol")};
    lammps_command(lmp, "pair_modify shift no tail yes");
    lammps_command(lmp, "run 0");
    v.push_back(lammps_get_thermo(lmp, "press"));
    return v;
}

// Argon with a heavier kind mixed in: Lennard-Jones between all kinds,
// Buckingham over it between the second kind and both.
velt::db::EngineInput TwoKindLiquid()
{
    velt::db::EngineInput in = ArgonLiquid(3, 1, 1, 1, 1.0, 0.0);
    auto heavy = in.kinds[0];
    heavy.name = "Heavy";
    heavy.molecules = in.kinds[0].molecules / 3;
    heavy.atomKind = {2};
    heavy.atomName = {"Kr  "};
    heavy.mass = {83.8};
    in.kinds[0].molecules -= heavy.molecules;
    in.kinds.push_back(heavy);
    in.kindCount = 2;
    in.atomKindTotal = 2;
    using velt::db::EngineTerm;
    in.interFunctions[0].groups[0].terms = {EngineTerm {{1, 1}, {0.2381, 3.405}}, EngineTerm {{1, 2}, {0.28, 3.5}},
                                            EngineTerm {{2, 2}, {0.33, 3.6}}};
    velt::db::EngineFunction buck = PairForm(6, {9000.0, 0.3, 300.0});
    buck.groups[0].terms = {EngineTerm {{1, 2}, {9000.0, 0.3, 300.0}}, EngineTerm {{2, 2}, {12000.0, 0.31, 450.0}}};
    in.interFunctions.push_back(buck);
    return in;
}

} // namespace

// A cell filled throughout takes the pair potentials' tail beyond the
// cut-off into its pressure, as LAMMPS computes it, and into its energy, per
// atom as in the whole, for Lennard-Jones and Buckingham terms between two
// kinds.
TEST_F(EngineRun, AFilledCellTakesThePairTailBeyondTheCutOff)
{
    const velt::db::EngineInput in = TwoKindLiquid();
    const velt::engine::SystemModel m = velt::engine::BuildModelWithinLimits(in);
    ASSERT_EQ(m.TypeCount(), 2);
    const std::string folder = File("tail");
    std::filesystem::create_directories(folder);
    // engine energy, energy summed over the atoms, engine pressure; then
    // LAMMPS's shifted energy, its tail energy and its pressure with the tail.
    const std::vector<double> found = InChildProcess([&] {
        std::vector<double> v;
        velt::engine::LammpsRun run(folder);
        run.Setup(m, 1.0, 0.0, nullptr, 1e-10, 100);
        run.Run(0);
        const velt::engine::LammpsThermo t = run.Thermo();
        const velt::engine::LammpsState st = run.State(true);
        v = {t.potential, std::accumulate(st.energy.begin(), st.energy.end(), 0.0), t.pressure};

        const std::string rc = std::to_string(m.cutoff);
        std::vector<std::string> pairs = {"pair_style hybrid/overlay lj/cut " + rc + " buck " + rc};
        for (const auto& term : m.pairTerms)
            pairs.push_back("pair_coeff " + std::to_string(term.typeI) + " " + std::to_string(term.typeJ) +
                            (term.form == 5 ? " lj/cut " : " buck ") + term.coeffs);
        void* lmp = nullptr;
        const std::vector<double> reference = ReferenceStart(lmp, m, st.x, false, folder, pairs);
        v.insert(v.end(), reference.begin(), reference.end());
        lammps_close(lmp);
        return v;
    });
    ASSERT_EQ(found.size(), 7u);
    const double engine = found[0], perAtom = found[1], pressure = found[2];
    const double shifted = found[3], cut = found[4], volume = found[5], reference = found[6];
    EXPECT_NEAR(pressure, reference, 1e-9 * std::fabs(reference)) << "atm";
    // The energy whose slope with the volume is the tail's pressure, P V
    // (atm Å³ into kcal/mol): with shifted energies that is the tail beyond
    // the cut-off and the mean field of the shift inside it.
    const double tail = (reference - cut) * volume / 68568.415;
    EXPECT_LT(tail, -0.02 * std::fabs(shifted)) << "a tail worth testing";
    EXPECT_NEAR(engine, shifted + tail, 1e-9 * std::fabs(engine));
    EXPECT_NEAR(perAtom, engine, 1e-9 * std::fabs(engine));
}

namespace {

// 216 ions of rock salt (3 x 3 x 3 cells, 5.64 A), every ion moved off its
// site by up to 0.25 A, Fumi and Tosi's Born-Mayer-Huggins terms with their
// dispersion attractive, long-range Coulomb; the cut-off, 8 A, lies beyond
// the bottom of every pair's well (Na-Na's at 5.7 A).
velt::db::EngineInput DisplacedRockSalt()
{
    velt::db::EngineInput in = ArgonLiquid(2, 1, 10, 10, 1.0, 0.0);
    const double a = 5.64;
    const int cells = 3;
    in.cellLength = {cells * a, cells * a, cells * a};
    in.interCutoff = 8.0;
    auto ion = [](const char* name, const char* atom, int kind, double mass, double charge) {
        velt::db::EngineMoleculeKind k;
        k.name = name;
        k.molecules = 4 * 27;
        k.atoms = 1;
        k.atomKinds = 1;
        k.atomKind = {kind};
        k.atomName = {atom};
        k.mass = {mass};
        k.charge = {charge};
        return k;
    };
    in.kinds = {ion("Na", "Na  ", 1, 22.98977, 1.0), ion("Cl", "Cl  ", 2, 35.453, -1.0)};
    in.kindCount = 2;
    in.atomKindTotal = 2;
    std::vector<double> xyz;
    unsigned seed = 12345;
    auto jitter = [&] {
        seed = seed * 1103515245u + 12345u;
        return 0.25 * (2.0 * ((seed >> 8) & 0xffff) / 65535.0 - 1.0);
    };
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (double shift : {0.0, 0.5})
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j)
                for (int k = 0; k < cells; ++k)
                    for (const auto& b : basis)
                        xyz.insert(xyz.end(),
                                   {(i + b[0] + shift + 0.1) * a + jitter(), (j + b[1] + 0.1) * a + jitter(),
                                    (k + b[2] + 0.1) * a + jitter()});
    SetPositions(in, xyz);
    using velt::db::EngineTerm;
    velt::db::EngineFunction born = PairForm(9, {});
    born.paramCount = 5;
    born.groups[0].terms = {EngineTerm {{1, 1}, {6.08115, 0.317, 2.34, 24.1807, 11.5146}},
                            EngineTerm {{1, 2}, {4.86492, 0.317, 2.755, 161.205, 200.066}},
                            EngineTerm {{2, 2}, {3.64869, 0.317, 3.17, 1669.62, 3353.63}}};
    in.interFunctions = {born, PairForm(8, {})};
    in.chargeSwitch = 1;
    in.condition[23] = 1;
    return in;
}

} // namespace

// The Born-Mayer-Huggins form is LAMMPS's born with the dispersion taken
// attractive: at a fixed geometry the engine's energy is LAMMPS's shifted
// energy plus the tail, and its forces and pressure are LAMMPS's with the
// tail, long-range Coulomb included.
TEST_F(EngineRun, BornMayerHugginsIsLammpsBornWithItsTail)
{
    const velt::db::EngineInput in = DisplacedRockSalt();
    const velt::engine::SystemModel m = velt::engine::BuildModelWithinLimits(in);
    ASSERT_EQ(m.TypeCount(), 2);
    const std::string folder = File("born");
    std::filesystem::create_directories(folder);
    // engine: energy, pressure, forces; LAMMPS: shifted energy, pressure
    // without and with the tail, volume, forces.
    const std::vector<double> found = InChildProcess([&] {
        velt::engine::LammpsRun run(folder);
        run.Setup(m, 1.0, 0.0, nullptr, 1e-10, 100);
        run.Run(0);
        const velt::engine::LammpsThermo t = run.Thermo();
        std::vector<double> v = {t.potential, t.pressure};
        const std::vector<double> forces = run.Forces();
        v.insert(v.end(), forces.begin(), forces.end());

        std::vector<double> x;
        for (const auto& a : m.atoms)
            x.insert(x.end(), a.r.begin(), a.r.end());
        // LAMMPS's born adds D/r^8: the attractive dispersion goes in negative.
        void* lmp = nullptr;
        const std::vector<double> reference =
            ReferenceStart(lmp, m, x, true, folder,
                           {"pair_style born/coul/long 8.0", "pair_coeff 1 1 6.08115 0.317 2.34 24.1807 -11.5146",
                            "pair_coeff 1 2 4.86492 0.317 2.755 161.205 -200.066",
                            "pair_coeff 2 2 3.64869 0.317 3.17 1669.62 -3353.63", "kspace_style pppm 1e-5"});
        v.insert(v.end(), reference.begin(), reference.end());
        std::vector<double> f(3 * m.atoms.size());
        lammps_gather_atoms(lmp, const_cast<char*>("f"), 1, 3, f.data());
        v.insert(v.end(), f.begin(), f.end());
        lammps_close(lmp);
        return v;
    });
    const std::size_t n = 3 * m.atoms.size();
    ASSERT_EQ(found.size(), 2 + n + 4 + n);
    const double engine = found[0], pressure = found[1];
    const double* engineForces = &found[2];
    const double shifted = found[2 + n], cut = found[3 + n], volume = found[4 + n], reference = found[5 + n];
    const double* forces = &found[6 + n];
    EXPECT_NEAR(pressure, reference, 1e-9 * std::fabs(reference)) << "atm";
    const double tail = (reference - cut) * volume / 68568.415;
    EXPECT_LT(tail, 0.0) << "the dispersion beyond the cut-off attracts";
    EXPECT_NEAR(engine, shifted + tail, 1e-9 * std::fabs(engine));
    double largest = 0.0, worst = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
        largest = std::max(largest, std::fabs(forces[k]));
        worst = std::max(worst, std::fabs(engineForces[k] - forces[k]));
    }
    EXPECT_GT(largest, 1.0) << "kcal/mol/A: ions off their sites feel forces";
    // The mesh's sums in another order: a round-off far below its 1e-5.
    EXPECT_LT(worst, 1e-6 * largest) << "kcal/mol/A";
}

// A cut-off short of the bottom of a pair's well takes no tail for the
// pair: the tail takes the atoms beyond the cut-off as spread evenly, which
// inside the well would read the repulsion of neighbours that are not there
// as a compressed cell. The argon unit cell with its cut-off of half its
// width, where no two atoms interact, starts with no potential energy and
// the kinetic pressure alone, and the check says why.
TEST_F(EngineRun, ACutOffInsideTheWellTakesNoTail)
{
    EngineInput in = ArgonLiquid(1, 2, 10, 10, 1.0, 90.0);
    const double a = 5.26;
    in.cellLength = {a, a, a};
    SetPositions(in, {0, 0, 0, a / 2, a / 2, 0, a / 2, 0, a / 2, 0, a / 2, a / 2});
    in.interCutoff = a / 2;
    std::string msg;
    EXPECT_EQ(CheckEnergy("argoncell", in, msg), 0.0) << msg;
    const std::string key = "Pressure at the start: ";
    ASSERT_NE(msg.find(key), std::string::npos) << msg;
    const double pressure = std::stod(msg.substr(msg.find(key) + key.size()));
    // 3 k T / V at 90 K over the cell (three degrees of freedom less the
    // momentum): 0.026 GPa.
    EXPECT_GT(pressure, 0.0) << msg;
    EXPECT_LT(pressure, 0.05) << msg;
    for (const char* line :
         {"Pair tail beyond the cut-off: none (see the warnings)",
          "Warning: the cell holds a cut-off of 2.63 A at most (half the narrowest cell width), while the pair "
          "potentials of Ar and Ar reach 8.48 A: the cut-off lies inside their well, where the run takes no tail",
          "Check finished with 1 warning."})
        EXPECT_NE(msg.find(line), std::string::npos) << line << "\n" << msg;
}

// Under a barostat rigid water's constraints are held by SHAKE ahead of the
// integrator, as LAMMPS has them (with RATTLE after it the barostat took
// the pressure of velocities not yet corrected, and water's volume
// fluctuated less than under LAMMPS's own order); other runs keep RATTLE
// after the integrator. Either way the velocities a run starts from carry
// nothing along its constraints.
TEST_F(EngineRun, UnderABarostatTheConstraintsComeBeforeTheIntegrator)
{
    struct Case {
        const char* name;
        int ensemble;
        const char* constraints;
        bool beforeIntegrator;
    };
    const Case cases[] = {{"NPT", 4, "shake", true},
                          {"NPH", 3, "shake", true},
                          {"NVT", 2, "rattle", false},
                          {"NVE", 1, "rattle", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = File(c.name);
        std::filesystem::create_directories(folder);
        EngineInput in = WaterBox(3, c.ensemble, 10, 10, 1.0, 300.0);
        in.interCutoff = 4.0;
        const velt::engine::SystemModel m = velt::engine::BuildModelWithinLimits(in);
        const std::vector<double> alongBonds = InChildProcess([&] {
            velt::engine::LammpsRun run(folder);
            run.Setup(m, 1.0, 300.0, nullptr, 1e-10, 100);
            run.SetStretch(m, 0, 10, 300.0, 300.0, 1e-4, 1e-4);
            run.Run(0);
            const velt::engine::LammpsState s = run.State(false);
            // The relative velocity along each O-H bond and the H-H line.
            std::vector<double> along;
            for (std::size_t w = 0; w < s.x.size() / 9; ++w)
                for (auto [a, b] : {std::pair {0, 1}, {0, 2}, {1, 2}}) {
                    const std::size_t i = 9 * w + 3 * static_cast<std::size_t>(a),
                                      j = 9 * w + 3 * static_cast<std::size_t>(b);
                    double d[3], v[3];
                    for (std::size_t k = 0; k < 3; ++k) {
                        d[k] = s.x[j + k] - s.x[i + k];
                        v[k] = s.v[j + k] - s.v[i + k];
                    }
                    along.push_back((d[0] * v[0] + d[1] * v[1] + d[2] * v[2]) / std::hypot(d[0], d[1], d[2]));
                }
            return along;
        });
        ASSERT_EQ(alongBonds.size(), 81u);
        double worst = 0.0;
        for (double v : alongBonds)
            worst = std::max(worst, std::fabs(v));
        // Thermal velocities are some 5e-3 A/fs.
        EXPECT_LT(worst, 1e-7) << "largest relative velocity along a constraint (A/fs)";

        std::ifstream log(folder + "/log.lammps");
        std::string constraints, order;
        for (std::string line; std::getline(log, line);) {
            if (line.rfind("fix constraints ", 0) == 0) {
                constraints = line;
                order += "C";
            }
            if (line.rfind("fix md ", 0) == 0)
                order += "I";
        }
        EXPECT_NE(constraints.find(std::string(" all ") + c.constraints + " "), std::string::npos) << constraints;
        // The constraint fix last defined stands before or after the integrator.
        const std::size_t last = order.rfind('C'), integrator = order.find('I');
        ASSERT_NE(integrator, std::string::npos) << order;
        EXPECT_EQ(last < integrator, c.beforeIntegrator) << order;
    }
}
