/*
 * Derives the engine's tables from the members that were read and copies them into an EngineInput.
 * Build has to run before EngineRecords, which reads the entry index, the kept schedule points,
 * the merged function tables and the constraints that Build leaves behind. Both rest on one order
 * of m_entries: first the entries of the kinds with bonds, in kind order, then those of the
 * intermolecular groups. SystemLengths and CellMatrix supply the geometry for the constraint
 * distances and for the placements.
 */
#include "CnvExpConverter.h"

#include "VeltDB/MagicNo.h"

#include <span>

using namespace velt::base;
using namespace velt::db;

namespace velt::doc {

namespace cnvexp {

// Works in three passes: one record for each function kind, then the groups that are in force,
// then the scaling. Needs m_bondedIndex and m_bondedCount set. A kind whose groups are all dropped
// still keeps its empty record.
void Converter::MergeGroups(std::vector<Function>& tree, std::vector<Function>& table, int treeNo, bool intra)
{
    // One table record per distinct function kind, in order of first appearance.
    for (const auto& fn : tree) {
        bool known = false;
        for (const auto& rec : table)
            known = known || rec.kind == fn.kind;
        if (known)
            continue;
        if (static_cast<int>(table.size()) >= CnvExp::kMaxFunctionKinds)
            Bad(14, Printf("potential tree %d has more than %d function kinds", treeNo, CnvExp::kMaxFunctionKinds));
        // The first function of a kind gives the record its formula and shape; groups of later
        // ones must match that shape to be joined.
        table.push_back(Function {fn.kind, fn.formula, fn.atomCount, fn.paramCount, {}});
    }
    for (auto& fn : tree) {
        // The first pass made a record for every kind in the tree, so the search always finds one.
        // The table no longer grows, which keeps the pointer valid.
        Function* rec = nullptr;
        for (auto& r : table)
            if (r.kind == fn.kind) {
                rec = &r;
                break;
            }
        for (auto& g : fn.groups) {
            // A group whose entry does not exist (a molecule type without
            // bonds, an index past the table) is in force nowhere.
            std::int64_t e = -1;
            // An intramolecular group's id is a molecule kind index from 0, an intermolecular one
            // counts the entries after the bonded ones. If kinds 0 and 2 of three have bonds,
            // m_bondedIndex is {0, -1, 1}: intramolecular id 2 finds entry 1, and intermolecular
            // id 0 finds entry 2.
            if (intra) {
                if (g.id >= 0 && static_cast<std::size_t>(g.id) < m_kinds.size())
                    e = m_bondedIndex[static_cast<std::size_t>(g.id)];
            } else if (g.id >= 0) {
                e = std::int64_t(m_bondedCount) + g.id;
            }
            if (e < 0 || e >= static_cast<std::int64_t>(m_entries.size()))
                continue;
            const PotEntry& entry = m_entries[static_cast<std::size_t>(e)];
            const EntryTerm* term = nullptr;
            for (const auto& t : entry.terms)
                if (t.id == fn.kind) {
                    term = &t;
                    break;
                }
            // A function that the entry does not list is not in force for it.
            if (!term || term->switch2 != 1)
                continue;
            // Under constraint method 1 the constraints replace the bond
            // functions (switch 1 = 2); method 2 keeps no intramolecular function.
            if (intra && !(entry.kind == 0 || (entry.kind == 1 && term->switch1 != 2)))
                continue;
            // Tested only for groups in force, so a differing function that is nowhere in force
            // does not stop the run. Without it, the scaling below could index past a term's
            // parameters.
            if (fn.atomCount != rec->atomCount || fn.paramCount != rec->paramCount)
                Bad(14, Printf("function kind %d of potential tree %d has two different shapes", fn.kind, treeNo));
            // Moves the group out, so the tree is used up by this call and cannot be merged again.
            rec->groups.push_back(std::move(g));
        }
    }
    // Scale by the factors of the function type (none listed: unscaled).
    for (auto& rec : table)
        for (const auto& type : m_funcTypes) {
            if (type.id != rec.kind)
                continue;
            // Takes the shorter of the two lists: three factors on two parameters use the first
            // two, and parameters beyond the factors stay unscaled.
            const std::size_t n = std::min(type.factors.size(), static_cast<std::size_t>(rec.paramCount));
            for (auto& g : rec.groups)
                for (auto& t : g.terms)
                    if (t.flag == 1)
                        for (std::size_t i = 0; i < n; ++i)
                            t.params[i] *= type.factors[i];
        }
}

// Fills each bonded kind's constraints by its entry's stored method; methods other than 1 and 2
// add none. Needs the entry index from Build and the final template positions.
void Converter::BuildConstraints()
{
    // Placed kinds keep their templates as fractions of the system cell,
    // before the supply height lengthens it; supplied kinds keep theirs in Å.
    double H[3][3] = {};
    CellMatrix(H, false);
    const double unit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const bool sp = MagicNo::IsZepSp(m_magic);
    for (std::size_t k = 0; k < m_kinds.size(); ++k) {
        MolKind& m = m_kinds[k];
        if (m.bonds == 0)
            continue;
        const auto& toAngstrom = sp && m.molecules == 0 ? unit : H;
        const std::int32_t method = EntryOfKind(k).kind;
        // Atom numbers start at 1, the records at 0.
        auto pos = [&](std::int32_t atom) -> const TemplateAtom& {
            return m.atomRecs[static_cast<std::size_t>(atom - 1)];
        };
        // Only the first atom is tested, because only a Z-matrix partner can still be out of
        // range. Bond atoms were checked in ReadFirstPart, and the second atom of a Z-matrix pair
        // is the loop counter.
        auto add = [&](std::int32_t a, std::int32_t b) {
            if (a < 1 || a > m.atoms)
                Bad(14, Printf("the Z-matrix of molecule type %zu names an atom outside the molecule", k + 1));
            m.constraints.push_back(Constraint {a, b, Distance(toAngstrom, pos(a), pos(b))});
        };
        if (method == 1) {
            for (const auto& b : m.bondRecs)
                add(b.first, b.second);
        } else if (method == 2) {
            // Atom 2 has only a bond partner, atom 3 also an angle partner, and a torsion partner
            // starts at atom 4, hence the rising loop starts. Four atoms with three bonds get 3 +
            // 2 + 1 = 6 distances.
            for (std::int32_t a = 2; a <= m.atoms; ++a)
                add(m.zmat[static_cast<std::size_t>(a - 1)].bondPartner, a);
            if (m.bonds > 1)
                for (std::int32_t a = 3; a <= m.atoms; ++a)
                    add(m.zmat[static_cast<std::size_t>(a - 1)].anglePartner, a);
            if (m.bonds > 2)
                for (std::int32_t a = 4; a <= m.atoms; ++a)
                    add(m.zmat[static_cast<std::size_t>(a - 1)].torsionPartner, a);
        }
    }
}

// The order matters: the entry index must exist before the merging and the constraints use it.
// Runs once for a Converter, since it counts m_bondedCount up from 0 and appends to the tables.
void Converter::Build()
{
    m_bondedIndex.assign(m_kinds.size(), -1);
    for (std::size_t k = 0; k < m_kinds.size(); ++k)
        if (m_kinds[k].bonds > 0)
            m_bondedIndex[k] = m_bondedCount++;
    // EntryOfKind indexes m_entries without a test of its own, so too short a table must be
    // refused before anything calls it.
    if (static_cast<std::size_t>(m_bondedCount) > m_entries.size())
        Bad(14, "the potential table has fewer entries than molecule types with bonds");

    for (Schedule* s : {&m_schedule1, &m_schedule2}) {
        // A schedule that is off keeps no points, and EngineRecords then writes its start value
        // alone.
        if (s->on != 1)
            continue;
        for (const auto& p : CnvExp::ExpandSchedule(s->start, s->interval, s->stages))
            if (!p.skip)
                s->kept.push_back(p);
    }

    MergeGroups(m_tree1, m_table1, 1, true);
    MergeGroups(m_tree2, m_table2, 2, false);
    BuildConstraints();
    for (std::size_t k = 0; k < m_kinds.size(); ++k)
        if (m_bondedIndex[k] >= 0) {
            // Only writtenKind changes. The constraints and the choice of functions follow the
            // stored kind, while the engine is told method 2.
            PotEntry& e = m_entries[static_cast<std::size_t>(m_bondedIndex[k])];
            if (e.word == 0)
                e.writtenKind = 2;
        }
}

// H with the cell vectors as columns (a along x, b in the xy plane), from
// the system cell lengths; false when it has no inverse.
void Converter::SystemLengths(double lengths[3], bool withSupplyHeight) const
{
    // One cell's length times the number of cells: 5 with 3 cells gives 15. A supply height of 1
    // or less leaves c as it is.
    lengths[0] = m_a * m_na;
    lengths[1] = m_b * m_nb;
    lengths[2] = m_c * m_nc;
    // The supply region stretches the cell along c.
    if (withSupplyHeight && MagicNo::IsZepSp(m_magic) && m_spValues[2] > 1.0)
        lengths[2] *= m_spValues[2];
}

// Returns before filling H when the sine of gamma is 0, so a caller that goes on to use H
// regardless has to start it at zero.
bool Converter::CellMatrix(double H[3][3], bool withSupplyHeight) const
{
    double lengths[3];
    SystemLengths(lengths, withSupplyHeight);
    const double rad = 4.0 * std::atan(1.0) / 180.0;
    const double ca = std::cos(m_alpha * rad), cb = std::cos(m_beta * rad), cg = std::cos(m_gamma * rad);
    const double sg = std::sin(m_gamma * rad);
    if (sg == 0.0)
        return false;
    H[0][0] = lengths[0];
    H[1][0] = 0.0;
    H[2][0] = 0.0;
    H[0][1] = lengths[1] * cg;
    H[1][1] = lengths[1] * sg;
    H[2][1] = 0.0;
    H[0][2] = lengths[2] * cb;
    H[1][2] = lengths[2] * (ca - cb * cg) / sg;
    H[2][2] = lengths[2] * std::sqrt(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg) / sg;
    const double det = H[0][0] * (H[1][1] * H[2][2] - H[1][2] * H[2][1]) -
        H[0][1] * (H[1][0] * H[2][2] - H[1][2] * H[2][0]) + H[0][2] * (H[1][0] * H[2][1] - H[1][1] * H[2][0]);
    // Angles that no cell can have, such as 150 degrees three times, make the root's argument
    // negative and the determinant NaN. NaN also compares unequal to 0, so the isfinite test is
    // what catches it.
    return std::isfinite(det) && det != 0.0;
}

std::vector<EngineFunction> Converter::EngineTable(const std::vector<Function>& table, bool intra) const
{
    // Only terms that carry their own parameters reach the engine; the
    // intermolecular table keeps all of a function's terms in one group.
    std::vector<EngineFunction> out;
    for (const auto& r : table) {
        EngineFunction f {r.kind, CutAtZero(r.formula), r.atomCount, r.paramCount, {}};
        // The single intermolecular group is made before the loop, so that back() has something to
        // return.
        if (!intra)
            f.groups.emplace_back();
        for (const auto& g : r.groups) {
            // Turns the kind index from 0 into a number from 1. The group is written even when
            // none of its terms carries parameters.
            if (intra)
                f.groups.push_back(EngineGroup {g.id + 1, {}});
            for (const auto& t : g.terms)
                if (t.flag == 1)
                    f.groups.back().terms.push_back(EngineTerm {t.atoms, t.params});
        }
        out.push_back(std::move(f));
    }
    return out;
}

// Changes no member: everything derived comes from Build or is worked out here from the cell.
EngineInput Converter::EngineRecords() const
{
    const bool sp = MagicNo::IsZepSp(m_magic);
    EngineInput in;
    in.magic = sp ? MagicNo::GetExpMagicNo4Sp() : MagicNo::GetExpMagicNo4Bk();
    in.optionWord1 = m_optionWord1;
    in.runName = m_name;
    in.date = CutAtZero(m_date);
    in.comment1 = CutAtZero(m_comment1);
    in.comment2 = CutAtZero(m_comment2);

    // The condition record: option values 1-28, the five counts, values 29-42.
    {
        velt::base::ByteReader options(m_optionBlock1, m_name + ".zep");
        std::size_t field = 0;
        // Reads the next value by its stored type, so the calls must run through the kinds string
        // in order with none left out. A 32-bit int fits a double exactly.
        auto take = [&](char kind) { in.condition[field++] = kind == 'i' ? double(options.Int()) : options.Double(); };
        for (int v = 0; v < 28; ++v)
            take(kOptionBlock1Kinds[v]);
        // Multiplied in 64 bits, so the product cannot overflow before it becomes a double.
        in.condition[field++] = double(std::int64_t(m_item7202) * m_counts[0]);
        for (int i = 1; i < 5; ++i)
            in.condition[field++] = m_counts[i];
        for (int v = 28; v < 42; ++v)
            take(kOptionBlock1Kinds[v]);
    }
    in.intOptions = m_intOptions;
    velt::base::ByteReader(m_doubleOptions, m_name + ".zep").Doubles(in.doubleOptions.data(), in.doubleOptions.size());
    in.continuation = m_continuation;
    in.totalSteps = m_totalSteps;
    in.firstOutput = m_firstOutput;
    in.lastOutput = m_lastOutput;
    in.outputInterval = m_outputInterval;
    in.timeStep = m_timeStep;
    in.reserved = m_reserved;
    in.ensemble = m_ensemble;
    // Both schedules open with step 0 and the start value. With start 300 and kept points 4: 340,
    // 8: 380 and 10: 400, the steps are 0, 4, 8, 10 and the values 300, 340, 380, 400.
    for (auto [s, to] : {std::pair {&m_schedule1, &in.schedule1}, std::pair {&m_schedule2, &in.schedule2}}) {
        to->steps = {0};
        to->values = {s->start};
        for (const auto& p : s->kept) {
            to->steps.push_back(p.step);
            to->values.push_back(p.value);
        }
    }

    double H[3][3] = {};
    // ReadFirstPart refused a cell without volume if there were placements, so when this is false
    // the zero inverse below is not used.
    const bool invertible = CellMatrix(H);
    double lengths[3];
    SystemLengths(lengths);
    in.cellLength = {lengths[0], lengths[1], lengths[2]};
    in.cellAngle = {m_alpha, m_beta, m_gamma};
    in.placementCount = m_placementCount;
    in.kindCount = m_kindCount;
    in.atomKindTotal = m_atomKindTotal;

    // Shifts each kind's atom kinds past those of the kinds before it. If the first kind has 3
    // atom kinds, the second kind's atom kind 1 is written as 4.
    std::int64_t earlier = 0;
    for (const auto& m : m_kinds) {
        EngineMoleculeKind k;
        k.name = CutAtZero(m.name);
        k.molecules = m.molecules;
        k.atoms = m.atoms;
        k.bonds = m.bonds;
        k.atomKinds = m.atomKinds;
        // Covers only the first template; the records of further templates are not written.
        for (const auto& a : std::span<const TemplateAtom>(m.atomRecs.data(), static_cast<std::size_t>(m.atoms))) {
            k.atomKind.push_back(static_cast<std::int32_t>(a.kind + earlier));
            k.atomName.push_back(CutAtZero(a.name));
            k.mass.push_back(a.mass);
            k.charge.push_back(a.charge);
        }
        earlier += m.atomKinds;
        for (const auto& b : m.bondRecs) {
            k.bond1.push_back(b.first);
            k.bond2.push_back(b.second);
            k.bondType.push_back(CutAtZero(b.type));
        }
        in.kinds.push_back(std::move(k));
    }

    if (sp) {
        // Supply angles go out in radians, while the cell angles above stay in degrees.
        const double rad = 4.0 * std::atan(1.0) / 180.0;
        for (const auto& s : m_sp) {
            EngineSupply e {s.value, s.int1, s.int2, s.int3, s.items, {}};
            for (int i = 0; i < 3; ++i)
                e.angles[static_cast<std::size_t>(i)] = s.angles[i] * rad;
            in.supplies.push_back(std::move(e));
        }
        // Template positions of the kinds that are only supplied.
        for (const auto& m : m_kinds)
            if (m.molecules == 0)
                for (std::int32_t a = 0; a < m.atoms; ++a) {
                    const TemplateAtom& t = m.atomRecs[static_cast<std::size_t>(a)];
                    in.supplyTemplate[0].push_back(t.x);
                    in.supplyTemplate[1].push_back(t.y);
                    in.supplyTemplate[2].push_back(t.z);
                }
        // Value 3, the supply height, is left out here; it acts through the c length from
        // SystemLengths.
        in.supplyValues = {m_spValues[0], m_spValues[1], m_spValues[3], m_spValues[4]};
    }

    // Fractional positions, centred on the cell.
    double inv[3][3] = {};
    if (invertible) {
        const double det = H[0][0] * (H[1][1] * H[2][2] - H[1][2] * H[2][1]) -
            H[0][1] * (H[1][0] * H[2][2] - H[1][2] * H[2][0]) + H[0][2] * (H[1][0] * H[2][1] - H[1][1] * H[2][0]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // inverse = transposed cofactors / determinant
                const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
                // The wrapped indices give each cofactor its sign, so no separate sign factor is
                // needed.
                inv[i][j] = (H[r0][c0] * H[r1][c1] - H[r0][c1] * H[r1][c0]) / det;
            }
    }
    for (const auto& m : m_kinds)
        for (const auto& p : m.placements) {
            // In a right-angled cell 20 Å long, x = 5 gives 0.25 - 0.5 = -0.25. H includes the
            // supply height, so z is a fraction of the lengthened c.
            in.fracX.push_back(inv[0][0] * p.x + inv[0][1] * p.y + inv[0][2] * p.z - 0.5);
            in.fracY.push_back(inv[1][0] * p.x + inv[1][1] * p.y + inv[1][2] * p.z - 0.5);
            in.fracZ.push_back(inv[2][0] * p.x + inv[2][1] * p.y + inv[2][2] * p.z - 0.5);
            in.motionFlag.push_back(p.flag);
            if (!sp) {
                in.vector1.insert(in.vector1.end(), {p.v1[0], p.v1[1], p.v1[2]});
                in.vector2.insert(in.vector2.end(), {p.v2[0], p.v2[1], p.v2[2]});
            }
        }

    in.interCutoff = m_interCutoff;
    in.intraFunctions = EngineTable(m_table1, true);
    in.interFunctions = EngineTable(m_table2, false);
    // Kinds without bonds have no entry and are passed over. kindIndex counts from 0, unlike the
    // group numbers that EngineTable writes.
    for (std::size_t k = 0; k < m_kinds.size(); ++k) {
        if (m_bondedIndex[k] < 0)
            continue;
        const PotEntry& e = EntryOfKind(k);
        EngineBondedKind b;
        b.kindIndex = static_cast<std::int32_t>(k);
        b.cutoff = e.cutoff;
        b.value1 = e.value1 / 100.0;
        b.value2 = e.value2 / 100.0;
        b.constraintMethod = e.writtenKind;
        for (const auto& c : m_kinds[k].constraints) {
            b.constraint1.push_back(c.first);
            b.constraint2.push_back(c.second);
            b.distance.push_back(c.distance);
        }
        in.bondedKinds.push_back(std::move(b));
    }
    in.chargeSwitch = m_headerWord;
    in.headerValue = m_headerValue;
    return in;
}

} // namespace cnvexp

} // namespace velt::doc
