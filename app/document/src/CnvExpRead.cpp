#include "CnvExpConverter.h"

#include "VeltDB/MagicNo.h"
#include "VeltDocument/FunctypeDoc.h"

#include <algorithm>

using namespace velt::base;
using namespace velt::db;

namespace velt::doc {

namespace cnvexp {

namespace {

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
                    term.atoms.assign(t->atoms, t->atoms + f->atomCount);
                    term.flag = t->ownParams;
                    if (term.flag == 1)
                        term.params.assign(t->params, t->params + f->paramCount);
                }
            }
            functions.push_back(std::move(fn));
        }
    return functions;
}

} // namespace

void Converter::TakeMolKinds()
{
    kinds_.clear();
    for (const MolTypeRec* rec = zep_.m_molTypes.head; rec; rec = rec->next) {
        MolKind& m = kinds_.emplace_back();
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
    for (MolTypeRec* rec = zep_.m_molTypes.head; rec; rec = rec->next)
        rec->placementList.Clear();
}

void Converter::ReadFirstPart(velt::base::ByteReader& in)
{
    magic_ = in.Int();
    if (!MagicNo::IsZepFormat(magic_))
        in.Fail("bad counts");
    // The oldest layout chains blocks and keeps the potentials in a
    // companion file; the document reads it and saves the current layout.
    if (MagicNo::IsZepOldFormat(magic_))
        Bad(13, "it has the oldest layout; open it and save it again");
    in.Int(); // file length
    zep_.m_magic = magic_;
    ZepWalk io(in, ZepWalk::Read::asStored);
    zep_.ReadZepFirstPart(io, false);

    previousRun_ = zep_.m_previousName;
    // The name is joined into a path: it must stay a plain file name.
    if (!previousRun_.empty() && !CZepDoc::IsPlainRunName(previousRun_.c_str()))
        Bad(13, "the previous-run name is not a plain file name");
    // The engine takes a continuation exactly when the restart is appended.
    continuation_ = previousRun_.empty() ? 0 : 1;
    const std::string mdy(zep_.m_date, ZepField::kDate);
    date_ = mdy.substr(4, 4) + mdy.substr(0, 2) + mdy.substr(2, 2);
    comment1_ = zep_.m_comment1;
    comment2_ = zep_.m_comment2;
    totalSteps_ = zep_.m_totalSteps;
    firstOutput_ = zep_.m_firstOutputStep;
    lastOutput_ = zep_.m_lastOutputStep;
    outputInterval_ = zep_.m_outputInterval;
    timeStep_ = zep_.m_timeStep;
    reserved_ = zep_.m_reservedWord;
    ensemble_ = zep_.m_ensemble;
    schedule1_ = ScheduleOf(zep_.m_tempControl, zep_.m_temperature, zep_.m_tempStages);
    // A pressure ensemble's second schedule is the pressure (GPa as stored),
    // any other's the cell length.
    if (ensemble_ == 3 || ensemble_ == 4)
        schedule2_ = ScheduleOf(zep_.m_pressControl, zep_.m_pressure, zep_.m_pressStages);
    else
        schedule2_ = ScheduleOf(zep_.m_cellScheduleOn, zep_.m_cellStartValue, zep_.m_cellStages);
    for (int n : {1, 2}) {
        const std::size_t count = (n == 1 ? schedule1_ : schedule2_).stages.size();
        if (count > CnvExp::kMaxStages)
            Bad(13, Printf("schedule %d has %zu stages, more than %d", n, count, CnvExp::kMaxStages));
    }

    alpha_ = zep_.m_alpha;
    beta_ = zep_.m_beta;
    gamma_ = zep_.m_gamma;
    a_ = zep_.m_cellA;
    b_ = zep_.m_cellB;
    c_ = zep_.m_cellC;
    na_ = zep_.m_na;
    nb_ = zep_.m_nb;
    nc_ = zep_.m_nc;
    placementCount_ = zep_.m_placementCount;
    kindCount_ = zep_.m_molTypeCount;
    atomKindTotal_ = zep_.m_atomKindTotal;
    TakeMolKinds();
    // The template atoms are the first `atoms` atom records.
    for (std::size_t k = 0; k < kinds_.size(); ++k)
        if (kinds_[k].atoms > 0 && kinds_[k].templates < 1)
            Bad(13, Printf("molecule type %zu has no template atoms", k + 1));
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        const MolKind& m = kinds_[k];
        for (const Bond& b : m.bondRecs)
            if (b.first < 1 || b.first > m.atoms || b.second < 1 || b.second > m.atoms)
                Bad(13, Printf("a bond of molecule type %zu names an atom outside the molecule", k + 1));
    }

    for (const velt::doc::SpSupply* s = zep_.m_spSupplies.head; s; s = s->next) {
        SpSupply& supply = sp_.emplace_back();
        supply.value = s->value;
        supply.int1 = s->words[0];
        supply.int2 = s->words[1];
        supply.int3 = s->words[2];
        for (const SpSupplyItem* item = s->items.head; item; item = item->next)
            supply.items.emplace_back(item->kind, item->count);
        std::copy(s->angles, s->angles + 3, supply.angles);
    }
    std::copy(zep_.m_spValues, zep_.m_spValues + 5, spValues_);

    // The option blocks as stored: the walk writes back what it read.
    velt::base::ByteStringWriter options;
    ZepWalk out(options);
    zep_.WalkOptions(out);
    velt::base::ByteReader stored(options.Bytes(), name_ + ".zep");
    optionWord1_ = stored.Int();
    optionBlock1_ = stored.Raw(ZepField::kOptionBlock1);
    stored.Ints(intOptions_.data(), intOptions_.size());
    doubleOptions_ = stored.Raw(ZepField::kOptionWords * 8);
    intOptions_[12] = runMode_;
    intOptions_[14] = takeOver_;

    CheckSchedule(schedule1_, 1);
    CheckSchedule(schedule2_, 2);
    double H[3][3];
    bool anyPlacement = false;
    for (const auto& m : kinds_)
        anyPlacement = anyPlacement || !m.placements.empty();
    if (anyPlacement && !CellMatrix(H))
        Bad(13, "the cell has no volume");
}

