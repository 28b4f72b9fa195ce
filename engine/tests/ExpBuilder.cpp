#include "ExpBuilder.h"

#include "SystemModel.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace {

class Records {
public:
    std::vector<unsigned char> out;
    void Begin() { start = out.size(); Word(0); }
    void End()
    {
        const auto l = static_cast<std::uint32_t>(out.size() - start - 4);
        for (int i = 0; i < 4; ++i)
            out[start + static_cast<std::size_t>(i)] = static_cast<unsigned char>(l >> (24 - 8 * i));
        Word(l);
    }
    void Int(std::int32_t v) { Word(static_cast<std::uint32_t>(v)); }
    void Double(double d)
    {
        const auto b = std::bit_cast<std::uint64_t>(d);
        Word(static_cast<std::uint32_t>(b >> 32));
        Word(static_cast<std::uint32_t>(b));
    }
    void Text(const std::string& s, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    }
    void Word(std::uint32_t w)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(w >> (24 - 8 * i)));
    }

private:
    std::size_t start = 0;
};

void WriteSchedule(Records& r, const EngineSchedule& s)
{
    const auto q = static_cast<std::int32_t>(s.steps.size() - 1);
    r.Begin(); r.Int(q); r.End();
    r.Begin();
    for (auto v : s.steps) r.Int(v);
    for (auto v : s.values) r.Double(v);
    r.End();
}

} // namespace

