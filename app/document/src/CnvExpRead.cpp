/*
 * Moves what the document's field walk read from the .zep into the converter's own members and
 * refuses values that the later steps could not handle. ReadFirstPart must come before ReadRest:
 * the second part needs the format number, the molecule kinds and the atom lists still held in
 * m_zep. ReadFunctypes stands apart from both and only fills the factors that MergeGroups applies
 * later. A refusal is thrown as a Failure and leaves the members partly filled.
 */
#include "CnvExpConverter.h"

#include "VeltDB/MagicNo.h"
#include "VeltDocument/FunctypeDoc.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace velt::base;
using namespace velt::db;

namespace velt::doc {

namespace cnvexp {

namespace {

// Flattens the linked stage list in its stored order. The on word is copied as it is, and kept
// stays empty until Build expands the stages.
Schedule ScheduleOf(int on, double start, const StageList& list)
{
    Schedule s;
    s.on = on;
    s.start = start;
    s.interval = list.interval;
    for (const ScheduleNode* p = list.nodes.head; p; p = p->next)
        s.stages.push_back(CnvExp::ScheduleStage {p->steps, p->value});
    return s;
}

// The library level is dropped: the functions of all libraries land in one list, in library order.
// The same function kind can therefore occur several times, which MergeGroups resolves by joining
// equal kinds.
std::vector<Function> TreeOf(const ZepList<PotAssignLib>& tree)
{
    std::vector<Function> functions;
    for (const PotAssignLib* lib = tree.head; lib; lib = lib->next)
        for (const PotAssignFunc* f = lib->funcs.head; f; f = f->next) {
            Function fn;
            fn.kind = f->kind;
            fn.formula = f->formula;
            fn.atomCount = f->atomCount;
            fn.paramCount = f->paramCount;
            for (const PotAssignGroup* g = f->groups.head; g; g = g->next) {
                Group& group = fn.groups.emplace_back();
                group.id = g->id;
                for (const PotAssignTerm* t = g->terms.head; t; t = t->next) {
                    Term& term = group.terms.emplace_back();
                    // The length comes from the function, not from the term, so all terms of one
                    // function have the same number of atoms.
                    term.atoms.assign(t->atoms, t->atoms + f->atomCount);
                    term.flag = t->ownParams;
                    // Terms without their own parameters keep an empty params vector. Code that
                    // indexes params has to test the flag first, as MergeGroups does when it
                    // scales.
                    if (term.flag == 1)
                        term.params.assign(t->params, t->params + f->paramCount);
                }
            }
            functions.push_back(std::move(fn));
        }
    return functions;
}

} // namespace

// Keeps the kinds in the order of the document's list. ReadRest walks that list again beside
// m_kinds and pairs them by position, so no record may be skipped or reordered here.
void Converter::TakeMolKinds()
{
    m_kinds.clear();
    for (const MolTypeRec* rec = m_zep.m_molTypes.head; rec; rec = rec->next) {
        MolKind& m = m_kinds.emplace_back();
        m.name = rec->name;
        m.molecules = rec->molecules;
        m.atoms = rec->atoms;
        m.bonds = rec->bonds;
        m.atomKinds = rec->atomKinds;
        m.templates = rec->templates;
        for (const MolTypeAtom* a = rec->atomList.head; a; a = a->next)
            m.atomRecs.push_back(TemplateAtom {a->kind, a->name, a->mass, a->charge, a->x, a->y, a->z});
        for (const MolTypeBond* b = rec->bondList.head; b; b = b->next)
            m.bondRecs.push_back(Bond {b->atom1, b->atom2, b->type});
        for (const ZmatEntry* z = rec->zmatList.head; z; z = z->next)
            m.zmat.push_back(ZmatRow {z->ref1, z->ref2, z->ref3});
        for (const AtomPlacement* p = rec->placementList.head; p; p = p->next) {
            Placement& placed = m.placements.emplace_back();
            placed.x = p->x;
            placed.y = p->y;
            placed.z = p->z;
            placed.flag = p->flag;
            std::copy(p->v1, p->v1 + 3, placed.v1);
            std::copy(p->v2, p->v2 + 3, placed.v2);
        }
    }
    // The placements are taken; the rest of the types waits for the charges.
    for (MolTypeRec* rec = m_zep.m_molTypes.head; rec; rec = rec->next)
        rec->placementList.Clear();
}

// Takes everything up to the potentials. The format number and the file length are read by hand,
// and the walk goes on from there. All checks that need only this part are made here, so that
// Build can index and divide without repeating them.
void Converter::ReadFirstPart(velt::base::ByteReader& in)
{
    m_magic = in.Int();
    if (!MagicNo::IsZepFormat(m_magic))
        in.Fail("bad counts");
    // The oldest layout chains blocks and keeps the potentials in a
    // companion file; the document reads it and saves the current layout.
    if (MagicNo::IsZepOldFormat(m_magic))
        Bad(13, "it has the oldest layout; open it and save it again");
    in.Int(); // file length
    m_zep.m_magic = m_magic;
    ZepWalk io(in, ZepWalk::Read::asStored);
    m_zep.ReadZepFirstPart(io, false);

    m_previousRun = m_zep.m_previousName;
    // The name is joined into a path: it must stay a plain file name.
    if (!m_previousRun.empty() && !CZepDoc::IsPlainRunName(m_previousRun.c_str()))
        Bad(13, "the previous-run name is not a plain file name");
    // The engine takes a continuation exactly when the restart is appended.
    m_continuation = m_previousRun.empty() ? 0 : 1;
    // Built with an explicit length, so a zero byte inside the field does not shorten it and the
    // substr calls stay in range. The last four characters move to the front: ABCDEFGH becomes
    // EFGHABCD.
    const std::string mdy(m_zep.m_date, ZepField::kDate);
    m_date = mdy.substr(4, 4) + mdy.substr(0, 2) + mdy.substr(2, 2);
    m_comment1 = m_zep.m_comment1;
    m_comment2 = m_zep.m_comment2;
    m_totalSteps = m_zep.m_totalSteps;
    m_firstOutput = m_zep.m_firstOutputStep;
    m_lastOutput = m_zep.m_lastOutputStep;
    m_outputInterval = m_zep.m_outputInterval;
    m_timeStep = m_zep.m_timeStep;
    m_reserved = m_zep.m_reservedWord;
    m_ensemble = m_zep.m_ensemble;
    m_schedule1 = ScheduleOf(m_zep.m_tempControl, m_zep.m_temperature, m_zep.m_tempStages);
    // A pressure ensemble's second schedule is the pressure (GPa as stored),
    // any other's the cell length.
    if (m_ensemble == 3 || m_ensemble == 4)
        m_schedule2 = ScheduleOf(m_zep.m_pressControl, m_zep.m_pressure, m_zep.m_pressStages);
    else
        m_schedule2 = ScheduleOf(m_zep.m_cellScheduleOn, m_zep.m_cellStartValue, m_zep.m_cellStages);
    // The stage limit holds for both schedules, even one that is not switched on; CheckSchedule
    // below passes over those.
    for (int n : {1, 2}) {
        const std::size_t count = (n == 1 ? m_schedule1 : m_schedule2).stages.size();
        if (count > CnvExp::kMaxStages)
            Bad(13, Printf("schedule %d has %zu stages, more than %d", n, count, CnvExp::kMaxStages));
    }

    // These are the lengths of a single cell; SystemLengths multiplies them by the cell counts.
    m_alpha = m_zep.m_alpha;
    m_beta = m_zep.m_beta;
    m_gamma = m_zep.m_gamma;
    m_a = m_zep.m_cellA;
    m_b = m_zep.m_cellB;
    m_c = m_zep.m_cellC;
    m_na = m_zep.m_na;
    m_nb = m_zep.m_nb;
    m_nc = m_zep.m_nc;
    m_placementCount = m_zep.m_placementCount;
    m_kindCount = m_zep.m_molTypeCount;
    m_atomKindTotal = m_zep.m_atomKindTotal;
    TakeMolKinds();
    // A kind of no atoms has nothing to place or to supply: said as such,
    // not left to the engine's reader of the engine input.
    for (std::size_t k = 0; k < m_kinds.size(); ++k)
        if (m_kinds[k].atoms < 1) {
            const std::string name = CutAtZero(m_kinds[k].name);
            if (MagicNo::IsZepSp(m_zep.m_magic) && m_kinds[k].molecules == 0)
                Bad(13, Printf("the supply molecule '%s' has no atoms", name.c_str()));
            Bad(13, Printf("molecule type %zu ('%s') has no atoms", k + 1, name.c_str()));
        }
    // The template atoms are the first `atoms` atom records.
    for (std::size_t k = 0; k < m_kinds.size(); ++k)
        if (m_kinds[k].atoms > 0 && m_kinds[k].templates < 1)
            Bad(13, Printf("molecule type %zu has no template atoms", k + 1));
    // Bond atoms are numbered from 1. BuildConstraints subtracts 1 and indexes the atom records
    // with both ends of a bond, so a number outside 1 to atoms has to be stopped here.
    for (std::size_t k = 0; k < m_kinds.size(); ++k) {
        const MolKind& m = m_kinds[k];
        for (const Bond& b : m.bondRecs)
            if (b.first < 1 || b.first > m.atoms || b.second < 1 || b.second > m.atoms)
                Bad(13, Printf("a bond of molecule type %zu names an atom outside the molecule", k + 1));
    }

    for (const velt::doc::SpSupply* s = m_zep.m_spSupplies.head; s; s = s->next) {
        SpSupply& supply = m_sp.emplace_back();
        supply.value = s->value;
        supply.int1 = s->words[0];
        supply.int2 = s->words[1];
        supply.int3 = s->words[2];
        for (const SpSupplyItem* item = s->items.head; item; item = item->next)
            supply.items.emplace_back(item->kind, item->count);
        std::copy(s->angles, s->angles + 3, supply.angles);
    }
    std::copy(m_zep.m_spValues, m_zep.m_spValues + 5, m_spValues);
    // The supply height stretches c: one that is no number would run as none.
    if (MagicNo::IsZepSp(m_magic) && !std::isfinite(m_spValues[2]))
        Bad(13, "the supply height (Sp value 3) is not a finite number");

    // The option blocks as stored: the walk writes back what it read.
    velt::base::ByteStringWriter options;
    ZepWalk out(options);
    m_zep.WalkOptions(out);
    velt::base::ByteReader stored(options.Bytes(), m_name + ".zep");
    // The reads must follow the order in which WalkOptions wrote: one word, the mixed block, the
    // int words, the doubles. The mixed block stays raw because its ints and doubles alternate;
    // EngineRecords decodes it by kOptionBlock1Kinds.
    m_optionWord1 = stored.Int();
    m_optionBlock1 = stored.Raw(ZepField::kOptionBlock1);
    stored.Ints(m_intOptions.data(), m_intOptions.size());
    m_doubleOptions = stored.Raw(ZepField::kOptionWords * 8);
    // The run mode and take-over given to the constructor replace whatever the file stores in
    // these two words. This has to come after the Ints call, which fills the whole array.
    m_intOptions[12] = m_runMode;
    m_intOptions[14] = m_takeOver;
    // Option table 1 ends the words; its word that keeps where the cut-off
    // came from is the document's own: the engine gets the 0 it always had.
    m_intOptions[m_intOptions.size() - std::size(m_zep.m_optionTable1) + kCutoffOriginWord] = 0;

    // Build expands the schedules without any range check of its own, so both must pass here
    // first.
    CheckSchedule(m_schedule1, 1);
    CheckSchedule(m_schedule2, 2);
    // H is only a test and is thrown away. Only placements need the inverse matrix, so a cell
    // without volume is refused only when some kind has placements.
    double H[3][3];
    bool anyPlacement = false;
    for (const auto& m : m_kinds)
        anyPlacement = anyPlacement || !m.placements.empty();
    if (anyPlacement && !CellMatrix(H))
        Bad(13, "the cell has no volume");
}

// Failures are thrown directly instead of through Bad, whose text would name the .zep. Code 11
// means that the table could not be opened, code 16 that its content is incomplete.
void Converter::ReadFunctypes(const std::string& path, const std::string& fileName)
{
    FunctypeDoc table;
    std::string cause;
    switch (table.ReadTable(path.c_str(), &cause)) {
    case FunctypeDoc::ReadStatus::ok: break;
    case FunctypeDoc::ReadStatus::cannotOpen:
        throw Failure {
            11, Printf("Cannot open %s in the Potential Libraries directory: %s.", fileName.c_str(), cause.c_str())};
    case FunctypeDoc::ReadStatus::incomplete:
        throw Failure {16, Printf("Cannot read %s in the Potential Libraries directory.", fileName.c_str())};
    }
    for (int t = 0; t < table.GetCount(); ++t) {
        const FunctypeDoc::Func& f = table.GetAt(t);
        // A single incomplete function refuses the whole table, even when ReadTable itself
        // reported ok.
        if (!f.complete)
            throw Failure {16, Printf("Cannot read %s in the Potential Libraries directory.", fileName.c_str())};
        m_funcTypes.push_back(FuncType {f.funcType, f.defaultValues});
    }
}

// Reads the potential part into m_zep, copies it out and then empties m_zep. It relies on m_kinds
// having one element for each record of the document's type list, as TakeMolKinds leaves it.
void Converter::ReadRest(velt::base::ByteReader& in)
{
    ZepWalk io(in, ZepWalk::Read::asStored);
    m_zep.ReadZepPotentialPart(io, MagicNo::IsZepV2OrAfter(m_magic) != 0);
    m_interCutoff = m_zep.m_interCutoff;
    m_headerWord = m_zep.m_headerWord;
    m_headerValue = m_zep.m_headerValue;
    for (const PotTableEntry* e = m_zep.m_potTable.head; e; e = e->next) {
        PotEntry& entry = m_entries.emplace_back();
        entry.kind = e->kind;
        entry.cutoff = e->cutoff;
        entry.word = e->word;
        entry.value1 = e->value1;
        entry.value2 = e->value2;
        for (const PotEntryTerm* t = e->terms.head; t; t = t->next)
            entry.terms.push_back(EntryTerm {t->id, t->switch1, t->switch2});
        // Starts equal to the stored method. Build may change writtenKind later, while kind goes
        // on deciding the constraints and the functions in force.
        entry.writtenKind = entry.kind;
    }
    // Tree 1 is merged as the intramolecular tree and tree 2 as the intermolecular one, so the two
    // must not be swapped.
    m_tree1 = TreeOf(m_zep.m_tree1);
    m_tree2 = TreeOf(m_zep.m_tree2);
    // The charges of each type's first template molecule, stored again last.
    std::size_t k = 0;
    // Overwrites the charges that TakeMolKinds copied earlier. Only the first `atoms` records are
    // updated, which are also the only ones EngineRecords writes; k advances with rec to keep both
    // lists in step.
    for (const MolTypeRec* rec = m_zep.m_molTypes.head; rec; rec = rec->next, ++k) {
        std::size_t a = 0;
        for (const MolTypeAtom* atom = rec->atomList.head; atom && a < std::size_t(rec->atoms); atom = atom->next, ++a)
            m_kinds[k].atomRecs[a].charge = atom->charge;
    }
    // Frees the document's lists. From here on only the converter's own members hold the data, so
    // later steps must not read m_zep.
    m_zep = ZepDocFields();
}

} // namespace cnvexp

} // namespace velt::doc
