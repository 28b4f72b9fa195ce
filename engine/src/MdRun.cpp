#include "MdRun.h"
#include "EngineLog.h"

#include "PhysicsCheck.h"
#include "StartCheck.h"

#include "VeltDB/EngineFiles.h"
#include "LammpsRun.h"
#include "LiveBlockBuilder.h"
#include "VeltDB/RestartFile.h"
#include "VeltDB/TrajectoryWriter.h"
#include "platform/NumericLocale.h"
#include "platform/File.h"
#include "VeltBS/SeriesStatistics.h"
#include "VeltBS/Units.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <numeric>
#include <exception>
#include <numbers>
#include <optional>
#include <stdexcept>

using namespace velt::db;

namespace velt::engine {

namespace {

// The status line that names the step of the restart file.
std::string RestartLine(int step)
{
    return platform::FormatC("The restart file holds step %d.", step);
}

// kcal/mol into the trajectory's energy unit: g·Å²/fs² (1e7 J) for the atoms
// themselves, not per mole.
constexpr double kAvogadro = 6.02214076e23;
constexpr double kEnergyUnit = 4184.0 / 1e7 / kAvogadro;
using velt::base::units::kAtmPerGPa;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

std::array<double, 9> Inverse(const std::array<double, 9>& h)
{
    // Upper triangular: the cell always has a along x and b in the xy plane.
    std::array<double, 9> r {};
    r[0] = 1.0 / h[0];
    r[4] = 1.0 / h[4];
    r[8] = 1.0 / h[8];
    r[1] = -h[1] / (h[0] * h[4]);
    r[5] = -h[5] / (h[4] * h[8]);
    r[2] = (h[1] * h[5] - h[2] * h[4]) / (h[0] * h[4] * h[8]);
    return r;
}

std::array<float, 9> CellVectors(const std::array<double, 9>& h)
{
    return {float(h[0]), float(h[3]), float(h[6]), float(h[1]), float(h[4]),
            float(h[7]), float(h[2]), float(h[5]), float(h[8])};
}

std::array<double, 6> LatticeConstants(const std::array<double, 9>& h)
{
    const double a[3] = {h[0], h[3], h[6]}, b[3] = {h[1], h[4], h[7]}, c[3] = {h[2], h[5], h[8]};
    auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const double la = std::sqrt(dot(a, a)), lb = std::sqrt(dot(b, b)), lc = std::sqrt(dot(c, c));
    const double deg = 180.0 / std::numbers::pi;
    return {la,
            lb,
            lc,
            std::acos(dot(b, c) / (lb * lc)) * deg,
            std::acos(dot(a, c) / (la * lc)) * deg,
            std::acos(dot(a, b) / (la * lb)) * deg};
}

Fractional ToFractional(const LammpsState& s, double dt)
{
    const auto inv = Inverse(s.h);
    const std::size_t n = s.x.size() / 3;
    Fractional f;
    for (auto* v : {&f.x, &f.y, &f.z, &f.vx, &f.vy, &f.vz, &f.energy})
        v->resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double rx = s.x[3 * i] - s.origin[0], ry = s.x[3 * i + 1] - s.origin[1],
                     rz = s.x[3 * i + 2] - s.origin[2];
        f.x[i] = float(inv[0] * rx + inv[1] * ry + inv[2] * rz - 0.5);
        f.y[i] = float(inv[4] * ry + inv[5] * rz - 0.5);
        f.z[i] = float(inv[8] * rz - 0.5);
        const double vx = s.v[3 * i] * dt, vy = s.v[3 * i + 1] * dt, vz = s.v[3 * i + 2] * dt;
        f.vx[i] = float(inv[0] * vx + inv[1] * vy + inv[2] * vz);
        f.vy[i] = float(inv[4] * vy + inv[5] * vz);
        f.vz[i] = float(inv[8] * vz);
        f.energy[i] = i < s.energy.size() ? float(s.energy[i] * kEnergyUnit) : 0.0f;
    }
    return f;
}

MonitorSample SampleOf(int step, const LammpsThermo& t, const std::array<double, 9>& h)
{
    MonitorSample s;
    s.step = step;
    s.values = {float(t.temperature),         float(t.pressure / kAtmPerGPa),  float(t.volume),
                float(t.total * kEnergyUnit), float(t.enthalpy * kEnergyUnit), float(t.conserved * kEnergyUnit)};
    s.cell = CellVectors(h);
    return s;
}

// The state with its atoms in the given order.
LammpsState Reordered(const LammpsState& s, const std::vector<std::size_t>& order)
{
    LammpsState r;
    r.h = s.h;
    r.origin = s.origin;
    r.x.resize(3 * order.size());
    r.v.resize(3 * order.size());
    if (!s.energy.empty())
        r.energy.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            r.x[3 * i + c] = s.x[3 * order[i] + c];
            r.v[3 * i + c] = s.v[3 * order[i] + c];
        }
        if (!s.energy.empty())
            r.energy[i] = s.energy[order[i]];
    }
    return r;
}

// Where a supplied molecule may go: attempts before it is left out, and the
// least distance to any atom already there.
constexpr int kSupplyAttempts = 200;
constexpr double kSupplyLeastDistance = 1.0; // Å, whatever the contact distance

std::array<double, 3> Cross(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::array<double, 3> Unit(const std::array<double, 3>& a)
{
    const double n = std::hypot(a[0], a[1], a[2]);
    return {a[0] / n, a[1] / n, a[2] / n};
}

// Rodrigues: v turned by angle about the unit axis.
std::array<double, 3> Turned(const std::array<double, 3>& v, double angle, const std::array<double, 3>& k)
{
    const double c = std::cos(angle), s = std::sin(angle);
    const auto kxv = Cross(k, v);
    const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    std::array<double, 3> r;
    for (std::size_t i = 0; i < 3; ++i)
        r[i] = v[i] * c + kxv[i] * s + k[i] * kv * (1.0 - c);
    return r;
}

std::string Padded(std::string s, std::size_t width)
{
    s.resize(width, ' ');
    return s;
}

// The placed molecules and kinds as a user counts them: a kind without
// bonds is stored as one record of loose atoms (argon, ions), each of which
// is a molecule of its own; kinds only supplied during the run place none.
struct PlacedMolecules {
    std::int64_t molecules = 0;
    int kinds = 0, suppliedKinds = 0;
};

PlacedMolecules CountPlacedMolecules(const velt::db::EngineInput& in)
{
    PlacedMolecules c;
    for (const auto& k : in.kinds) {
        if (k.molecules <= 0) {
            ++c.suppliedKinds;
            continue;
        }
        ++c.kinds;
        c.molecules += k.bonds > 0 ? std::int64_t(k.molecules) : std::int64_t(k.molecules) * k.atoms;
    }
    return c;
}

} // namespace