void Converter::ReadFunctypes(const std::string& path, const std::string& fileName)
{
    FunctypeDoc table;
    switch (table.ReadTable(path.c_str())) {
    case FunctypeDoc::ReadStatus::ok: break;
    case FunctypeDoc::ReadStatus::cannotOpen:
        throw Failure {11, Printf("Cannot open %s in the Potential Libraries directory.", fileName.c_str())};
    case FunctypeDoc::ReadStatus::incomplete:
        throw Failure {16, Printf("Cannot read %s in the Potential Libraries directory.", fileName.c_str())};
    }
    for (int t = 0; t < table.GetCount(); ++t) {
        const FunctypeDoc::Func& f = table.GetAt(t);
        if (!f.complete)
            throw Failure {16, Printf("Cannot read %s in the Potential Libraries directory.", fileName.c_str())};
        funcTypes_.push_back(FuncType {f.funcType, f.defaultValues});
    }
}

void Converter::ReadRest(velt::base::ByteReader& in)
{
    ZepWalk io(in, ZepWalk::Read::asStored);
    zep_.ReadZepPotentialPart(io, MagicNo::IsZepV2OrAfter(magic_) != 0);
    interCutoff_ = zep_.m_interCutoff;
    headerWord_ = zep_.m_headerWord;
    headerValue_ = zep_.m_headerValue;
    for (const PotTableEntry* e = zep_.m_potTable.head; e; e = e->next) {
        PotEntry& entry = entries_.emplace_back();
        entry.kind = e->kind;
        entry.cutoff = e->cutoff;
        entry.word = e->word;
        entry.value1 = e->value1;
        entry.value2 = e->value2;
        for (const PotEntryTerm* t = e->terms.head; t; t = t->next)
            entry.terms.push_back(EntryTerm {t->id, t->switch1, t->switch2});
        entry.writtenKind = entry.kind;
    }
    tree1_ = TreeOf(zep_.m_tree1);
    tree2_ = TreeOf(zep_.m_tree2);
    // The charges of each type's first template molecule, stored again last.
    std::size_t k = 0;
    for (const MolTypeRec* rec = zep_.m_molTypes.head; rec; rec = rec->next, ++k) {
        std::size_t a = 0;
        for (const MolTypeAtom* atom = rec->atomList.head; atom && a < std::size_t(rec->atoms); atom = atom->next, ++a)
            kinds_[k].atomRecs[a].charge = atom->charge;
    }
    zep_ = ZepDocFields();
}

} // namespace cnvexp

} // namespace velt::doc
