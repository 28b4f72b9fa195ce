#include "StartCheck.h"

#include "Dynacore/FunctionForms.h"
#include "LammpsRun.h"
#include "KSpaceMesh.h"
#include "PhysicsCheck.h"
#include "RunPlan.h"
#include "platform/NumericLocale.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string_view>
#include <unordered_map>

namespace velt::engine {

namespace {

struct ElementRadius {
    std::string_view symbol;
    double radius; // Å
};

// Bondi's van der Waals radii, and Mantina's for the main-group elements
// Bondi left out.
constexpr ElementRadius kRadii[] = {
    {"H", 1.20},  {"D", 1.20},  {"He", 1.40}, {"Li", 1.82}, {"Be", 1.53}, {"B", 1.92},  {"C", 1.70},  {"N", 1.55},
    {"O", 1.52},  {"F", 1.47},  {"Ne", 1.54}, {"Na", 2.27}, {"Mg", 1.73}, {"Al", 1.84}, {"Si", 2.10}, {"P", 1.80},
    {"S", 1.80},  {"Cl", 1.75}, {"Ar", 1.88}, {"K", 2.75},  {"Ca", 2.31}, {"Ni", 1.63}, {"Cu", 1.40}, {"Zn", 1.39},
    {"Ga", 1.87}, {"Ge", 2.11}, {"As", 1.85}, {"Se", 1.90}, {"Br", 1.85}, {"Kr", 2.02}, {"Rb", 3.03}, {"Sr", 2.49},
    {"Pd", 1.63}, {"Ag", 1.72}, {"Cd", 1.58}, {"In", 1.93}, {"Sn", 2.17}, {"Sb", 2.06}, {"Te", 2.06}, {"I", 1.98},
    {"Xe", 2.16}, {"Cs", 3.43}, {"Ba", 2.68}, {"Pt", 1.75}, {"Au", 1.66}, {"Hg", 1.55}, {"Tl", 1.96}, {"Pb", 2.02},
    {"Bi", 2.07}, {"U", 1.86},
};
constexpr double kUnknownRadius = 1.70;
// Up to this many atom types the overlap search sizes its bins by the
// longest contact among them.
constexpr std::size_t kTypesToScan = 64;

const ElementRadius* FindElement(std::string_view symbol)
{
    for (const auto& e : kRadii)
        if (e.symbol == symbol)
            return &e;
    return nullptr;
}

// Cartesian of a fractional vector: h is row-major with columns a, b, c.
std::array<double, 3> ToCartesian(const std::array<double, 9>& h, const std::array<double, 3>& s)
{
    return {h[0] * s[0] + h[1] * s[1] + h[2] * s[2], h[3] * s[0] + h[4] * s[1] + h[5] * s[2],
            h[6] * s[0] + h[7] * s[1] + h[8] * s[2]};
}

std::array<double, 9> InverseCell(const std::array<double, 9>& h)
{
    const double det = h[0] * (h[4] * h[8] - h[5] * h[7]) - h[1] * (h[3] * h[8] - h[5] * h[6]) +
        h[2] * (h[3] * h[7] - h[4] * h[6]);
    const double f = 1.0 / det;
    return {(h[4] * h[8] - h[5] * h[7]) * f, (h[2] * h[7] - h[1] * h[8]) * f, (h[1] * h[5] - h[2] * h[4]) * f,
            (h[5] * h[6] - h[3] * h[8]) * f, (h[0] * h[8] - h[2] * h[6]) * f, (h[2] * h[3] - h[0] * h[5]) * f,
            (h[3] * h[7] - h[4] * h[6]) * f, (h[1] * h[6] - h[0] * h[7]) * f, (h[0] * h[4] - h[1] * h[3]) * f};
}

// The cell's width across each pair of faces (Å).
std::array<double, 3> FaceWidths(const std::array<double, 9>& h)
{
    const std::array<double, 3> v[3] = {{h[0], h[3], h[6]}, {h[1], h[4], h[7]}, {h[2], h[5], h[8]}};
    auto cross = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return std::array<double, 3> {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    auto norm = [](const std::array<double, 3>& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); };
    const auto bc = cross(v[1], v[2]);
    const double volume = std::fabs(v[0][0] * bc[0] + v[0][1] * bc[1] + v[0][2] * bc[2]);
    return {volume / norm(bc), volume / norm(cross(v[2], v[0])), volume / norm(cross(v[0], v[1]))};
}

// The distance from a to the nearest image of b (inv: the inverse of h). A
// leaning cell may hide the nearest image one cell beyond the rounded one.
double NearestImageDistance(const std::array<double, 9>& h, const std::array<double, 9>& inv,
                            const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    const std::array<double, 3> d {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    std::array<double, 3> s {};
    for (std::size_t k = 0; k < 3; ++k) {
        s[k] = inv[3 * k] * d[0] + inv[3 * k + 1] * d[1] + inv[3 * k + 2] * d[2];
        s[k] -= std::nearbyint(s[k]);
    }
    double best = 1e300;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z) {
                const auto r = ToCartesian(h, {s[0] + x, s[1] + y, s[2] + z});
                best = std::min(best, r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
            }
    return std::sqrt(best);
}

} // namespace

std::vector<std::string> TypeNames(const velt::db::EngineInput& in, const SystemModel& model)
{
    std::vector<std::string> names(static_cast<std::size_t>(model.TypeCount()));
    for (const auto& kind : in.kinds)
        for (int a = 0; a < kind.atoms && a < static_cast<int>(kind.atomName.size()); ++a) {
            const int type = kind.atomKind[static_cast<std::size_t>(a)];
            if (type < 1 || type > model.TypeCount())
                continue;
            std::string name = kind.atomName[static_cast<std::size_t>(a)];
            name.erase(std::find_if(name.rbegin(), name.rend(), [](char c) { return c != ' ' && c != '\0'; }).base(),
                       name.end());
            names[static_cast<std::size_t>(type - 1)] = name;
        }
    return names;
}

std::string Counted(long long count, const char* singular, const char* plural)
{
    return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

double VanDerWaalsRadius(const std::string& atomName)
{
    std::size_t at = 0;
    while (at < atomName.size() && atomName[at] == ' ')
        ++at;
    if (at >= atomName.size() || !std::isalpha(static_cast<unsigned char>(atomName[at])))
        return kUnknownRadius;
    std::string symbol(1, static_cast<char>(std::toupper(static_cast<unsigned char>(atomName[at]))));
    if (at + 1 < atomName.size() && std::islower(static_cast<unsigned char>(atomName[at + 1])))
        if (const ElementRadius* e = FindElement(symbol + atomName[at + 1]))
            return e->radius;
    const ElementRadius* e = FindElement(symbol);
    return e ? e->radius : kUnknownRadius;
}

// ---------------------------------------------------------------- contacts

ContactTable::ContactTable(const SystemModel& model, std::vector<std::string> typeNames) : m_names(std::move(typeNames))
{
    m_names.resize(static_cast<std::size_t>(model.TypeCount()));
    for (const auto& t : model.pairTerms) {
        const FunctionForm* form = FindFunctionForm(t.form);
        if (form && form->pairEnergy && static_cast<int>(t.params.size()) == form->paramCount)
            m_terms[Key(t.typeI, t.typeJ)].push_back({form, t.params});
    }
}

std::uint64_t ContactTable::Key(int i, int j)
{
    if (i > j)
        std::swap(i, j);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 32) | static_cast<std::uint32_t>(j);
}

const std::string& ContactTable::Name(int type) const
{
    static const std::string none;
    return type >= 1 && type <= static_cast<int>(m_names.size()) ? m_names[static_cast<std::size_t>(type - 1)] : none;
}

double ContactTable::Energy(int typeI, int typeJ, double r) const
{
    const auto terms = m_terms.find(Key(typeI, typeJ));
    return terms != m_terms.end() ? PairEnergy(terms->second, r) : 0.0;
}

const PairReach& ContactTable::Reach(int typeI, int typeJ) const
{
    const std::uint64_t key = Key(typeI, typeJ);
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        it = m_cache.emplace(key, Compute(typeI, typeJ)).first;
    return it->second;
}

PairReach ContactTable::Compute(int typeI, int typeJ) const
{
    PairReach reach;
    if (const auto terms = m_terms.find(Key(typeI, typeJ)); terms != m_terms.end())
        reach = ShapeOfPair(terms->second);
    // Pairs whose potentials hold no repulsion (a hydrogen of a water model
    // without its own Lennard-Jones term) touch at their van der Waals radii.
    if (reach.contact <= 0.0)
        reach.contact = VanDerWaalsRadius(Name(typeI)) + VanDerWaalsRadius(Name(typeJ));
    return reach;
}

// ---------------------------------------------------------------- overlaps

void ForEachPairWithin(const std::array<double, 9>& h, const std::vector<std::array<double, 3>>& r, double reach,
                       const std::function<void(std::size_t, std::size_t, double)>& visit)
{
    const std::size_t n = r.size();
    if (n < 2 || !(reach > 0.0))
        return;
    const auto inv = InverseCell(h);
    const auto width = FaceWidths(h);
    std::array<int, 3> bins {};
    for (int d = 0; d < 3; ++d)
        bins[d] = std::clamp(static_cast<int>(width[d] / reach), 1, 1 << 10);
    // Atoms of a system this small sit in few bins; cap the bins at a few per atom.
    while (static_cast<double>(bins[0]) * bins[1] * bins[2] > 4.0 * static_cast<double>(n) + 27.0) {
        const int d = static_cast<int>(std::max_element(bins.begin(), bins.end()) - bins.begin());
        bins[d] = std::max(1, bins[d] / 2);
    }

    // Wrapped fractional positions and their bins.
    std::vector<std::array<double, 3>> s(n);
    std::vector<int> binOf(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::array<int, 3> b {};
        for (int d = 0; d < 3; ++d) {
            double f = inv[3 * d] * r[i][0] + inv[3 * d + 1] * r[i][1] + inv[3 * d + 2] * r[i][2];
            f -= std::floor(f);
            if (f >= 1.0)
                f = 0.0;
            s[i][static_cast<std::size_t>(d)] = f;
            b[static_cast<std::size_t>(d)] = std::min(bins[d] - 1, static_cast<int>(f * bins[d]));
        }
        binOf[i] = (b[0] * bins[1] + b[1]) * bins[2] + b[2];
    }
    const std::size_t binCount = static_cast<std::size_t>(bins[0]) * bins[1] * bins[2];
    std::vector<int> first(binCount + 1, 0), order(n);
    for (std::size_t i = 0; i < n; ++i)
        ++first[static_cast<std::size_t>(binOf[i]) + 1];
    for (std::size_t b = 0; b < binCount; ++b)
        first[b + 1] += first[b];
    {
        std::vector<int> fill(first.begin(), first.end() - 1);
        for (std::size_t i = 0; i < n; ++i)
            order[static_cast<std::size_t>(fill[static_cast<std::size_t>(binOf[i])]++)] = static_cast<int>(i);
    }

    for (std::size_t i = 0; i < n; ++i) {
        const int bi = binOf[i];
        const std::array<int, 3> b {bi / (bins[1] * bins[2]), (bi / bins[2]) % bins[1], bi % bins[2]};
        // Each neighbouring bin, with the cell shift that brings its atoms next to this one.
        for (int ox = -1; ox <= 1; ++ox)
            for (int oy = -1; oy <= 1; ++oy)
                for (int oz = -1; oz <= 1; ++oz) {
                    const std::array<int, 3> o {ox, oy, oz};
                    std::array<int, 3> nb {};
                    std::array<double, 3> shift {};
                    for (std::size_t d = 0; d < 3; ++d) {
                        const int raw = b[d] + o[d];
                        const int wrapped = ((raw % bins[d]) + bins[d]) % bins[d];
                        nb[d] = wrapped;
                        shift[d] = static_cast<double>((raw - wrapped) / bins[d]);
                    }
                    const std::size_t bin = static_cast<std::size_t>((nb[0] * bins[1] + nb[1]) * bins[2] + nb[2]);
                    for (int k = first[bin]; k < first[bin + 1]; ++k) {
                        const std::size_t j = static_cast<std::size_t>(order[static_cast<std::size_t>(k)]);
                        if (j <= i)
                            continue;
                        const std::array<double, 3> ds {s[j][0] + shift[0] - s[i][0], s[j][1] + shift[1] - s[i][1],
                                                        s[j][2] + shift[2] - s[i][2]};
                        const auto dr = ToCartesian(h, ds);
                        const double r2 = dr[0] * dr[0] + dr[1] * dr[1] + dr[2] * dr[2];
                        if (r2 < reach * reach)
                            visit(i, j, r2);
                    }
                }
    }
}

Overlaps FindOverlaps(const SystemModel& model, const ContactTable& contacts, double fraction)
{
    Overlaps found;
    const std::size_t n = model.atoms.size();
    if (n < 2)
        return found;
    // The bins need only be as wide as the longest limit of the types
    // present; with very many types, the longest any pair may have.
    std::vector<int> types;
    for (const auto& a : model.atoms)
        if (std::find(types.begin(), types.end(), a.type) == types.end() && types.size() <= kTypesToScan)
            types.push_back(a.type);
    double longest = kLongestContact;
    if (types.size() <= kTypesToScan) {
        longest = 0.0;
        for (std::size_t p = 0; p < types.size(); ++p)
            for (std::size_t q = p; q < types.size(); ++q)
                longest = std::max(longest, contacts.Reach(types[p], types[q]).contact);
    }
    std::vector<std::array<double, 3>> r(n);
    for (std::size_t i = 0; i < n; ++i)
        r[i] = model.atoms[i].r;
    ForEachPairWithin(model.h, r, fraction * longest, [&](std::size_t i, std::size_t j, double r2) {
        const ModelAtom& a = model.atoms[i];
        if (model.atoms[j].molecule == a.molecule && !a.loose)
            return;
        const double limit = fraction * contacts.Reach(a.type, model.atoms[j].type).contact;
        if (r2 >= limit * limit)
            return;
        const double d = std::sqrt(r2);
        if (found.pairs++ == 0 || d < found.distance) {
            found.atomI = static_cast<int>(i) + 1;
            found.atomJ = static_cast<int>(j) + 1;
            found.distance = d;
            found.contact = limit / fraction;
        }
    });
    return found;
}

std::string OverlapPairText(const velt::db::EngineInput& in, const SystemModel& model, const ContactTable& contacts,
                            const Overlaps& overlaps)
{
    // The kind, molecule within the kind and atom within the molecule of a 1-based atom id.
    struct Place {
        std::size_t kind = 0;
        long long molecule = 0, withinKind = 0;
    };
    auto place = [&](int id) {
        long long index = id - 1;
        for (std::size_t k = 0; k < in.kinds.size(); ++k) {
            const long long atoms = std::max(0, in.kinds[k].atoms), size = atoms * std::max(0, in.kinds[k].molecules);
            if (index < size)
                return Place {k, index / atoms + 1, index + 1};
            index -= size;
        }
        return Place {};
    };
    auto kindName = [&](std::size_t k) { return k < in.kinds.size() ? KindName(in.kinds[k]) : std::string("?"); };
    const ModelAtom& a = model.atoms[static_cast<std::size_t>(overlaps.atomI - 1)];
    const ModelAtom& b = model.atoms[static_cast<std::size_t>(overlaps.atomJ - 1)];
    const Place pa = place(overlaps.atomI), pb = place(overlaps.atomJ);
    if (a.molecule == b.molecule && !a.loose)
        return platform::FormatC("atoms %d (%s) and %d (%s) of the same molecule, molecule %lld of kind '%s'",
                                 overlaps.atomI, contacts.Name(a.type).c_str(), overlaps.atomJ,
                                 contacts.Name(b.type).c_str(), pa.molecule, kindName(pa.kind).c_str());
    auto one = [&](int id, const ModelAtom& atom, const Place& p) {
        if (atom.loose)
            return platform::FormatC("atom %d (%s, loose atom %lld of kind '%s')", id, contacts.Name(atom.type).c_str(),
                                     p.withinKind, kindName(p.kind).c_str());
        return platform::FormatC("atom %d (%s of molecule %lld of kind '%s')", id, contacts.Name(atom.type).c_str(),
                                 p.molecule, kindName(p.kind).c_str());
    };
    return one(overlaps.atomI, a, pa) + " and " + one(overlaps.atomJ, b, pb);
}

std::string OverlapRemedy(const SystemModel& model, const Overlaps& overlaps)
{
    // One pair, or a pair in fifty atoms or fewer: atoms placed or moved
    // onto others, not a cell packed too dense.
    if (overlaps.pairs == 1 || overlaps.pairs * 50 <= model.atoms.size())
        return overlaps.pairs == 1 ? "Move one of the two atoms away from the other, or relax the system by Monte Carlo."
                                   : "Move the atoms named apart, or relax the system by Monte Carlo.";
    return "Relax the system by Monte Carlo, or build it at a lower density.";
}

// ---------------------------------------------------------------- reach

BondedSpan LongestBondedSpan(const SystemModel& model)
{
    BondedSpan span;
    // Molecules may arrive wrapped into the cell: their terms span the nearest images.
    const auto inv = InverseCell(model.h);
    auto walk = [&](const std::vector<ModelTopology>& list, int atomsPerTerm) {
        for (const auto& t : list)
            for (int p = 0; p < atomsPerTerm; ++p)
                for (int q = p + 1; q < atomsPerTerm; ++q) {
                    const auto& a = model.atoms[static_cast<std::size_t>(t.atom[static_cast<std::size_t>(p)] - 1)];
                    const auto& b = model.atoms[static_cast<std::size_t>(t.atom[static_cast<std::size_t>(q)] - 1)];
                    if (const double d = NearestImageDistance(model.h, inv, a.r, b.r); d > span.length) {
                        span.length = d;
                        span.molecule = a.molecule;
                    }
                }
    };
    walk(model.bonds, 2);
    walk(model.angles, 3);
    walk(model.dihedrals, 4);
    walk(model.impropers, 4);
    return span;
}

std::vector<UnheldKindPair> KindPairsWithoutPotential(const velt::db::EngineInput& in, const SystemModel& model,
                                                      const ContactTable& contacts)
{
    const std::size_t kinds = in.kinds.size();
    std::vector<long long> count(kinds, 0);
    // A kind without bonds is one record of loose atoms, each of which meets the others.
    for (std::size_t k = 0; k < kinds; ++k)
        count[k] = static_cast<long long>(std::max(0, in.kinds[k].molecules)) *
            (in.kinds[k].bonds > 0 ? 1 : std::max(1, in.kinds[k].atoms));
    for (const auto& t : model.supplies)
        if (t.kind >= 0 && static_cast<std::size_t>(t.kind) < kinds)
            count[static_cast<std::size_t>(t.kind)] += std::max(0, t.count);
    // The kinds that hold each atom type; then each repelling term marks the
    // pairs of kinds it joins, so that the work follows the terms given.
    std::unordered_map<int, std::vector<std::size_t>> kindsOfType;
    for (std::size_t k = 0; k < kinds; ++k)
        for (int type : in.kinds[k].atomKind) {
            auto& list = kindsOfType[type];
            if (list.empty() || list.back() != k)
                list.push_back(k);
        }
    std::vector<std::uint64_t> held;
    for (const auto& t : model.pairTerms) {
        if (!(contacts.Reach(t.typeI, t.typeJ).well > 0.0))
            continue;
        const auto a = kindsOfType.find(t.typeI), b = kindsOfType.find(t.typeJ);
        if (a == kindsOfType.end() || b == kindsOfType.end())
            continue;
        for (std::size_t i : a->second)
            for (std::size_t j : b->second)
                held.push_back(static_cast<std::uint64_t>(std::min(i, j)) * kinds + std::max(i, j));
    }
    std::sort(held.begin(), held.end());
    // Kinds whose every atom carries a charge of one sign repel each other
    // by Coulomb (two Mg2+ ions): like charges never pass through each other.
    std::vector<int> sign(kinds, 0);
    for (std::size_t k = 0; k < kinds && in.chargeSwitch != 0; ++k)
        for (std::size_t a = 0; a < in.kinds[k].charge.size(); ++a) {
            const double q = RunCharge(in.kinds[k].charge[a]);
            const int s = q > 0.0 ? 1 : q < 0.0 ? -1 : 0;
            if (s == 0 || (a > 0 && s != sign[k])) {
                sign[k] = 0;
                break;
            }
            sign[k] = s;
        }
    std::vector<UnheldKindPair> found;
    for (std::size_t i = 0; i < kinds; ++i)
        for (std::size_t j = i; j < kinds; ++j)
            if (count[i] >= 1 && count[j] >= (i == j ? 2 : 1) && !(sign[i] != 0 && sign[i] == sign[j]) &&
                !std::binary_search(held.begin(), held.end(), static_cast<std::uint64_t>(i) * kinds + j))
                found.push_back({i, j});
    return found;
}

std::vector<std::string> KindPairsWithoutPotentialTexts(const velt::db::EngineInput& in, const SystemModel& model,
                                                        const ContactTable& contacts)
{
    // A supply run often places and supplies kinds of one name (a slab of
    // 'Ar' receiving 'Ar'): such a name says which of them it means.
    auto supplied = [&](std::size_t k) {
        return std::any_of(model.supplies.begin(), model.supplies.end(),
                           [k](const SupplyTemplate& t) { return t.kind == static_cast<int>(k) && t.count > 0; });
    };
    auto name = [&](std::size_t k) {
        std::string text = "'" + KindName(in.kinds[k]) + "'";
        bool shared = false, sameRole = false;
        for (std::size_t o = 0; o < in.kinds.size(); ++o)
            if (o != k && (in.kinds[o].molecules > 0 || supplied(o)) &&
                KindName(in.kinds[o]) == KindName(in.kinds[k])) {
                shared = true;
                sameRole = sameRole || supplied(o) == supplied(k);
            }
        if (!shared)
            return text;
        if (sameRole)
            return text + " (kind " + std::to_string(k + 1) + ")";
        return text + (supplied(k) ? " (supplied)" : " (placed)");
    };
    const auto pairs = KindPairsWithoutPotential(in, model, contacts);
    std::vector<std::string> texts;
    for (const auto& pair : pairs) {
        if (texts.size() == kMostNamedKindPairs) {
            const std::size_t more = pairs.size() - kMostNamedKindPairs;
            texts.push_back(Counted(static_cast<long long>(more), "more pair", "more pairs") + " of molecule kinds " +
                            (more == 1 ? "meets" : "meet") + " with no pair potential to keep them apart.");
            break;
        }
        const std::string which = pair.kindI == pair.kindJ
            ? "two molecules of kind " + name(pair.kindI)
            : "molecule kinds " + name(pair.kindI) + " and " + name(pair.kindJ);
        texts.push_back("No pair potential keeps the atoms of " + which +
                        " apart: they meet in this run and pass through each other. Give the pair of kinds its "
                        "intermolecular potentials.");
    }
    return texts;
}

PotentialRange LongestPotentialRange(const SystemModel& model, const ContactTable& contacts)
{
    PotentialRange range;
    for (const auto& t : model.pairTerms) {
        const PairReach& r = contacts.Reach(t.typeI, t.typeJ);
        if (r.well > range.well)
            range = {r.well, t.typeI, t.typeJ};
    }
    return range;
}

std::string PairReachText(const SystemModel& model, const ContactTable& contacts, double cutoff)
{
    const PotentialRange range = LongestPotentialRange(model, contacts);
    if (!(range.well > cutoff))
        return {};
    return platform::FormatC("The cut-off the run can use, %.4g A, is shorter than the reach of the pair potentials "
                             "of %s and %s, whose well lies at %.3g A.",
                             cutoff, contacts.Name(range.typeI).c_str(), contacts.Name(range.typeJ).c_str(),
                             range.well);
}

std::string CellReachText(const SystemModel& model, const ContactTable& contacts, const std::array<double, 9>& h)
{
    double reach = 0.0;
    int typeI = 0, typeJ = 0;
    for (const auto& t : model.pairTerms)
        if (const double r = contacts.Reach(t.typeI, t.typeJ).reach; r > reach)
            reach = r, typeI = t.typeI, typeJ = t.typeJ;
    const double limit = CutoffLimit(model, h);
    if (!(reach > limit))
        return {};
    return platform::FormatC("The cell holds a cut-off of %.4g A at most (%s), while the pair potentials of %s and %s "
                             "reach %.3g A: their attraction beyond is lost. Repeated %s times (Structure > Repeat "
                             "Unit Cell), the cell holds that reach.",
                             limit, CutoffLimitName(model), contacts.Name(typeI).c_str(),
                             contacts.Name(typeJ).c_str(), reach, RepeatsText(RepeatsToHold(model, h, reach)).c_str());
}

CutoffFinding FindShortCutoff(const SystemModel& model, const ContactTable& contacts, double cutoff,
                              const std::array<double, 9>& h, double potentialEnergy)
{
    const PairTail tail = PairTailOf(model);
    const double volume = std::fabs(h[0] * (h[4] * h[8] - h[5] * h[7]) - h[1] * (h[3] * h[8] - h[5] * h[6]) +
                                    h[2] * (h[3] * h[7] - h[4] * h[6]));
    // The tail's share of the start's potential energy; -1 when unknown.
    const double share = tail.Any() && potentialEnergy != 0.0 && volume > 0.0
        ? std::fabs(tail.energy / volume / potentialEnergy)
        : -1.0;
    // Beyond a cut-off that holds every well, a filled cell's tail takes the
    // attraction in as an even fill: a small share is the common practice
    // (Lennard-Jones cut at 2.5 sigma), and no fault.
    const bool tailTakesItIn = !model.supplyRun && tail.withTailForms && tail.leftOut.empty() && share >= 0.0 &&
        share < kTailShareLimit;
    // The tail's words follow a sentence of their own: "; the run takes no tail ...".
    auto noTail = [&] {
        return tail.leftOut.empty() ? std::string()
                                    : "; the run takes no tail beyond the cut-off for pairs whose well it cuts";
    };
    if (std::string text = CellReachText(model, contacts, h); !text.empty() && !tailTakesItIn) {
        if (!tail.leftOut.empty()) {
            text.insert(text.find(": their attraction beyond is lost") + 1,
                        " the cut-off lies inside their well, where the run takes no tail, and");
        }
        return {CutoffShortfall::Cell, text};
    }
    const double limit = CutoffLimit(model, h);
    if (std::string text = PairReachText(model, contacts, cutoff); !text.empty()) {
        text.pop_back();
        return {CutoffShortfall::Well,
                text + noTail() +
                    platform::FormatC(", and atoms meet inside each other's repulsion before they feel it. Lengthen "
                                      "the cut-off (the cell holds up to %.4g A).",
                                      limit)};
    }
    double reach = 0.0;
    int typeI = 0, typeJ = 0;
    for (const auto& t : model.pairTerms)
        if (const double r = contacts.Reach(t.typeI, t.typeJ).reach; r > reach)
            reach = r, typeI = t.typeI, typeJ = t.typeJ;
    if (!(reach > cutoff * (1.0 + 1e-9)) || tailTakesItIn)
        return {};
    std::string text = platform::FormatC(
        "The cut-off the run can use, %.4g A, is shorter than the reach of the pair potentials of %s and %s, %.3g A, "
        "where their attraction has faded to a sixtieth of its depth: the model is not run as it was made",
        cutoff, contacts.Name(typeI).c_str(), contacts.Name(typeJ).c_str(), reach);
    if (share >= 0.0)
        text += platform::FormatC(", and the tail beyond it, taken as an even fill, holds %.2g %% of the potential "
                                  "energy at the start",
                                  100.0 * share);
    // Long-range Coulomb moves the work of a shorter cut-off onto its mesh.
    if (model.coulombLong && !model.supplyRun) {
        double squares = 0.0;
        for (const auto& a : model.atoms)
            squares += a.charge * a.charge;
        const double atoms = static_cast<double>(model.atoms.size());
        auto points = [&](double rc) {
            const double g = EwaldSplitting(rc, atoms, squares, volume, kEwaldAccuracy);
            return LammpsMeshPoints(g, atoms, squares, {h[0], h[4], h[8]}, kEwaldAccuracy);
        };
        const std::int64_t here = points(cutoff), there = points(std::min(reach, limit));
        if (here > there)
            text += platform::FormatC(". Long-range Coulomb makes it no cheaper: its mesh takes %lld points here "
                                      "against %lld at %.3g A, %.2g times as many",
                                      static_cast<long long>(here), static_cast<long long>(there),
                                      std::min(reach, limit), double(here) / double(there));
    }
    return {CutoffShortfall::Reach,
            text + platform::FormatC(". Lengthen the cut-off to %.3g A (the cell holds up to %.4g A).",
                                     std::min(reach, limit), limit)};
}

std::string BondedSpanText(const SystemModel& model, double cutoff)
{
    const BondedSpan span = LongestBondedSpan(model);
    if (!(span.length > cutoff))
        return {};
    return platform::FormatC("The cut-off the run can use, %.4g A, is shorter than molecule %d, whose bonded terms "
                             "and constraints span %.3g A.",
                             cutoff, span.molecule, span.length);
}

std::string NetChargeText(const SystemModel& model)
{
    double charge = 0.0;
    for (const auto& a : model.atoms)
        charge += a.charge;
    if (!(std::fabs(charge) > kNeutralTolerance))
        return {};
    const std::string text = platform::FormatC("The system is not neutral: its charges add up to %+.6g e. ", charge);
    constexpr char remedy[] = " Make the charges add up to zero (the charge page of MD, Potentials), or add "
                              "counter-ions.";
    if (model.coulombLong)
        return text + "Long-range Coulomb sums only a neutral periodic cell: it spreads an even background of the "
                      "opposite charge over the cell, whose share of the energy and pressure grows with the square of "
                      "the net charge and belongs to no real system." +
            remedy;
    return text + "With Coulomb cut at the cut-off, each charge feels the excess within its reach, and the energy "
                  "jumps as charges cross the cut-off." +
        remedy;
}

std::vector<std::string> SupplyArrivalTexts(const velt::db::EngineInput& in, const SystemModel& model)
{
    std::vector<std::string> texts;
    if (!model.supplyRun || model.atoms.empty())
        return texts;
    double highest = -1e300;
    for (const auto& a : model.atoms)
        highest = std::max(highest, a.r[2]);
    // e·V/Å in kcal/mol/Å, and m/s² in Å/fs².
    constexpr double kKcalPerElectronVolt = 23.060547830619;
    constexpr double kAngstromPerFs2PerMetrePerS2 = 1e-20;
    for (std::size_t r = 0; r < model.supplies.size(); ++r) {
        const SupplyTemplate& t = model.supplies[r];
        if (t.count <= 0 || !(t.mass > 0.0))
            continue;
        double radius = 0.0, charge = 0.0;
        for (const auto& a : t.atoms) {
            radius = std::max(radius, std::hypot(a.r[0], a.r[1], a.r[2]));
            charge += a.charge;
        }
        // From the middle of the band, the molecule's lowest atom to the highest placed one.
        const double distance = model.h[8] - kSupplyTopGap - 0.5 * kSupplyBand - 2.0 * radius - highest;
        if (!(distance > 0.0))
            continue;
        // Maxwell's mean speed, along the axis of the cone (pi: straight down).
        const double speed = std::sqrt(8.0 / std::numbers::pi * kBoltzmannKcal * std::max(t.temperature, 0.0) /
                                       t.mass * kKcalPerGramInAngstromPerFs2) *
            -std::cos(t.direction[0]);
        const double pull = -(charge * model.electricField[2] * kKcalPerElectronVolt / t.mass *
                              kKcalPerGramInAngstromPerFs2) -
            model.gravity[2] * kAngstromPerFs2PerMetrePerS2;
        // distance = speed·time + pull·time²/2 has a time, or the molecule
        // never gets there.
        if (speed > 0.0 ? speed * speed + 2.0 * pull * distance >= 0.0 : pull > 0.0)
            continue;
        const std::string name = KindName(in.kinds[static_cast<std::size_t>(t.kind)]);
        if (!(speed > 0.0))
            texts.push_back(platform::FormatC(
                "Supply record %zu (molecule kind '%s') sends its molecules at 0 K and nothing pulls them down: they "
                "stay at rest in the supply region, %.3g A above the placed atoms, and none reaches them. Give the "
                "record a temperature above 0 K.",
                r + 1, name.c_str(), distance));
        else
            texts.push_back(platform::FormatC(
                "The molecules of supply record %zu (molecule kind '%s') never reach the placed atoms %.3g A below "
                "the supply region: the electric field or gravity turns them back first.",
                r + 1, name.c_str(), distance));
    }
    return texts;
}

std::string LikelyCauseOfBlowUp(const velt::db::EngineInput& in, const SystemModel& model)
{
    const ContactTable contacts(model, TypeNames(in, model));
    const double limit = CutoffLimit(model, model.h);
    std::string reach = PairReachText(model, contacts, std::min(in.interCutoff, limit));
    if (!reach.empty()) {
        reach[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reach[0])));
        reach.pop_back(); // its full stop
        return reach + platform::FormatC(
                           ", so atoms meet inside each other's repulsion before they feel it. Lengthen the cut-off "
                           "(the cell holds up to %.4g A; a cell wider %s holds more).",
                           limit, model.supplyRun ? "across a and b" : "in every direction");
    }
    const Overlaps overlaps = FindOverlaps(model, contacts, kOverlapFraction);
    if (overlaps.pairs > 0)
        return OverlapPairText(in, model, contacts, overlaps) +
            platform::FormatC(" start %.3f A apart, closer than %g times their contact distance of %.2f A. ",
                              overlaps.distance, kOverlapFraction, overlaps.contact) +
            OverlapRemedy(model, overlaps);
    // A step that follows no flexible bond or angle of the run.
    std::string step = TimeStepText(in, model);
    if (!step.empty()) {
        step[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(step[0])));
        return step;
    }
    return platform::FormatC("forces too large for the time step of %g fs: atoms that come too close%s, or a time "
                             "step too long for the lightest atoms. Shorten the time step, and see what Check Run "
                             "finds.",
                             in.timeStep, model.supplyRun ? ", molecules supplied too fast" : "");
}

} // namespace velt::engine