std::vector<std::size_t> Arrivals::Order(const SystemModel& model) const
{
    std::vector<std::size_t> order(placedAtoms);
    std::iota(order.begin(), order.end(), std::size_t {0});
    for (std::size_t t = 0; t < first.size(); ++t)
        for (std::size_t f : first[t])
            for (std::size_t a = 0; a < model.supplies[t].atoms.size(); ++a)
                order.push_back(f + a);
    return order;
}

std::size_t Arrivals::Atoms(const SystemModel& model) const
{
    std::size_t n = placedAtoms;
    for (std::size_t t = 0; t < first.size(); ++t)
        n += first[t].size() * model.supplies[t].atoms.size();
    return n;
}

void MdRun::Supply(LammpsRun& lmp, int, std::size_t due, Arrivals& arrived)
{
    const LammpsState s = lmp.State(false);
    const auto& h = s.h;
    const auto inv = Inverse(h);
    const ContactTable contacts(model, TypeNames(in, model));
    std::vector<std::array<double, 3>> there;
    for (std::size_t i = 0; i < s.x.size() / 3; ++i)
        there.push_back({s.x[3 * i], s.x[3 * i + 1], s.x[3 * i + 2]});
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::normal_distribution<double> normal(0.0, 1.0);
    auto U = [&] { return uniform(supplyRandom); };
    const auto& region = model.supplyRegion;
    const double top = s.origin[2] + h[8];
    const double pi = std::numbers::pi;
    // Apart in the plane across the periodic sides; z is not periodic.
    auto far = [&](const std::array<double, 3>& p, int type) {
        for (std::size_t j = 0; j < there.size(); ++j) {
            double d[3] = {p[0] - there[j][0], p[1] - there[j][1], p[2] - there[j][2]};
            double fx = inv[0] * d[0] + inv[1] * d[1], fy = inv[4] * d[1];
            fx -= std::nearbyint(fx);
            fy -= std::nearbyint(fy);
            d[0] = h[0] * fx + h[1] * fy;
            d[1] = h[4] * fy;
            const double least =
                std::max(kSupplyLeastDistance, contacts.Reach(type, arrived.types[j]).contact);
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < least * least)
                return false;
        }
        return true;
    };
    for (; supplied < due; ++supplied) {
        const std::size_t t = supplySchedule.Next();
        const SupplyTemplate& tp = model.supplies[t];
        double radius = 0.0;
        for (const auto& a : tp.atoms)
            radius = std::max(radius, std::hypot(a.r[0], a.r[1], a.r[2]));
        bool placed = false;
        std::array<double, 3> centre {}, axis {0.0, 0.0, 1.0};
        double angle = 0.0;
        std::vector<std::array<double, 3>> atoms(tp.atoms.size());
        for (int attempt = 0; attempt < kSupplyAttempts && !placed; ++attempt) {
            const double fx = region[0] + U() * region[2], fy = region[1] + U() * region[3];
            centre = {s.origin[0] + h[0] * fx + h[1] * fy, s.origin[1] + h[4] * fy,
                      top - radius - kSupplyTopGap - U() * kSupplyBand};
            // A uniformly random orientation (a uniform unit quaternion).
            const double u1 = U(), u2 = 2.0 * pi * U(), u3 = 2.0 * pi * U();
            std::array<double, 4> q {std::sqrt(1 - u1) * std::sin(u2), std::sqrt(1 - u1) * std::cos(u2),
                                     std::sqrt(u1) * std::sin(u3), std::sqrt(u1) * std::cos(u3)};
            if (q[3] < 0.0)
                for (double& c : q)
                    c = -c;
            const double sinHalf = std::hypot(q[0], q[1], q[2]);
            angle = 2.0 * std::atan2(sinHalf, q[3]);
            axis = sinHalf > 1e-12 ? std::array<double, 3> {q[0] / sinHalf, q[1] / sinHalf, q[2] / sinHalf}
                                   : std::array<double, 3> {0.0, 0.0, 1.0};
            placed = centre[2] - radius > s.origin[2];
            for (std::size_t a = 0; a < atoms.size() && placed; ++a) {
                const auto r = Turned(tp.atoms[a].r, angle, axis);
                atoms[a] = {centre[0] + r[0], centre[1] + r[1], centre[2] + r[2]};
                placed = far(atoms[a], tp.atoms[a].type);
            }
        }
        if (!placed) {
            ++leftOut;
            continue;
        }
        // The centre of mass moves at the record's temperature (Maxwell's
        // speeds), in a direction drawn evenly from the cone about the
        // direction of incidence.
        const double sigma = std::sqrt(kBoltzmannKcal * tp.temperature / tp.mass * kKcalPerGramInAngstromPerFs2);
        const double gx = normal(supplyRandom), gy = normal(supplyRandom), gz = normal(supplyRandom);
        const double speed = sigma * std::sqrt(gx * gx + gy * gy + gz * gz);
        const auto& dir = tp.direction;
        const std::array<double, 3> d0 {std::sin(dir[0]) * std::cos(dir[1]), std::sin(dir[0]) * std::sin(dir[1]),
                                        std::cos(dir[0])};
        const auto e1 = Unit(Cross(d0, std::fabs(d0[2]) < 0.9 ? std::array<double, 3> {0.0, 0.0, 1.0}
                                                              : std::array<double, 3> {1.0, 0.0, 0.0}));
        const auto e2 = Cross(d0, e1);
        const double cosA = 1.0 - U() * (1.0 - std::cos(dir[2])), sinA = std::sqrt(std::max(0.0, 1.0 - cosA * cosA));
        const double beta = 2.0 * pi * U();
        std::array<double, 3> v;
        for (std::size_t c = 0; c < 3; ++c)
            v[c] = speed * (cosA * d0[c] + sinA * (std::cos(beta) * e1[c] + std::sin(beta) * e2[c]));
        lmp.Insert(model, t, centre, angle, axis, v);
        arrived.first[t].push_back(arrived.types.size());
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            arrived.types.push_back(tp.atoms[a].type);
            there.push_back(atoms[a]);
        }
    }
}

void MdRun::ReportLeftOut() const
{
    if (leftOut == 0)
        return;
    const std::string line =
        platform::FormatC("%zu of %zu supplied molecules found no free place in the supply region and were left out.",
                          leftOut, supplied);
    report.Warning(line);
    report.Status(line);
}

