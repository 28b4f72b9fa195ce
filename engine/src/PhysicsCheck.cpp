#include "PhysicsCheck.h"

#include "platform/NumericLocale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <locale>
#include <numbers>
#include <sstream>
#include <unordered_map>

namespace velt::engine {

namespace {

// The first two coefficients of a bonded term: K and its rest value.
std::array<double, 2> Coefficients(const std::vector<std::string>& table, int type)
{
    std::array<double, 2> c {0.0, 0.0};
    if (type < 1 || type > static_cast<int>(table.size()))
        return c;
    std::istringstream in(table[static_cast<std::size_t>(type - 1)]);
    in.imbue(std::locale::classic());
    in >> c[0] >> c[1];
    return c;
}

bool Held(const std::vector<int>& constrained, int type)
{
    return std::find(constrained.begin(), constrained.end(), type) != constrained.end();
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The period (fs) of a vibration of ω² = stiffness, in kcal/mol per g/mol
// and Å² (LAMMPS's real units).
double PeriodOf(double stiffness)
{
    return stiffness > 0.0 ? 2.0 * std::numbers::pi / std::sqrt(stiffness * kKcalPerGramInAngstromPerFs2) : 0.0;
}

void KeepFaster(Vibration& fastest, const Vibration& v)
{
    if (v.period > 0.0 && (fastest.period <= 0.0 || v.period < fastest.period))
        fastest = v;
}

// One molecule of a kind as its vibrations need it: its atoms' types and
// positions, and its bonds and angles (atoms 1-based within it, then the
// coefficient type).
struct MoleculeView {
    int kind = -1;
    std::vector<int> types;
    std::vector<std::array<double, 3>> r;
    std::vector<std::array<int, 3>> bonds;
    std::vector<std::array<int, 4>> angles;
};

void AddVibrations(const velt::db::EngineInput& in, const SystemModel& model, const MoleculeView& m,
                   KindVibrations& out)
{
    const auto& names = in.kinds[static_cast<std::size_t>(m.kind)].atomName;
    auto name = [&](int a) {
        return a >= 1 && a <= static_cast<int>(names.size()) ? TrimmedName(names[static_cast<std::size_t>(a - 1)])
                                                             : std::string("?");
    };
    auto mass = [&](int a) {
        return model.typeMass[static_cast<std::size_t>(m.types[static_cast<std::size_t>(a - 1)] - 1)];
    };
    auto at = [&](int a) { return m.r[static_cast<std::size_t>(a - 1)]; };
    for (const auto& b : m.bonds) {
        if (Held(model.shakeBondTypes, b[2]))
            continue;
        const double k = Coefficients(model.bondCoeffs, b[2])[0];
        const double m1 = mass(b[0]), m2 = mass(b[1]);
        const double reduced = m1 * m2 / (m1 + m2);
        if (k > 0.0 && reduced > 0.0)
            KeepFaster(out.bond, {PeriodOf(2.0 * k / reduced), true, m.kind, name(b[0]) + "-" + name(b[1])});
    }
    for (const auto& t : m.angles) {
        if (Held(model.shakeAngleTypes, t[3]))
            continue;
        const auto [k, theta0] = Coefficients(model.angleCoeffs, t[3]);
        const double r1 = Distance(at(t[0]), at(t[1])), r2 = Distance(at(t[2]), at(t[1]));
        if (!(k > 0.0) || !(r1 > 0.0) || !(r2 > 0.0))
            continue;
        // Wilson's G element of the bend: 1/(m1 r1²) + 1/(m3 r2²) +
        // (1/r1² + 1/r2² - 2 cos θ/(r1 r2))/m2.
        const double c = std::cos(theta0 * std::numbers::pi / 180.0);
        const double g = 1.0 / (mass(t[0]) * r1 * r1) + 1.0 / (mass(t[2]) * r2 * r2) +
            (1.0 / (r1 * r1) + 1.0 / (r2 * r2) - 2.0 * c / (r1 * r2)) / mass(t[1]);
        KeepFaster(out.angle, {PeriodOf(2.0 * k * g), false, m.kind, name(t[0]) + "-" + name(t[1]) + "-" + name(t[2])});
    }
}

// Whether the engine can hold every bond of the kind as a constraint: its
// bonds form a group it runs, one atom bonded to each other atom (three at
// most), or a triangle.
bool BondsCanBeHeld(const velt::db::EngineMoleculeKind& kind)
{
    if (kind.bonds < 1)
        return false;
    if (kind.atoms == 3 && kind.bonds == 3)
        return true;
    if (kind.bonds != kind.atoms - 1 || kind.bonds > 3)
        return false;
    std::vector<int> degree(static_cast<std::size_t>(kind.atoms) + 1, 0);
    for (int b = 0; b < kind.bonds; ++b)
        for (int a : {kind.bond1[static_cast<std::size_t>(b)], kind.bond2[static_cast<std::size_t>(b)]})
            if (a >= 1 && a <= kind.atoms)
                ++degree[static_cast<std::size_t>(a)];
    return std::find(degree.begin(), degree.end(), kind.bonds) != degree.end();
}

// Whether the engine can hold the kind rigid: its bonds, angles and all, as
// a group it runs (a diatomic or a triatomic, whose three distances form a
// triangle).
bool CanBeHeldRigid(const velt::db::EngineMoleculeKind& kind)
{
    return kind.bonds >= 1 && kind.atoms >= 2 && kind.atoms <= 3;
}

std::string Quoted(const velt::db::EngineInput& in, int kind)
{
    return "'" + TrimmedName(in.kinds[static_cast<std::size_t>(kind)].name) + "'";
}

std::string Listed(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// The vibration in words: "the O-H bond of molecule kind 'Water'".
std::string Named(const velt::db::EngineInput& in, const Vibration& v)
{
    return "the " + v.atoms + (v.bond ? " bond" : " angle") + " of molecule kind " + Quoted(in, v.kind);
}

} // namespace

std::vector<KindVibrations> VibrationsOfKinds(const velt::db::EngineInput& in, const SystemModel& model)
{
    std::vector<KindVibrations> out(in.kinds.size());
    // Every molecule of a kind has the same terms: the first placed one of
    // each kind stands for all, and each supply template for its kind.
    std::vector<MoleculeView> views(in.kinds.size());
    std::vector<std::size_t> first(in.kinds.size());
    std::size_t start = 0;
    for (std::size_t k = 0; k < in.kinds.size(); ++k) {
        views[k].kind = static_cast<int>(k);
        first[k] = start;
        const auto& kind = in.kinds[k];
        if (kind.molecules > 0 && kind.bonds > 0)
            for (int a = 0; a < kind.atoms && start + static_cast<std::size_t>(a) < model.atoms.size(); ++a) {
                const ModelAtom& atom = model.atoms[start + static_cast<std::size_t>(a)];
                views[k].types.push_back(atom.type);
                views[k].r.push_back(atom.r);
            }
        if (kind.molecules > 0)
            start += static_cast<std::size_t>(kind.molecules) * static_cast<std::size_t>(std::max(0, kind.atoms));
    }
    // The kind and the atom within its first molecule of a global atom id;
    // kind -1 for an atom of a later molecule.
    auto local = [&](int id) -> std::pair<int, int> {
        const std::size_t index = static_cast<std::size_t>(id - 1);
        const std::size_t k =
            static_cast<std::size_t>(std::upper_bound(first.begin(), first.end(), index) - first.begin()) - 1;
        const std::size_t within = index - first[k];
        if (within >= views[k].types.size())
            return {-1, 0};
        return {static_cast<int>(k), static_cast<int>(within) + 1};
    };
    for (const auto& t : model.bonds) {
        const auto [k, a] = local(t.atom[0]);
        const auto [l, b] = local(t.atom[1]);
        if (k >= 0 && k == l)
            views[static_cast<std::size_t>(k)].bonds.push_back({a, b, t.type});
    }
    for (const auto& t : model.angles) {
        const auto [k, a] = local(t.atom[0]);
        const auto [l, b] = local(t.atom[1]);
        const auto [n, c] = local(t.atom[2]);
        if (k >= 0 && k == l && k == n)
            views[static_cast<std::size_t>(k)].angles.push_back({a, b, c, t.type});
    }
    for (const auto& v : views)
        if (!v.bonds.empty() || !v.angles.empty())
            AddVibrations(in, model, v, out[static_cast<std::size_t>(v.kind)]);
    for (const auto& s : model.supplies) {
        if (s.kind < 0 || s.kind >= static_cast<int>(in.kinds.size()))
            continue;
        MoleculeView v;
        v.kind = s.kind;
        for (const auto& a : s.atoms) {
            v.types.push_back(a.type);
            v.r.push_back(a.r);
        }
        const int n = static_cast<int>(s.atoms.size());
        auto inside = [n](const ModelTopology& t, int count) {
            return std::all_of(t.atom.begin(), t.atom.begin() + count, [n](int a) { return a >= 1 && a <= n; });
        };
        for (const auto& t : s.bonds)
            if (inside(t, 2))
                v.bonds.push_back({t.atom[0], t.atom[1], t.type});
        for (const auto& t : s.angles)
            if (inside(t, 3))
                v.angles.push_back({t.atom[0], t.atom[1], t.atom[2], t.type});
        AddVibrations(in, model, v, out[static_cast<std::size_t>(s.kind)]);
    }
    return out;
}

double StepForPeriod(double period)
{
    const double step = period / kStepsPerPeriod;
    if (!(step > 0.0))
        return 0.0;
    const double digit = std::pow(10.0, std::floor(std::log10(step)));
    // The margin keeps a tenth that is a round number (0.3 fs) from
    // rounding down a digit through its binary form.
    return std::floor(step / digit * (1.0 + 1e-9)) * digit;
}

Vibration FastestVibration(const std::vector<KindVibrations>& kinds)
{
    Vibration fastest;
    for (const auto& k : kinds) {
        KeepFaster(fastest, k.bond);
        KeepFaster(fastest, k.angle);
    }
    return fastest;
}

namespace {

bool StepFollows(double step, const Vibration& v)
{
    return !(v.period > 0.0) || step <= v.period / kStepsPerPeriod * (1.0 + 1e-9);
}

} // namespace

TimeStepFinding FindTimeStepFault(const velt::db::EngineInput& in, const SystemModel& model)
{
    const std::vector<KindVibrations> kinds = VibrationsOfKinds(in, model);
    const Vibration fastest = FastestVibration(kinds);
    const double step = in.timeStep;
    if (StepFollows(step, fastest))
        return {};
    const double steps = fastest.period / step;
    const bool warning = steps < kStepsPerPeriodWarned * (1.0 - 1e-9);
    std::string text = warning
        ? platform::FormatC("The time step, %g fs, is longer than a fifth of the period of the fastest vibration the "
                            "run integrates: %s vibrates with a period of %.3g fs, %.2g steps of %g fs, which follow "
                            "it too coarsely (the run heats up, and its atoms may fly apart). A time step of %g fs "
                            "would do",
                            step, Named(in, fastest).c_str(), fastest.period, steps, step,
                            StepForPeriod(fastest.period))
        : platform::FormatC("The time step, %g fs, is longer than a tenth of the period of the fastest vibration the "
                            "run integrates: %s vibrates with a period of %.3g fs, %.2g steps of %g fs. The run "
                            "keeps its energy, a little less closely than with ten steps a period; a time step of %g "
                            "fs would do that",
                            step, Named(in, fastest).c_str(), fastest.period, steps, step,
                            StepForPeriod(fastest.period));
    // The constraints with which the run's own step would do: the bond
    // lengths of each kind whose bonds vibrate too fast, where its angles
    // follow the step; else each kind whose terms vibrate too fast held
    // rigid. Only where the engine can hold them.
    std::vector<std::string> bondsHeld, rigid;
    bool bondsEnough = true, rigidEnough = true;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const bool bond = !StepFollows(step, kinds[k].bond), angle = !StepFollows(step, kinds[k].angle);
        if (bond) {
            bondsEnough = bondsEnough && !angle && BondsCanBeHeld(in.kinds[k]);
            bondsHeld.push_back(Quoted(in, static_cast<int>(k)));
        } else if (angle) {
            bondsEnough = false;
        }
        if (bond || angle) {
            rigidEnough = rigidEnough && CanBeHeldRigid(in.kinds[k]);
            rigid.push_back(Quoted(in, static_cast<int>(k)));
        }
    }
    const char* kindWord = rigid.size() == 1 ? "kind" : "kinds";
    if (bondsEnough && !bondsHeld.empty())
        text += platform::FormatC(
            "; so would holding the bond lengths of molecule %s %s as constraints (constraint kind 1 on the "
            "Intramolecular page of MD, Potentials), with which %g fs follows the fastest vibration left",
            bondsHeld.size() == 1 ? "kind" : "kinds", Listed(bondsHeld).c_str(), step);
    else if (rigidEnough && !rigid.empty())
        text += platform::FormatC("; so would holding molecule %s %s rigid (constraint kind 2 on the Intramolecular "
                                  "page of MD, Potentials)",
                                  kindWord, Listed(rigid).c_str());
    return {text + ".", warning};
}

ProposedStep ProposeTimeStep(const velt::db::EngineInput& in, const SystemModel& model)
{
    const Vibration fastest = FastestVibration(VibrationsOfKinds(in, model));
    const double allowed =
        fastest.period > 0.0 ? std::min(kLongestProposedStep, StepForPeriod(fastest.period)) : kLongestProposedStep;
    ProposedStep p;
    p.step = std::min(in.timeStep, allowed);
    if (!(fastest.period > 0.0)) {
        p.why = p.step < in.timeStep ? "the longest step proposed; no flexible bond or angle limits it"
                                     : "the input's own step; no flexible bond or angle limits it";
        return p;
    }
    const std::string vibration =
        platform::FormatC("%s, whose period is %.3g fs", Named(in, fastest).c_str(), fastest.period);
    if (p.step < in.timeStep && allowed < kLongestProposedStep)
        p.why = "a tenth of the period of the fastest vibration the run integrates, rounded down: " + vibration;
    else if (p.step < in.timeStep)
        p.why = "the longest step proposed; the fastest vibration the run integrates is " + vibration;
    else
        p.why = platform::FormatC("the input's own step; a tenth of the period of the fastest vibration, %s, "
                                  "allows %g fs",
                                  vibration.c_str(), allowed);
    return p;
}

// ---------------------------------------------------------------- temperature

std::string UnbreakableBondsText(const velt::db::EngineInput& in, const SystemModel& model)
{
    double top = 0.0;
    for (double t : in.schedule1.values)
        top = std::max(top, t);
    if (!(top > kHarmonicBondTopTemperature))
        return {};
    const std::vector<KindVibrations> kinds = VibrationsOfKinds(in, model);
    std::vector<std::string> held;
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (kinds[k].bond.period > 0.0)
            held.push_back(Quoted(in, static_cast<int>(k)));
    if (held.empty())
        return {};
    const bool one = held.size() == 1;
    return platform::FormatC(
        "The run reaches %g K, beyond the %g K that models of harmonic bonds are made for: the bonds of molecule %s "
        "%s hold however far they stretch, where real bonds break (organic molecules and polymers decompose from "
        "600-700 K), so the run describes no real matter. Run the model at %g K or below, or choose a model whose "
        "bonds can break.",
        top, kHarmonicBondTopTemperature, one ? "kind" : "kinds", Listed(held).c_str(), kHarmonicBondTopTemperature);
}

// ---------------------------------------------------------------- pressure

bool IsMolecularMatter(const velt::db::EngineInput& in, const SystemModel& model, const ContactTable& contacts)
{
    for (std::size_t k = 0; k < in.kinds.size(); ++k) {
        const bool there = in.kinds[k].molecules > 0 ||
            std::any_of(model.supplies.begin(), model.supplies.end(),
                        [k](const SupplyTemplate& t) { return t.kind == static_cast<int>(k) && t.count > 0; });
        if (there && in.kinds[k].bonds > 0)
            return true;
    }
    for (const auto& a : model.atoms)
        if (a.loose && a.charge != 0.0)
            return false;
    for (const auto& t : model.pairTerms) {
        const PairReach& reach = contacts.Reach(t.typeI, t.typeJ);
        if (reach.well > 0.0 && reach.well > reach.contact &&
            -contacts.Energy(t.typeI, t.typeJ, reach.well) > kVanDerWaalsWellDepth)
            return false;
    }
    return true;
}

namespace {

double VolumeOf(const std::array<double, 9>& h)
{
    return std::fabs(h[0] * (h[4] * h[8] - h[5] * h[7]) - h[1] * (h[3] * h[8] - h[5] * h[6]) +
                     h[2] * (h[3] * h[7] - h[4] * h[6]));
}

} // namespace

double DensityOf(const SystemModel& model, const std::array<double, 9>& h)
{
    double mass = 0.0;
    for (const auto& a : model.atoms)
        mass += model.typeMass[static_cast<std::size_t>(a.type - 1)];
    const double volume = VolumeOf(h);
    // g/mol per Å³ in g/cm³: 1e24 / 6.02214076e23.
    return volume > 0.0 ? mass / volume * 1.66053906717 : 0.0;
}

namespace {

// Coulomb's constant in kcal/mol Å/e².
constexpr double kCoulombKcal = 332.06371;

// The bonded distance (1, 2 or 3 bonds) of every atom's close partners,
// sorted by partner: pairs one or two bonds apart take no pair potential,
// three bonds apart at the 1-4 weight.
std::vector<std::vector<std::pair<int, int>>> BondedNeighbours(const SystemModel& model)
{
    const std::size_t n = model.atoms.size();
    std::vector<std::vector<int>> direct(n);
    for (const auto& b : model.bonds) {
        const int i = b.atom[0] - 1, j = b.atom[1] - 1;
        if (i < 0 || j < 0 || i >= static_cast<int>(n) || j >= static_cast<int>(n) || i == j)
            continue;
        direct[static_cast<std::size_t>(i)].push_back(j);
        direct[static_cast<std::size_t>(j)].push_back(i);
    }
    std::vector<std::vector<std::pair<int, int>>> near(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto& list = near[i];
        std::vector<int> frontier {static_cast<int>(i)};
        for (int depth = 1; depth <= 3 && !frontier.empty(); ++depth) {
            std::vector<int> next;
            for (int a : frontier)
                for (int b : direct[static_cast<std::size_t>(a)]) {
                    if (b == static_cast<int>(i) ||
                        std::any_of(list.begin(), list.end(), [b](const auto& p) { return p.first == b; }))
                        continue;
                    list.push_back({b, depth});
                    next.push_back(b);
                }
            frontier = std::move(next);
        }
        std::sort(list.begin(), list.end());
    }
    return near;
}

} // namespace

double DensityNearRest(const SystemModel& model, const ContactTable& contacts, const std::vector<double>& x,
                       const std::array<double, 9>& h)
{
    const std::size_t n = model.atoms.size();
    const double density = DensityOf(model, h);
    if (n < 2 || x.size() != 3 * n || !(density > 0.0))
        return 0.0;
    // The pairs the run's pair potentials act on, as weighted counts by
    // type pair and distance (bins of kBin Å out to the cut-off), with the
    // mean distance of each bin; and the charges' virial, Σ k qi qj / r.
    constexpr double kBin = 0.005;
    const double cutoff = model.cutoff;
    const std::size_t binCount = static_cast<std::size_t>(cutoff / kBin) + 1;
    struct Bin {
        double weight = 0.0, distances = 0.0; // Σ w, Σ w r
    };
    std::unordered_map<std::uint64_t, std::vector<Bin>> counts;
    double coulomb = 0.0; // kcal/mol
    const auto near = BondedNeighbours(model);
    std::vector<std::array<double, 3>> r(n);
    for (std::size_t i = 0; i < n; ++i)
        r[i] = {x[3 * i], x[3 * i + 1], x[3 * i + 2]};
    ForEachPairWithin(h, r, cutoff, [&](std::size_t i, std::size_t j, double r2) {
        double weight = 1.0, coulombWeight = 1.0;
        const auto& list = near[i];
        const auto found = std::lower_bound(list.begin(), list.end(), std::pair<int, int> {static_cast<int>(j), 0});
        if (found != list.end() && found->first == static_cast<int>(j)) {
            if (found->second < 3)
                return;
            weight = model.special14Lj;
            coulombWeight = model.special14Coul;
        }
        const double d = std::sqrt(r2);
        coulomb += coulombWeight * kCoulombKcal * model.atoms[i].charge * model.atoms[j].charge / d;
        const int ti = model.atoms[i].type, tj = model.atoms[j].type;
        if (!contacts.Acts(ti, tj))
            return;
        const std::uint64_t key =
            (static_cast<std::uint64_t>(std::min(ti, tj)) << 32) | static_cast<std::uint32_t>(std::max(ti, tj));
        auto& bins = counts[key];
        if (bins.empty())
            bins.resize(binCount);
        Bin& bin = bins[std::min(binCount - 1, static_cast<std::size_t>(d / kBin))];
        bin.weight += weight;
        bin.distances += weight * d;
    });
    // The virial of the pairs, Σ -r dE/dr, and of the charges with every
    // distance scaled by s, the pairs cut at the cut-off as the run cuts them.
    auto virial = [&](double s) {
        double w = coulomb / s;
        for (const auto& [key, bins] : counts) {
            const int ti = static_cast<int>(key >> 32), tj = static_cast<int>(key & 0xffffffffu);
            for (const Bin& bin : bins) {
                if (bin.weight == 0.0)
                    continue;
                // Scaled beyond the cut-off, a pair acts no more.
                const double d = s * bin.distances / bin.weight, dd = 1e-5 * d;
                if (d >= cutoff)
                    continue;
                const double slope = (contacts.Energy(ti, tj, d + dd) - contacts.Energy(ti, tj, d - dd)) / (2.0 * dd);
                if (std::isfinite(slope))
                    w -= bin.weight * d * slope;
            }
        }
        return w;
    };
    // Out for a virial that presses, in for one that pulls, in steps of a
    // fifth of a per cent: out to an eighth of the density, as a cell packed
    // to hundreds of GPa needs, since pairs scaled beyond the cut-off rightly
    // act no more; in to twice the density only, as pairs from beyond the
    // cut-off, which were not counted, would come to act.
    const double start = virial(1.0);
    if (start == 0.0 || !std::isfinite(start))
        return start == 0.0 ? density : 0.0;
    constexpr double kStep = 0.002;
    const double outmost = 2.0, inmost = 1.0 / std::cbrt(2.0);
    double before = start, s = 1.0;
    for (int k = 1;; ++k) {
        const double next = start > 0.0 ? 1.0 + k * kStep : 1.0 / (1.0 + k * kStep);
        if (next > outmost || next < inmost)
            return 0.0;
        const double w = virial(next);
        if (!std::isfinite(w))
            return 0.0;
        if ((w > 0.0) != (start > 0.0)) {
            const double at = s + (next - s) * before / (before - w);
            return density / (at * at * at);
        }
        before = w;
        s = next;
    }
}

std::string StartPressureText(double pressure, bool molecular, bool overlapping, double density,
                              double densityNearRest, Ensemble ensemble)
{
    const double limit = StartPressureLimit(molecular);
    if (!(std::fabs(pressure) > limit))
        return {};
    std::string text =
        platform::FormatC("The pressure at the start, %.3g GPa, is beyond what %s takes (%g GPa either way): ", pressure,
                          molecular ? "molecular matter" : "an ionic crystal or a metal", limit);
    // Overlapping atoms push each other apart whatever the density.
    if (overlapping)
        return text + "atoms overlap (above); mend that first.";
    const bool denser = pressure > 0.0;
    text += denser ? "the system starts far denser than its matter at rest"
                   : "the system starts far less dense than its matter at rest";
    if (density > 0.0)
        text += platform::FormatC(" (now %.3g g/cm3)", density);
    if (densityNearRest > 0.0)
        text += platform::FormatC(", and would start near rest at about %.2g g/cm3", densityNearRest);
    // What the chosen ensemble does with that pressure.
    const bool barostat = ensemble == Ensemble::NPT || ensemble == Ensemble::NPH;
    if (barostat)
        return text + platform::FormatC(". This constant-pressure run %s the cell toward its density in its first "
                                        "picoseconds, which are no equilibrium: leave them out of averages, or build "
                                        "the system at a %s density.",
                                        denser ? "expands" : "shrinks", denser ? "lower" : "higher");
    return text + platform::FormatC(". A constant-volume run holds this pressure throughout: it describes the matter "
                                    "%s this far, not at rest. Build the system at a %s density, or relax it by Monte "
                                    "Carlo and let a constant-pressure run bring it to its density.",
                                    denser ? "squeezed" : "stretched", denser ? "lower" : "higher");
}

} // namespace velt::engine