std::vector<unsigned char> BuildExp(const EngineInput& in)
{
    Records r;
    r.Begin(); r.Int(in.magic); r.End();
    r.Begin(); r.Int(in.optionWord1); r.End();
    r.Begin(); r.Text(in.runName, 256); r.End();
    r.Begin(); r.Text(in.date, 8); r.Text(in.comment1, 30); r.End();
    r.Begin(); r.Text(in.comment2, 80); r.End();
    r.Begin();
    for (int f = 0; f < 47; ++f) {
        if (in.conditionIsInt[f])
            r.Int(static_cast<std::int32_t>(in.condition[f]));
        else
            r.Double(in.condition[f]);
    }
    r.End();
    r.Begin(); for (auto v : in.intOptions) r.Int(v); r.End();
    r.Begin(); for (auto v : in.doubleOptions) r.Double(v); r.End();
    r.Begin(); r.Int(in.continuation); r.Int(in.totalSteps); r.Int(in.firstOutput); r.Int(in.lastOutput); r.Int(in.outputInterval); r.End();
    r.Begin(); r.Double(in.timeStep); r.Int(in.reserved); r.Int(in.ensemble); r.End();
    WriteSchedule(r, in.schedule1);
    WriteSchedule(r, in.schedule2);
    r.Begin(); for (auto v : in.cellLength) r.Double(v); for (auto v : in.cellAngle) r.Double(v); r.End();
    r.Begin(); r.Int(in.placementCount); r.Int(static_cast<std::int32_t>(in.kinds.size())); r.Int(in.atomKindTotal); r.End();
    r.Begin();
    for (const auto& k : in.kinds) r.Text(k.name, 16);
    for (std::size_t i = 0; i < in.kinds.size(); ++i) r.Int(0);
    for (const auto& k : in.kinds) r.Int(k.molecules);
    for (const auto& k : in.kinds) r.Int(k.atoms);
    for (const auto& k : in.kinds) r.Int(k.bonds);
    for (const auto& k : in.kinds) r.Int(k.atomKinds);
    r.End();
    r.Begin();
    for (const auto& k : in.kinds) for (auto v : k.atomKind) r.Int(v);
    for (const auto& k : in.kinds) for (const auto& n : k.atomName) r.Text(n, 4);
    for (const auto& k : in.kinds) for (auto v : k.mass) r.Double(v);
    r.End();
    r.Begin();
    for (const auto& k : in.kinds) for (auto v : k.bond1) r.Int(v);
    for (const auto& k : in.kinds) for (auto v : k.bond2) r.Int(v);
    for (const auto& k : in.kinds) for (const auto& t : k.bondType) { r.Text(t, 2); r.Text("  ", 2); }
    r.End();
    r.Begin();
    for (auto v : in.fracX) r.Double(v);
    for (auto v : in.fracY) r.Double(v);
    for (auto v : in.fracZ) r.Double(v);
    r.End();
    r.Begin(); r.Double(in.interCutoff); r.End();
    std::int32_t bonded = 0;
    for (const auto& k : in.kinds) bonded += k.bonds > 0 ? 1 : 0;
    r.Begin(); r.Int(bonded); r.End();

    // Table 1.
    r.Begin(); r.Int(static_cast<std::int32_t>(in.intraFunctions.size())); r.End();
    r.Begin();
    for (const auto& f : in.intraFunctions) r.Int(f.kind);
    for (const auto& f : in.intraFunctions) r.Text(f.formula, 80);
    for (std::size_t i = 0; i < in.intraFunctions.size(); ++i) r.Int(1);
    for (const auto& f : in.intraFunctions) r.Int(static_cast<std::int32_t>(f.groups.size()));
    for (const auto& f : in.intraFunctions) r.Int(f.atomCount);
    for (const auto& f : in.intraFunctions) r.Int(f.paramCount);
    r.End();
    r.Begin();
    for (const auto& f : in.intraFunctions) for (const auto& g : f.groups) r.Int(g.id);
    for (const auto& f : in.intraFunctions) for (const auto& g : f.groups) r.Int(static_cast<std::int32_t>(g.terms.size()));
    r.End();
    r.Begin();
    for (const auto& f : in.intraFunctions) for (const auto& g : f.groups) for (const auto& t : g.terms) for (auto a : t.atoms) r.Int(a);
    for (const auto& f : in.intraFunctions) for (const auto& g : f.groups) for (const auto& t : g.terms) for (auto p : t.params) r.Double(p);
    r.End();
    // Table 2.
    r.Begin(); r.Int(static_cast<std::int32_t>(in.interFunctions.size())); r.End();
    r.Begin();
    for (const auto& f : in.interFunctions) r.Int(f.kind);
    for (const auto& f : in.interFunctions) r.Text(f.formula, 80);
    for (const auto& f : in.interFunctions) r.Int(f.atomCount);
    for (const auto& f : in.interFunctions) r.Int(f.paramCount);
    for (const auto& f : in.interFunctions) {
        std::int32_t n = 0;
        for (const auto& g : f.groups) n += static_cast<std::int32_t>(g.terms.size());
        r.Int(n);
    }
    r.End();
    r.Begin();
    for (const auto& f : in.interFunctions) for (const auto& g : f.groups) for (const auto& t : g.terms) for (auto a : t.atoms) r.Int(a);
    for (const auto& f : in.interFunctions) for (const auto& g : f.groups) for (const auto& t : g.terms) for (auto p : t.params) r.Double(p);
    r.End();

    r.Begin();
    for (const auto& b : in.bondedKinds) r.Double(b.cutoff);
    for (const auto& b : in.bondedKinds) r.Double(b.value1);
    for (const auto& b : in.bondedKinds) r.Double(b.value2);
    r.End();
    r.Begin(); for (const auto& b : in.bondedKinds) r.Int(b.constraintMethod); r.End();
    r.Begin(); for (const auto& b : in.bondedKinds) r.Int(static_cast<std::int32_t>(b.constraint1.size())); r.End();
    r.Begin();
    for (const auto& b : in.bondedKinds) for (auto v : b.constraint1) r.Int(v);
    for (const auto& b : in.bondedKinds) for (auto v : b.constraint2) r.Int(v);
    for (const auto& b : in.bondedKinds) for (auto v : b.distance) r.Double(v);
    r.End();
    r.Begin(); r.Int(in.chargeSwitch); r.Double(in.headerValue); r.End();
    r.Begin(); for (const auto& k : in.kinds) for (auto q : k.charge) r.Double(in.chargeSwitch ? q : 0.0); r.End();
    r.Begin(); for (auto f : in.motionFlag) r.Int(f); r.End();
    for (const auto* v : {&in.vector1, &in.vector2}) {
        r.Begin();
        for (int c = 0; c < 3; ++c)
            for (std::size_t i = 0; i < in.motionFlag.size(); ++i)
                r.Double((*v)[3 * i + static_cast<std::size_t>(c)]);
        r.End();
    }
    r.out.insert(r.out.end(), in.restartBytes.begin(), in.restartBytes.end());
    return r.out;
}