int MdRun::Execute()
{
    const int mode = in.RunMode();
    if (mode < 0 || mode > 2) {
        report.Error("Run mode " + std::to_string(mode) + " is not a normal (0), estimate (1) or check (2) run.");
        return 1;
    }
    double tolerance = in.ConditionDouble(20);
    int iterations = in.ConditionInt(21);
    if (!(tolerance > 0.0) || !std::isfinite(tolerance))
        tolerance = 1e-10;
    if (iterations < 1)
        iterations = 100;

    if (mode == 0) {
        CheckCutoffFits(in, model);
        PlanOutput(in);
    }
    velt::db::RestartData restart;
    const bool continuation = !in.restartBytes.empty();
    if (continuation) {
        restart = velt::db::RestartFile::Read(in.restartBytes, "restart data");
        if (restart.atoms != static_cast<std::int32_t>(model.atoms.size()) || restart.engineState.empty())
            throw std::runtime_error("the restart data holds " + std::to_string(restart.atoms) + " atoms, the input " +
                                     std::to_string(model.atoms.size()));
    }
    LammpsRun lmp(workDir);
    try {
        lmp.Setup(model, in.timeStep, in.schedule1.ValueAt(0), continuation ? &restart.engineState : nullptr,
                  tolerance, iterations);
        switch (mode) {
        case 1: return Estimate(lmp);
        case 2: return Check(lmp);
        default: return Normal(lmp);
        }
    } catch (const LammpsError& e) {
        const LammpsFailure failure = ReadLammpsFailure(e.what());
        throw std::runtime_error(RunFailureText(failure, lmp.Step(), in.totalSteps,
                                                failure.kind == LammpsFailure::Kind::Other
                                                    ? std::string(kUnknownFailureCause)
                                                    : LikelyCauseOfBlowUp(in, model)));
    }
}

OutputWindow MdRun::Window() const
{
    const OutputWindow w = PlanOutput(in);
    if (!w.any)
        report.Warning("The output window stores no step; the trajectory holds the header only.");
    else if (w.moved)
        report.Warning(platform::FormatC("The output window was set to steps %d to %d every %d steps.", w.first, w.last,
                                         w.interval));
    return w;
}

bool MdRun::Barostat() const
{
    return model.ensemble == Ensemble::NPH || model.ensemble == Ensemble::NPT;
}
void MdRun::SettleStartVelocities(LammpsRun& lmp) const
{
    if (model.constraintCount > 0 && in.restartBytes.empty() && TemperatureAt(0) > 0.0)
        lmp.ScaleVelocities(TemperatureAt(0));
}

double MdRun::TemperatureAt(int step) const
{
    return in.schedule1.ValueAt(step);
}
double MdRun::PressureAt(int step) const
{
    return Barostat() ? in.schedule2.ValueAt(step) : 0.0;
}

TrajectoryHeader MdRun::Header(const OutputWindow& w, const LammpsState& initial,
                               std::vector<LiveKind>& liveKinds) const
{
    const Fractional init = ToFractional(initial, in.timeStep);
    TrajectoryHeader head;
    if (model.supplyRun)
        head.magic = MagicNo::GetSimMagicNo4Sp();
    head.title = in.runName;
    char clock[16] = "";
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &tm);
    head.text46 = Padded(in.date, 8) + Padded(in.comment1, 30) + Padded(clock, 8);
    head.text80 = in.comment2;
    head.totalSteps = in.totalSteps;
    head.firstStep = w.first;
    head.lastStep = w.last;
    head.interval = w.interval;
    head.timeStep = float(in.timeStep);
    head.runInt1 = in.ensemble;
    head.runInt2 = model.constraintCount;
    // Readers take this as the default radius of pair analyses.
    head.runFloat = float(in.interCutoff);
    for (const auto& k : in.kinds) {
        TrajectoryKind tk;
        LiveKind lk;
        tk.name = lk.name = k.name;
        tk.molecules = lk.molecules = k.molecules;
        tk.distinctNames = k.atomKinds;
        for (int a = 0; a < k.atoms; ++a) {
            tk.atomValue.push_back(k.atomKind[a]);
            tk.atomNames.push_back(k.atomName[a]);
            tk.masses.push_back(float(k.mass[a]));
            tk.charges.push_back(in.chargeSwitch ? float(RunCharge(k.charge[a])) : 0.0f);
        }
        for (int b = 0; b < k.bonds; ++b) {
            tk.bond1.push_back(k.bond1[b]);
            tk.bond2.push_back(k.bond2[b]);
            tk.bondTypes.push_back(Padded(k.bondType[b], 2) + "  ");
            lk.bond1.push_back(k.bond1[b] - 1);
            lk.bond2.push_back(k.bond2[b] - 1);
        }
        lk.atomNames = tk.atomNames;
        lk.masses = tk.masses;
        lk.bondTypes = tk.bondTypes;
        head.kinds.push_back(std::move(tk));
        liveKinds.push_back(std::move(lk));
    }
    head.initX = init.x;
    head.initY = init.y;
    head.initZ = init.z;
    head.initCell = CellVectors(initial.h);
    return head;
}

TrajectoryStep MdRun::StepRecord(int step, const LammpsThermo& t, const LammpsState& s, const Fractional& f) const
{
    TrajectoryStep ts;
    const auto lc = LatticeConstants(s.h);
    const double e = kEnergyUnit;
    ts.monitor = {float(t.temperature),
                  float(t.pressure / kAtmPerGPa),
                  float(t.volume),
                  float(t.total * e),
                  float(t.enthalpy * e),
                  float(t.conserved * e),
                  float(lc[0]),
                  float(lc[1]),
                  float(lc[2]),
                  float(lc[3]),
                  float(lc[4]),
                  float(lc[5]),
                  float(t.kinetic * e),
                  float(t.potential * e),
                  float(t.coupling * e),
                  float(t.stress[0] / kAtmPerGPa),
                  float(t.stress[1] / kAtmPerGPa),
                  float(t.stress[2] / kAtmPerGPa),
                  float(t.stress[3] / kAtmPerGPa),
                  float(t.stress[5] / kAtmPerGPa),
                  float(t.stress[4] / kAtmPerGPa)};
    ts.extra = {float(TemperatureAt(step)),
                float(PressureAt(step)),
                float(step),
                float(step * in.timeStep * 0.001),
                0.0f,
                0.0f};
    ts.cell = CellVectors(s.h);
    ts.x = f.x.data();
    ts.y = f.y.data();
    ts.z = f.z.data();
    ts.vx = f.vx.data();
    ts.vy = f.vy.data();
    ts.vz = f.vz.data();
    ts.energy = f.energy.data();
    return ts;
}

bool MdRun::WriteRestart(LammpsRun& lmp, int stepsDone, std::string* why)
{
    // A cancelled run may have stopped where LAMMPS tallied no energies.
    const LammpsState end = lmp.State(false);
    velt::db::RestartData rst;
    rst.atoms = static_cast<std::int32_t>(end.x.size() / 3);
    rst.stepsDone = stepsDone;
    rst.x = end.x;
    rst.v = end.v;
    rst.h = end.h;
    rst.engineState = lmp.SaveState();
    if (!host.WritesFiles())
        return true;
    const auto bytes = velt::db::RestartFile::Write(rst, in.runName);
    std::string error;
    if (!platform::WriteFileAtomically(name + velt::db::EngineFiles::kRestartTail, std::string(bytes.begin(), bytes.end()),
                                       &error)) {
        if (why)
            *why = error;
        else
            report.Error("Cannot write " + error); // the error names the file
        return false;
    }
    return true;
}

void MdRun::Checkpoint(LammpsRun& lmp, velt::db::TrajectoryWriter* sim, int step)
{
    // The step must be on disk before the restart file names it. Every rank
    // takes part in saving the state, so all follow rank 0's answer.
    std::string why;
    if (!host.Agree(!sim || sim->Sync(&why))) {
        report.Warning("The trajectory could not be saved to disk at step " + std::to_string(step) + " (" + why +
                       "); the restart file stays as it was.");
        return;
    }
    if (WriteRestart(lmp, step, &why))
        report.Status(RestartLine(step));
    else
        report.Warning("The restart file could not be written at step " + std::to_string(step) + " (" + why +
                       "); it stays as it was.");
}

void MdRun::ReportAverages(const std::vector<std::array<double, 5>>& values, int stored)
{
    if (stored < 1 || values.empty())
        return;
    // Each mean with the standard error of its block averages; the
    // energies per mole of the molecules as a user counts them (each loose
    // atom one), as the properties are given.
    const double perMole = velt::base::units::kKJPerKcal /
        static_cast<double>(std::max<std::int64_t>(CountPlacedMolecules(in).molecules, 1));
    const double scale[5] = {1.0, 1.0, 1.0, perMole, perMole};
    std::array<std::string, 5> text;
    std::vector<double> column(values.size());
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t k = 0; k < values.size(); ++k)
            column[k] = values[k][i] * scale[i];
        const base::BlockMean b = base::BlockAverage(column.data(), column.size());
        text[i] = base::WithError(b.mean, b.error);
    }
    report.Status(platform::FormatC("Averages over %s, each with the error of %zu block averages: T = %s K, P = %s GPa, "
                                    "V = %s Å³, U = %s kJ/mol, H = %s kJ/mol (per mole of molecules).",
                                    Counted(stored, "stored step", "stored steps").c_str(), base::kMeanBlocks,
                                    text[0].c_str(), text[1].c_str(), text[2].c_str(), text[3].c_str(),
                                    text[4].c_str()));
}

// A normal run's loop: the state it keeps from one end of a LAMMPS run to
// the next, and its steps, each named.
class MdRun::NormalRun {
public:
    NormalRun(MdRun& run, LammpsRun& lmp)
        : run(run), lmp(lmp), in(run.in), model(run.model), host(run.host), report(run.report),
          total(run.in.totalSteps), window(run.Window()),
          bounds(PlanStretches(run.in, run.Barostat() || run.model.cellAxis > 0)),
          boxChanges(run.Barostat() || run.model.cellAxis > 0), extraOutput(run.in.ConditionInt(kExtraOutputField) != 0)
    {
    }

    // 0 after a normal end, 1 after an error, 2 after a cancel.
    int Execute();

private:
    void DefineStretch(std::size_t i);
    // The first stretch, the start's velocities, the trajectory's header and
    // the supply's schedule.
    void Start();
    // What the check run warns of in the model itself, said before the run
    // spends its time.
    void WarnAboutTheModel() const;
    // The potential energy (kcal/mol) the run starts with; 0 beyond any start.
    double StartPotential() const;
    // The live block of the current positions (no energies: LAMMPS tallies
    // them only where a run ends).
    void SendBlock(int at, const LammpsState& s);
    // Inside a run, every few steps (about four times a second): progress,
    // cancel and the live view, without ending the run. Every rank calls
    // this at the same steps and takes rank 0's answers.
    void OnStep(long long at);
    // Runs up to the next step whose values are needed: a stored step, a
    // stretch end or a tenth the status file reports. Each end of a run
    // costs LAMMPS about half a step.
    void RunToNextEnd();
    // A supply run's molecules due at this stored step.
    void SupplyDue();
    // The values of the step where a run ended: stored, checkpointed,
    // watched and reported.
    void AtRunEnd();
    void Store(const LammpsThermo& thermo);
    const LammpsState& State();
    // How the run ended: cancelled, its host gone, or at its last step.
    int Finish();

    MdRun& run;
    LammpsRun& lmp;
    const velt::db::EngineInput& in;
    const SystemModel& model;
    EngineHost& host;
    const RunReport& report;
    const int total;
    const OutputWindow window;
    const std::vector<int> bounds;
    const bool boxChanges;
    const bool extraOutput;

    std::size_t stretch = 0;
    LammpsState initial;
    std::vector<LiveKind> liveKinds;
    std::optional<TrajectoryWriter> sim;
    Arrivals arrived;
    std::vector<std::int32_t> moleculeCounts;
    long long storedTotal = 0, storedIndex = 0;
    int stored = 0;
    std::vector<std::array<double, 5>> averaged;
    std::vector<MonitorSample> samples;

    int step = 0;
    // In 64 bits: the last stored step may lie at the top of the int range.
    long long nextStored = 0;
    Clock::time_point lastCheckpoint = Clock::now();
    bool narrowWarned = false;
    int progressTenth = 0;
    bool canceled = false;
    bool firstFrameSent = false;
    Clock::time_point lastBlock {};
    bool blockSent = false;
    long long nextPoll = 1;
    int pollInterval = 1;
    Clock::time_point lastPoll = Clock::now();
    std::exception_ptr failure;
    // This step's state, read once when it is needed.
    std::optional<LammpsState> state;
};

void MdRun::NormalRun::DefineStretch(std::size_t i)
{
    lmp.SetStretch(model, bounds[i], bounds[i + 1], run.TemperatureAt(bounds[i]), run.TemperatureAt(bounds[i + 1]),
                   run.PressureAt(bounds[i]), run.PressureAt(bounds[i + 1]),
                   model.cellAxis > 0 ? in.schedule2.ValueAt(bounds[i + 1]) : 0.0);
}