void WriteExp(const std::string& path, const EngineInput& in)
{
    const auto bytes = BuildExp(in);
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f)
        throw std::runtime_error("cannot write " + path);
}

void SetSchedule(EngineSchedule& s, double start, const std::vector<std::pair<int, double>>& points)
{
    s.steps = {0};
    s.values = {start};
    for (const auto& [step, value] : points) {
        s.steps.push_back(step);
        s.values.push_back(value);
    }
}

EngineInput BaseInput(int ensemble, int totalSteps, int first, int last, int interval, double timeStep,
                      double temperature, double pressureGPa)
{
    EngineInput in;
    const int ints[] = {1, 3, 8, 9, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 37, 38, 39, 40, 43, 44, 45, 46, 47};
    for (int f : ints)
        in.conditionIsInt[f - 1] = true;
    // New-document values of the condition record.
    in.condition[0] = 5; in.condition[1] = 0.01; in.condition[2] = 27; in.condition[3] = 1.0; in.condition[4] = 1.0;
    in.condition[5] = 1.0; in.condition[6] = 1.0; in.condition[7] = 1; in.condition[8] = 0;
    in.condition[18] = 1.0; in.condition[19] = 1e-10; in.condition[20] = 100; in.condition[21] = 1e-28;
    in.condition[22] = 100; in.condition[23] = 3; in.condition[24] = 1; in.condition[27] = 3; in.condition[28] = 1;
    in.condition[29] = totalSteps; in.condition[30] = 1; in.condition[31] = 1; in.condition[32] = 1;
    in.condition[33] = 3.6e20; in.condition[34] = 40.0; in.condition[35] = 1e-5;
    in.condition[38] = 1000; in.condition[39] = 10; in.condition[40] = 2.3; in.condition[41] = 3.0;
    for (int f = 43; f <= 47; ++f) in.condition[f - 1] = 1;
    in.runName = "test";
    in.date = "20261214";
    in.comment1 = "engine test";
    in.comment2 = "built by the test harness";
    in.totalSteps = totalSteps;
    in.firstOutput = first;
    in.lastOutput = last;
    in.outputInterval = interval;
    in.timeStep = timeStep;
    in.ensemble = ensemble;
    SetSchedule(in.schedule1, temperature);
    SetSchedule(in.schedule2, ensemble >= 3 ? pressureGPa : 0.0);
    in.cellAngle = {90.0, 90.0, 90.0};
    return in;
}

void SetPositions(EngineInput& in, const std::vector<double>& xyz)
{
    const auto h = CellMatrix(in.cellLength, in.cellAngle);
    const std::size_t n = xyz.size() / 3;
    in.fracX.resize(n);
    in.fracY.resize(n);
    in.fracZ.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double z = xyz[3 * i + 2] / h[8];
        const double y = (xyz[3 * i + 1] - h[5] * z) / h[4];
        const double x = (xyz[3 * i] - h[1] * y - h[2] * z) / h[0];
        in.fracX[i] = x - 0.5;
        in.fracY[i] = y - 0.5;
        in.fracZ[i] = z - 0.5;
    }
    in.placementCount = static_cast<std::int32_t>(n);
    in.motionFlag.assign(n, 0);
    in.vector1.assign(3 * n, 0.0);
    in.vector2.assign(3 * n, 0.0);
}