void MdRun::NormalRun::Start()
{
    DefineStretch(0);
    lmp.Run(0);
    run.SettleStartVelocities(lmp);

    initial = lmp.State();
    const TrajectoryHeader head = run.Header(window, initial, liveKinds);
    if (host.WritesFiles()) {
        sim.emplace(run.name + velt::db::EngineFiles::kTrajectoryTail);
        sim->WriteHeader(head);
    }
    // A supply run spreads its molecules evenly over the stored steps: by
    // the j-th of n stored steps, j/n of them have come, so that the last
    // one holds them all. Each supply's molecules are interleaved with the
    // others' in proportion to their counts.
    arrived.placedAtoms = model.atoms.size();
    arrived.first.resize(model.supplies.size());
    for (const auto& a : model.atoms)
        arrived.types.push_back(a.type);
    for (const auto& k : in.kinds)
        moleculeCounts.push_back(k.molecules);
    storedTotal = window.any ? (window.last - window.first) / window.interval + 1LL : 0;
    if (model.supplyRun) {
        std::vector<std::int64_t> counts;
        for (const auto& t : model.supplies)
            counts.push_back(t.count);
        run.supplySchedule = SupplySchedule(std::move(counts));
        if (storedTotal == 0 && run.supplySchedule.Total() > 0)
            report.Warning("The run stores no step, so no supply molecule is inserted.");
    }
    nextStored = window.any ? window.first : total + 1LL;
}

double MdRun::NormalRun::StartPotential() const
{
    const LammpsThermo t = lmp.Thermo();
    return run.StartEnergyIsSound(t) ? t.potential : 0.0;
}

void MdRun::NormalRun::WarnAboutTheModel() const
{
    const ContactTable contacts(model, TypeNames(in, model));
    const double cutoff = std::min(in.interCutoff, CutoffLimit(model, StartCell(in, model)));
    std::vector<std::string> texts {NegligibleChargeText(model),
                                    FindShortCutoff(model, contacts, cutoff, StartCell(in, model),
                                                    StartPotential())
                                        .text};
    for (auto& text : KindPairsWithoutPotentialTexts(in, model, contacts))
        texts.push_back(std::move(text));
    texts.push_back(BondedSpanText(model, cutoff));
    texts.push_back(NetChargeText(model));
    texts.push_back(UnbreakableBondsText(in, model));
    const TimeStepFinding step = FindTimeStepFault(in, model);
    if (step.warning)
        texts.push_back(step.text);
    else if (!step.text.empty())
        report.Status("Note: " + step.text);
    for (auto& text : SupplyArrivalTexts(in, model))
        texts.push_back(std::move(text));
    for (const auto& text : texts)
        if (!text.empty())
            report.Warning(text);
}

void MdRun::NormalRun::SendBlock(int at, const LammpsState& s)
{
    const Fractional f = ToFractional(model.supplyRun ? Reordered(s, arrived.Order(model)) : s, in.timeStep);
    LiveFrame frame;
    frame.totalSteps = total;
    frame.currentStep = at;
    frame.timeStep = float(in.timeStep);
    frame.periodicC = !model.supplyRun;
    frame.cell = CellVectors(s.h);
    frame.x = &f.x;
    frame.y = &f.y;
    frame.z = &f.z;
    if (host.WritesFiles())
        host.SendBlock(BuildLiveBlock(liveKinds, frame, samples));
    blockSent = true;
    lastBlock = Clock::now();
}

void MdRun::NormalRun::OnStep(long long at)
{
    if (at < nextPoll || canceled || failure)
        return;
    try {
        const auto now = Clock::now();
        host.SetCurrentStep(int(at));
        bool cancel = false, displayed = false;
        host.Poll(cancel, displayed);
        const double took = Seconds(lastPoll, now);
        pollInterval = host.Agree(std::clamp(took > 0 ? int(pollInterval * 0.25 / took) : pollInterval * 2, 1,
                                             std::max(1, std::min(2 * pollInterval, 5000))));
        lastPoll = now;
        nextPoll = at + pollInterval;
        if (host.Agree(displayed && (!blockSent || Seconds(lastBlock, now) >= 1.0)))
            SendBlock(int(at), lmp.State(false));
        if (cancel) {
            canceled = true;
            lmp.Stop();
        }
    } catch (...) {
        failure = std::current_exception();
        lmp.Stop();
    }
}

void MdRun::NormalRun::RunToNextEnd()
{
    if (step == bounds[stretch + 1]) {
        ++stretch;
        DefineStretch(stretch);
    }
    const int tenthStep = int((static_cast<long long>(progressTenth + 1) * total + 9) / 10);
    int end = std::min({bounds[stretch + 1], total, std::max(tenthStep, step + 1)});
    if (nextStored > step)
        end = static_cast<int>(std::min<long long>(end, nextStored));
    step += lmp.Run(end - step);
    state.reset();
    if (failure)
        std::rethrow_exception(failure);
}

void MdRun::NormalRun::SupplyDue()
{
    const std::size_t due =
        static_cast<std::size_t>(static_cast<long long>(run.supplySchedule.Total()) * ++storedIndex / storedTotal);
    if (due <= run.supplied)
        return;
    run.Supply(lmp, step, due, arrived);
    lmp.FollowCharges(model);
    // The forces and energies of the stored step take the new molecules in.
    lmp.Run(0);
    for (std::size_t t = 0; t < model.supplies.size(); ++t) {
        const std::size_t k = static_cast<std::size_t>(model.supplies[t].kind);
        moleculeCounts[k] = static_cast<std::int32_t>(arrived.first[t].size());
        liveKinds[k].molecules = moleculeCounts[k];
    }
}

const LammpsState& MdRun::NormalRun::State()
{
    if (!state)
        state = lmp.State();
    return *state;
}

void MdRun::NormalRun::Store(const LammpsThermo& thermo)
{
    const LammpsState& s = State();
    const Fractional f = ToFractional(model.supplyRun ? Reordered(s, arrived.Order(model)) : s, in.timeStep);
    if (sim) {
        TrajectoryStep record = run.StepRecord(step, thermo, s, f);
        if (model.supplyRun) {
            record.atoms = static_cast<std::int32_t>(f.x.size());
            record.moleculeCounts = moleculeCounts.data();
        }
        sim->WriteStep(record);
    }
    ++stored;
    if (extraOutput)
        averaged.push_back({thermo.temperature, thermo.pressure / kAtmPerGPa, thermo.volume, thermo.total,
                            thermo.enthalpy});
    nextStored = window.last - step >= window.interval ? step + 1LL * window.interval : total + 1LL;
    // The restart file follows the trajectory at its first stored step
    // after each checkpoint time, so that after any stop the two agree on
    // a whole stored step.
    if (host.Agree(step < total && Seconds(lastCheckpoint, Clock::now()) >= run.checkpointSeconds)) {
        run.Checkpoint(lmp, sim ? &*sim : nullptr, step);
        lastCheckpoint = Clock::now();
    }
}

void MdRun::NormalRun::AtRunEnd()
{
    if (model.supplyRun && step == nextStored) {
        SupplyDue();
        state.reset();
    }
    const LammpsThermo thermo = lmp.Thermo();
    samples.push_back(SampleOf(step, thermo, boxChanges ? State().h : initial.h));
    while (samples.size() > 1 && samples[1].step < step - 10000)
        samples.erase(samples.begin());

    const bool storedNow = step == nextStored;
    if (storedNow)
        Store(thermo);
    // A barostat may shear or squeeze the cell below what the cut-off needs.
    if (run.Barostat() && !narrowWarned) {
        const double half = HalfWidth(State().h);
        if (half < in.interCutoff) {
            report.Warning(NarrowCellWarning(step, half, in.interCutoff, model.cellShape));
            narrowWarned = true;
        }
    }

    host.SetCurrentStep(step);
    bool displayed = false;
    host.Poll(canceled, displayed);
    const auto nowClock = Clock::now();
    lastPoll = nowClock;
    nextPoll = step + pollInterval;
    if (host.Agree(displayed &&
                   ((storedNow && !firstFrameSent) || !blockSent || Seconds(lastBlock, nowClock) >= 1.0))) {
        SendBlock(step, State());
        if (storedNow)
            firstFrameSent = true;
    }
    const int tenth = int(10LL * step / total);
    if (tenth > progressTenth && step < total) {
        progressTenth = tenth;
        report.Status(platform::FormatC("Step %d of %d (%d %%), T = %.2f K, P = %.6g GPa.", step, total, tenth * 10,
                                        thermo.temperature, thermo.pressure / kAtmPerGPa));
    }
}

int MdRun::NormalRun::Finish()
{
    if (sim)
        sim->Close();
    run.ReportLeftOut();
    if (canceled && host.HostGone()) {
        // Nobody cancelled: the program that ran the engine is gone. The
        // last restart file stays as the point to go on from.
        const std::string line = platform::FormatC(
            "The run progress program ended at step %d of %d; the run stopped there, and the trajectory holds %s.",
            step, total, Counted(stored, "stored step", "stored steps").c_str());
        report.Error(line);
        report.Status("MD run of " + run.name + " stopped: " + line);
        return 1;
    }
    if (canceled) {
        report.Status(platform::FormatC("MD run cancelled at step %d of %d; the trajectory holds %s.", step, total,
                                        Counted(stored, "stored step", "stored steps").c_str()));
        // With the restart switch on, or when the cancel asked for it, a
        // cancelled run can be continued from where it stopped.
        if ((in.intOptions[kRestartSwitchIndex] != 0 || host.CancelKeepsRestart()) && run.WriteRestart(lmp, step))
            report.Status(RestartLine(step));
        return 2;
    }

    // Thermo values first: saving the state re-initialises LAMMPS.
    const LammpsThermo t = lmp.Thermo();
    if (!run.WriteRestart(lmp, total))
        return 1;
    report.Status(platform::FormatC("Step %d of %d done, T = %.2f K, P = %.6g GPa, V = %.6g Å³; %s.", total, total,
                                    t.temperature, t.pressure / kAtmPerGPa, t.volume,
                                    Counted(stored, "stored step", "stored steps").c_str()));
    if (extraOutput)
        run.ReportAverages(averaged, stored);
    // A normal end that nobody can read is none.
    if (!report.NormalEnd()) {
        report.Error("The run reached its end, but its normal end cannot be recorded. " + report.LastWriteError());
        return 1;
    }
    return 0;
}

int MdRun::NormalRun::Execute()
{
    Start();
    WarnAboutTheModel();
    host.SetMaxStep(total);
    report.Status(platform::FormatC("MD run of %s started: %d steps of %g fs, %zu atoms.", run.name.c_str(), total,
                                    in.timeStep, model.atoms.size()));
    struct CallbackScope {
        LammpsRun& lmp;
        ~CallbackScope() { lmp.SetStepCallback({}); }
    } callbackScope {lmp};
    lmp.SetStepCallback([this](long long at) { OnStep(at); });
    try {
        while (step < total) {
            RunToNextEnd();
            if (canceled)
                break;
            AtRunEnd();
            if (canceled)
                break;
        }
    } catch (const LammpsError&) {
        throw; // said with the step where the run is ended
    } catch (const std::exception& e) {
        // A file that cannot take the next stored step, say: at which step.
        throw std::runtime_error(StoppedAtStepText(step, total, e.what()));
    }
    return Finish();
}

int MdRun::Normal(LammpsRun& lmp)
{
    return NormalRun(*this, lmp).Execute();
}