EngineInput ArgonLiquid(int cells, int ensemble, int totalSteps, int interval, double timeStep, double temperature,
                        double pressureGPa)
{
    EngineInput in = BaseInput(ensemble, totalSteps, interval, totalSteps, interval, timeStep, temperature, pressureGPa);
    const double a = 5.78; // fcc cell of liquid-density argon
    in.cellLength = {a * cells, a * cells, a * cells};
    EngineMoleculeKind ar;
    ar.name = "Argon";
    ar.molecules = 4 * cells * cells * cells;
    ar.atoms = 1;
    ar.atomKinds = 1;
    ar.atomKind = {1};
    ar.atomName = {"Ar  "};
    ar.mass = {39.948};
    ar.charge = {0.0};
    in.kinds = {ar};
    in.kindCount = 1;
    in.atomKindTotal = 1;
    std::vector<double> xyz;
    const double basis[4][3] = {{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            for (int k = 0; k < cells; ++k)
                for (const auto& b : basis) {
                    xyz.push_back((i + b[0] + 0.25) * a);
                    xyz.push_back((j + b[1] + 0.25) * a);
                    xyz.push_back((k + b[2] + 0.25) * a);
                }
    SetPositions(in, xyz);
    in.interCutoff = 8.5;
    EngineFunction lj;
    lj.kind = 5;
    lj.formula = "E = 4*eps*((sigma/r)^12-(sigma/r)^6)";
    lj.atomCount = 2;
    lj.paramCount = 2;
    lj.groups = {EngineGroup{0, {EngineTerm{{1, 1}, {0.2381, 3.405}}}}};
    in.interFunctions = {lj};
    in.chargeSwitch = 0;
    return in;
}

EngineInput WaterBox(int n, int ensemble, int totalSteps, int interval, double timeStep, double temperature)
{
    EngineInput in = BaseInput(ensemble, totalSteps, interval, totalSteps, interval, timeStep, temperature, 0.000101325);
    const double spacing = 3.104; // 1 g/cm³
    in.cellLength = {spacing * n, spacing * n, spacing * n};
    EngineMoleculeKind w;
    w.name = "Water";
    w.molecules = n * n * n;
    w.atoms = 3;
    w.bonds = 2;
    w.atomKinds = 2;
    w.atomKind = {1, 2, 2};
    w.atomName = {"O   ", "H   ", "H   "};
    w.mass = {15.9994, 1.008, 1.008};
    w.charge = {-0.8476, 0.4238, 0.4238};
    w.bond1 = {1, 1};
    w.bond2 = {2, 3};
    w.bondType = {"1 ", "1 "};
    in.kinds = {w};
    in.kindCount = 1;
    in.atomKindTotal = 2;
    const double theta = 109.47 * std::numbers::pi / 180.0;
    std::vector<double> xyz;
    int m = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k, ++m) {
                const double o[3] = {(i + 0.5) * spacing, (j + 0.5) * spacing, (k + 0.5) * spacing};
                const double phi = 0.3; // parallel molecules: no close contacts at the start
                const double ux[3] = {std::cos(phi), std::sin(phi), 0.0};
                const double uy[3] = {-std::sin(phi), std::cos(phi), 0.0};
                xyz.insert(xyz.end(), {o[0], o[1], o[2]});
                for (double s : {0.5, -0.5}) {
                    const double c = std::cos(theta / 2), sn = std::sin(theta / 2) * s * 2;
                    for (int d = 0; d < 3; ++d)
                        xyz.push_back(o[d] + 1.0 * (c * ux[d] + sn * uy[d]));
                }
            }
    SetPositions(in, xyz);
    in.interCutoff = 7.0;
    EngineFunction lj;
    lj.kind = 5;
    lj.formula = "E = 4*eps*((sigma/r)^12-(sigma/r)^6)";
    lj.atomCount = 2;
    lj.paramCount = 2;
    lj.groups = {EngineGroup{0, {EngineTerm{{1, 1}, {0.15535, 3.166}}}}};
    EngineFunction coulomb;
    coulomb.kind = 8;
    coulomb.formula = "E = 332.06371*qi*qj/r";
    coulomb.atomCount = 2;
    coulomb.paramCount = 0;
    in.interFunctions = {lj, coulomb};
    EngineBondedKind bk;
    bk.kindIndex = 0;
    bk.cutoff = 7.0;
    bk.constraintMethod = 2;
    const double hh = 2.0 * std::sin(theta / 2);
    bk.constraint1 = {1, 1, 2};
    bk.constraint2 = {2, 3, 3};
    bk.distance = {1.0, 1.0, hh};
    in.bondedKinds = {bk};
    in.chargeSwitch = 1;
    return in;
}