double MdRun::EstimateSeconds(LammpsRun& lmp)
{
    const int total = in.totalSteps;
    // Steps long enough to take in the neighbour lists' rebuilds and the
    // thermostat's and constraints' work as the run does them: at least
    // kEstimateSteps and kEstimateSeconds, of the run's steps at most
    // share of them (a supply run times three stretches); 0 when none is left.
    auto perStep = [&](double share) {
        const int most = std::min(total - lmp.Step(), std::max(1, static_cast<int>(share * total)));
        const auto t0 = Clock::now();
        int done = 0;
        while (done < most && (done < kEstimateSteps || Seconds(t0, Clock::now()) < kEstimateSeconds) &&
               Seconds(t0, Clock::now()) < kEstimateMostSeconds)
            done += std::max(1, lmp.Run(std::min(kEstimateChunk, most - done)));
        return done > 0 ? Seconds(t0, Clock::now()) / done : 0.0;
    };
    double stepSeconds = perStep(model.supplyRun ? 1.0 / 3.0 : 1.0);
    // Each stored step gathers, converts and writes the atoms.
    const OutputWindow window = Window();
    const long long storedTotal = window.any ? (window.last - window.first) / window.interval + 1LL : 0;
    Arrivals arrived;
    arrived.placedAtoms = model.atoms.size();
    arrived.first.resize(model.supplies.size());
    for (const auto& a : model.atoms)
        arrived.types.push_back(a.type);
    auto storeSeconds = [&] {
        const auto t0 = Clock::now();
        const LammpsState s = lmp.State();
        const Fractional f = ToFractional(model.supplyRun ? Reordered(s, arrived.Order(model)) : s, in.timeStep);
        return Seconds(t0, Clock::now()) + 1e-9 * double(f.x.size());
    };
    double stored = storeSeconds();
    double arrivals = 0.0;
    if (model.supplyRun && storedTotal > 0) {
        std::vector<std::int64_t> counts;
        for (const auto& t : model.supplies)
            counts.push_back(t.count);
        supplySchedule = SupplySchedule(std::move(counts));
        const std::size_t molecules = supplySchedule.Total();
        // Two tenths of the molecules brought in one after the other as the
        // run brings them, each timed as arrivals; the steps after each show
        // what a step costs as atoms and charges come (the mesh's work comes
        // with the first charges), and the run's steps cost what that line
        // gives at the atoms it holds on average.
        const std::size_t tenth = std::max<std::size_t>(std::min<std::size_t>(molecules, 1), molecules / 10);
        double placed = double(model.atoms.size()), all = placed;
        for (const auto& t : model.supplies)
            all += double(t.count) * double(t.atoms.size());
        // Arriving evenly, the run's atoms average halfway to all.
        const double mean = placed + 0.5 * (all - placed);
        double seconds[2] = {0.0, 0.0}, atoms[2] = {placed, placed}, place = 0.0, settle = 0.0;
        for (int k = 0; k < 2 && tenth > 0 && supplied < molecules; ++k) {
            const auto t0 = Clock::now();
            Supply(lmp, lmp.Step(), std::min(molecules, supplied + tenth), arrived);
            const auto t1 = Clock::now();
            lmp.FollowCharges(model);
            lmp.Run(0);
            // Each molecule's place is sought among the atoms present.
            place += Seconds(t0, t1) / double(tenth) / std::max(atoms[k], 1.0);
            settle = Seconds(t1, Clock::now());
            atoms[k] = double(arrived.Atoms(model));
            seconds[k] = perStep(1.0 / 3.0);
            if (k == 0)
                atoms[1] = atoms[0];
        }
        if (seconds[0] > 0.0) {
            const double slope = atoms[1] > atoms[0] && seconds[1] > 0.0
                ? std::max(0.0, (seconds[1] - seconds[0]) / (atoms[1] - atoms[0]))
                : 0.0;
            stepSeconds = seconds[0] + slope * (mean - atoms[0]);
            arrivals = 0.5 * place * double(molecules) * mean + settle * double(storedTotal);
            stored = storeSeconds() * mean / std::max(double(arrived.Atoms(model)), 1.0);
        }
    }
    return stepSeconds * total + stored * double(storedTotal) + arrivals;
}

int MdRun::Estimate(LammpsRun& lmp)
{
    const int total = in.totalSteps;
    lmp.SetStretch(model, 0, total, in.schedule1.ValueAt(0), in.schedule1.ValueAt(total), in.schedule2.ValueAt(0),
                   in.schedule2.ValueAt(total));
    lmp.Run(0);
    host.SetMaxStep(total);
    const double seconds = EstimateSeconds(lmp);
    host.SetCurrentStep(total);

    // The step the fastest flexible bond or angle allows, and why.
    const ProposedStep proposed = ProposeTimeStep(in, model);
    const double dt = proposed.step;
    const double half = CutoffLimit(model, StartCell(in, model));
    const double cut = std::min(in.interCutoff, half);
    std::string msg;
    msg += platform::FormatC("%zu\n", model.atoms.size());
    msg += platform::FormatC("%lld\n", static_cast<long long>(CountPlacedMolecules(in).molecules));
    msg += platform::FormatC("%d\n", int(std::ceil(seconds)));
    msg += platform::FormatC("%.6g %d %s\n", dt, dt != in.timeStep ? 1 : 0, proposed.why.c_str());
    msg += platform::FormatC("%.6g %d\n", in.ConditionDouble(5), 0);
    msg += platform::FormatC("%.6g %d\n", cut, cut != in.interCutoff ? 1 : 0);
    msg += platform::FormatC("%d %d\n", in.ConditionInt(3), 0);
    msg += platform::FormatC("%.6g %d\n", in.ConditionDouble(4), 0);
    if (!report.Message(msg))
        return 1;
    // Its own last line: an estimate is no run that ended, whatever reads it.
    report.Status("Estimate run of " + name + " finished; it stores no trajectory and no restart file.");
    return 0;
}

bool MdRun::StartEnergyIsSound(const LammpsThermo& t) const
{
    const double perAtom = t.potential * velt::base::units::kKJPerKcal / static_cast<double>(model.atoms.size());
    return std::fabs(perAtom) <= kEnergyLimitPerAtom;
}

bool MdRun::StartPressureIsSound(const LammpsThermo& t)
{
    return std::fabs(t.pressure / kAtmPerGPa) <= kPressureLimit;
}

int MdRun::CheckStart(const LammpsThermo& t, double cutoff, std::string& msg) const
{
    int warnings = 0;
    const ContactTable contacts(model, TypeNames(in, model));

    // Overlapping atoms make the start's energy and pressure what they are:
    // one cause, one warning, which says so.
    const Overlaps overlaps = FindOverlaps(model, contacts, kOverlapFraction);
    if (overlaps.pairs > 0) {
        const bool energy = !StartEnergyIsSound(t), pressure = !StartPressureIsSound(t);
        msg += platform::FormatC(
            "Warning: %s %s closer than %g times their contact distance; %s %s, %.3f A apart (contact distance %.2f "
            "A).%s %s\n",
            Counted(static_cast<long long>(overlaps.pairs), "pair of atoms", "pairs of atoms").c_str(),
            overlaps.pairs == 1 ? "is" : "are", kOverlapFraction, overlaps.pairs == 1 ? "they are" : "the closest are",
            OverlapPairText(in, model, contacts, overlaps).c_str(), overlaps.distance, overlaps.contact,
            energy && pressure ? " The potential energy and the pressure at the start cannot be computed."
                : energy       ? " The potential energy at the start cannot be computed."
                : pressure     ? " The pressure at the start cannot be computed."
                               : "",
            OverlapRemedy(model, overlaps).c_str());
        ++warnings;
    } else {
        // Beyond the limits the numbers mean nothing: the warning gives the cause, not the number.
        constexpr char why[] = "look at the potential parameters and the positions of the atoms";
        if (!StartEnergyIsSound(t)) {
            msg += platform::FormatC("Warning: the potential energy at the start cannot be computed: %s.\n", why);
            ++warnings;
        }
        if (!StartPressureIsSound(t)) {
            msg += platform::FormatC("Warning: the pressure at the start cannot be computed: %s.\n", why);
            ++warnings;
        }
    }
    // Constraints hold a molecule's shape but act between no two molecules.
    auto onlyConstraints = [](const std::vector<ModelTopology>& terms, const std::vector<int>& constrained) {
        return std::all_of(terms.begin(), terms.end(), [&](const ModelTopology& t) {
            return std::find(constrained.begin(), constrained.end(), t.type) != constrained.end();
        });
    };
    if (model.pairTerms.empty() && !model.coulomb && onlyConstraints(model.bonds, model.shakeBondTypes) &&
        onlyConstraints(model.angles, model.shakeAngleTypes) && model.dihedrals.empty() && model.impropers.empty()) {
        msg += "Warning: the input has no potentials: no pair, bonded or Coulomb term acts (constraints aside), so "
               "its atoms move as free particles and its molecules pass through each other. Assign potentials (MD > "
               "Potentials) before the run.\n";
        ++warnings;
    }
    // The sentences a normal run writes at its start, as warnings here.
    auto warn = [&](std::string text, bool lowerFirst) {
        if (text.empty())
            return;
        if (lowerFirst)
            text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        msg += "Warning: " + text + "\n";
        ++warnings;
    };
    warn(NegligibleChargeText(model), false);
    // One warning for a short cut-off, by its first cause; a cut-off beyond
    // half the cell, warned of above, already asks for a larger cell.
    // An energy beyond any start gives the tail no share to weigh.
    const CutoffFinding shortCutoff = FindShortCutoff(model, contacts, cutoff, StartCell(in, model),
                                                      StartEnergyIsSound(t) ? t.potential : 0.0);
    if (!(shortCutoff.cause == CutoffShortfall::Cell && in.interCutoff > cutoff))
        warn(shortCutoff.text, true);
    for (const auto& text : KindPairsWithoutPotentialTexts(in, model, contacts))
        warn(text, false);
    warn(BondedSpanText(model, cutoff), true);
    for (const auto& text : SupplyArrivalTexts(in, model))
        warn(text, false);
    return warnings;
}

int MdRun::CheckPhysics(LammpsRun& lmp, const LammpsThermo& t, std::string& msg, int& notes) const
{
    int warnings = 0;
    auto warn = [&](std::string text) {
        if (text.empty())
            return;
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        msg += "Warning: " + text + "\n";
        ++warnings;
    };
    const double pressure = t.pressure / kAtmPerGPa;
    // Beyond kPressureLimit the pressure is not computable, which CheckStart says.
    if (StartPressureIsSound(t)) {
        const ContactTable contacts(model, TypeNames(in, model));
        const bool molecular = IsMolecularMatter(in, model, contacts);
        if (std::fabs(pressure) > StartPressureLimit(molecular)) {
            // A supply run's cell is open above its slab: it has no density.
            // Overlapping atoms press apart whatever the density: their warning says it.
            const bool overlapping = FindOverlaps(model, contacts, kOverlapFraction).pairs > 0;
            const LammpsState s = lmp.State(false);
            const bool dense = !overlapping && !model.supplyRun;
            const double density = dense ? DensityOf(model, s.h) : 0.0;
            const double rest = dense ? DensityNearRest(model, contacts, s.x, s.h) : 0.0;
            if (!overlapping)
                warn(StartPressureText(pressure, molecular, false, density, rest, model.ensemble));
        }
    }
    warn(UnbreakableBondsText(in, model));
    // A step of five to ten a period is a note: the run keeps its energy.
    if (TimeStepFinding step = FindTimeStepFault(in, model); step.warning) {
        warn(step.text);
    } else if (!step.text.empty()) {
        step.text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(step.text[0])));
        msg += "Note: " + step.text + "\n";
        ++notes;
    }
    return warnings;
}

int MdRun::Check(LammpsRun& lmp)
{
    const int total = in.totalSteps;
    lmp.SetStretch(model, 0, total, in.schedule1.ValueAt(0), in.schedule1.ValueAt(total), in.schedule2.ValueAt(0),
                   in.schedule2.ValueAt(total));
    lmp.Run(0);
    // The start a normal run takes, whose temperature and pressure this reports.
    SettleStartVelocities(lmp);
    host.SetMaxStep(1);
    const LammpsThermo t = lmp.Thermo();
    int warnings = 0;
    std::string msg;
    double charge = 0.0;
    for (const auto& a : model.atoms)
        charge += a.charge;
    msg += platform::FormatC("Atoms: %zu\n", model.atoms.size());
    const PlacedMolecules placed = CountPlacedMolecules(in);
    msg += platform::FormatC("Molecules: %lld in %d %s\n", static_cast<long long>(placed.molecules), placed.kinds,
                             placed.kinds == 1 ? "kind" : "kinds");
    if (placed.suppliedKinds > 0)
        msg += platform::FormatC("Kinds supplied during the run: %d\n", placed.suppliedKinds);
    msg += platform::FormatC("Constraints: %d\n", model.constraintCount);
    msg += platform::FormatC("Total charge: %.6f e\n", charge);
    if (std::string text = NetChargeText(model); !text.empty()) {
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        msg += "Warning: " + text + "\n";
        ++warnings;
    }
    constexpr char kNotComputable[] = "not computable (see the warnings)";
    if (StartEnergyIsSound(t))
        msg += platform::FormatC("Potential energy at the start: %.10g kJ/mol\n",
                                 t.potential * velt::base::units::kKJPerKcal);
    else
        msg += std::string("Potential energy at the start: ") + kNotComputable + "\n";
    msg += platform::FormatC("Temperature at the start: %.6g K\n", t.temperature);
    if (StartPressureIsSound(t))
        msg += platform::FormatC("Pressure at the start: %.6g GPa\n", t.pressure / kAtmPerGPa);
    else
        msg += std::string("Pressure at the start: ") + kNotComputable + "\n";
    const double half = CutoffLimit(model, StartCell(in, model));
    msg += platform::FormatC("Cut-off: %.6g A, %s: %.6g A\n", in.interCutoff, CutoffLimitName(model), half);
    if (in.interCutoff > half) {
        msg += platform::FormatC("Warning: the cut-off is longer than %s; repeated %s times (Structure > Repeat Unit "
                                 "Cell), the cell holds it.\n",
                                 model.supplyRun ? "half the cell's width across a and b" : "half the cell width",
                                 RepeatsText(RepeatsToHold(model, StartCell(in, model), in.interCutoff)).c_str());
        ++warnings;
    }
    if (const std::string tail = PairTailFinding(PairTailOf(model), t.volume); !tail.empty())
        msg += tail + "\n";
    warnings += CheckStart(t, std::min(in.interCutoff, half), msg);
    int notes = 0;
    warnings += CheckPhysics(lmp, t, msg, notes);
    msg += velt::db::EngineFiles::kCheckFinishedPrefix + Counted(warnings, "warning", "warnings") +
        (notes > 0 ? " and " + Counted(notes, "note", "notes") : std::string()) + ".\n";
    if (!report.Message(msg))
        return 1;
    host.SetCurrentStep(1);
    report.Status("Check run of " + name + " finished; it stores no trajectory and no restart file.");
    return 0;
}

} // namespace velt::engine
