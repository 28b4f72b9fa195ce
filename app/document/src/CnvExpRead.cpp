#include "CnvExpConverter.h"

#include "VeltDB/MagicNo.h"
#include "VeltDocument/FunctypeDoc.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::doc {

namespace cnvexp {

void Converter::ReadSchedule(velt::base::ByteReader& in, Schedule& s, int number)
{
    s.start = in.Double();
    const std::int32_t count = in.Int();
    s.interval = in.Int();
    CountOf(in, count, ZepField::kStage);
    if (count > CnvExp::kMaxStages)
        Bad(13, Printf("schedule %d has %d stages, more than %d", number, count, CnvExp::kMaxStages));
    s.stages.resize(static_cast<std::size_t>(count));
    for (auto& st : s.stages) {
        st.steps = in.Int();
        st.value = in.Double();
    }
}

void Converter::ReadOldCellBlock(velt::base::ByteReader& in, std::int32_t version)
{
    // Obsolete cell blocks of old files: the molecule types describe the system.
    if (version == 2) {
        in.Skip(16);
        const std::int64_t c = in.Int();
        in.Skip(4);
        in.Skip(48 * std::int64_t(CountOf(in, c, 48)));
    } else if (version == 3 || version == 4) {
        const std::int32_t n = CountOf(in, in.Int(), 28);
        for (std::int32_t i = 0; i < n; ++i) {
            in.Skip(16);
            const std::int64_t a = in.Int();
            const std::int64_t b = in.Int();
            in.Skip(4);
            const std::int64_t c = in.Int();
            CountOf(in, a, 1);
            CountOf(in, c, 1);
            CountOf(in, b, 10);
            if (c > 0 && a > static_cast<std::int64_t>(in.Remaining()) / 48 / c)
                in.Fail("bad counts");
            in.Skip(48 * a * c + 10 * b);
        }
    }
}

void Converter::ReadMolKinds(velt::base::ByteReader& in)
{
    kinds_.resize(static_cast<std::size_t>(CountOf(in, kindCount_, ZepField::kTypeHead)));
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        MolKind& m = kinds_[k];
        m.name = Chars(in, ZepField::kTypeName);
        m.molecules = in.Int();
        m.atoms = in.Int();
        m.bonds = in.Int();
        m.atomKinds = in.Int();
        m.templates = in.Int();
        if (m.molecules < 0 || m.atoms < 0 || m.bonds < 0 || m.templates < 0)
            in.Fail("bad counts");
        // The template atoms are the first `atoms` atom records.
        if (m.atoms > 0 && m.templates < 1)
            Bad(13, Printf("molecule type %zu has no template atoms", k + 1));
    }
    for (auto& m : kinds_) {
        const std::int64_t n = std::int64_t(m.templates) * m.atoms;
        m.atomRecs.resize(static_cast<std::size_t>(CountOf(in, n, ZepField::kTypeAtom)));
        for (auto& a : m.atomRecs) {
            a.kind = in.Int();
            a.name = Chars(in, ZepField::kAtomName);
            a.mass = in.Double();
            a.charge = in.Double();
            a.x = in.Double();
            a.y = in.Double();
            a.z = in.Double();
        }
    }
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        MolKind& m = kinds_[k];
        m.bondRecs.resize(static_cast<std::size_t>(CountOf(in, m.bonds, ZepField::kBond)));
        for (auto& b : m.bondRecs) {
            b.first = in.Int();
            b.second = in.Int();
            b.type = Chars(in, ZepField::kBondType);
            if (b.first < 1 || b.first > m.atoms || b.second < 1 || b.second > m.atoms)
                Bad(13, Printf("a bond of molecule type %zu names an atom outside the molecule", k + 1));
        }
    }
    for (auto& m : kinds_) {
        if (m.bonds == 0)
            continue;
        m.zmat.resize(static_cast<std::size_t>(CountOf(in, m.atoms, ZepField::kZmatRow)));
        for (auto& z : m.zmat) {
            in.Skip(ZepField::kAtomName + 8);
            z.bondPartner = in.Int();
            in.Skip(8);
            z.anglePartner = in.Int();
            in.Skip(8);
            z.torsionPartner = in.Int();
        }
    }
    const bool full = MagicNo::IsZepV2OrAfter(magic_);
    for (auto& m : kinds_) {
        const std::int64_t n = std::int64_t(m.molecules) * m.atoms;
        m.placements.resize(
            static_cast<std::size_t>(CountOf(in, n, full ? ZepField::kPlacement : ZepField::kOldPlacement)));
        for (auto& p : m.placements) {
            in.Skip(ZepField::kAtomName);
            p.x = in.Double();
            p.y = in.Double();
            p.z = in.Double();
            if (full) {
                p.flag = in.Int();
                for (double& v : p.v1)
                    v = in.Double();
                for (double& v : p.v2)
                    v = in.Double();
            }
        }
    }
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
    previousRun_ = CutAtZero(Chars(in, static_cast<std::size_t>(MagicNo::GetFileTitleLength(magic_))));
    // The name is joined into a path: it must stay a plain file name.
    if (!previousRun_.empty() &&
        (previousRun_ == "." || previousRun_ == ".." || previousRun_.find_first_of("/\\") != std::string::npos))
        Bad(13, "the previous-run name is not a plain file name");
    const std::string mdy = Chars(in, ZepField::kDate);
    date_ = mdy.substr(4, 4) + mdy.substr(0, 2) + mdy.substr(2, 2);
    comment1_ = Chars(in, ZepField::kComment1);
    comment2_ = Chars(in, ZepField::kComment2);
    continuation_ = in.Int();
    totalSteps_ = in.Int();
    firstOutput_ = in.Int();
    lastOutput_ = in.Int();
    outputInterval_ = in.Int();
    timeStep_ = in.Double();
    reserved_ = in.Int();
    ensemble_ = in.Int();
    schedule1_.on = in.Int();
    schedule2_.on = in.Int();
    ReadSchedule(in, schedule1_, 1);
    ReadSchedule(in, schedule2_, 2);

    const std::int32_t cellVersion = in.Int();
    alpha_ = in.Double();
    beta_ = in.Double();
    gamma_ = in.Double();
    a_ = in.Double();
    b_ = in.Double();
    c_ = in.Double();
    na_ = in.Int();
    nb_ = in.Int();
    nc_ = in.Int();
    placementCount_ = in.Int();
    kindCount_ = in.Int();
    atomKindTotal_ = in.Int();
    ReadOldCellBlock(in, cellVersion);
    ReadMolKinds(in);

    if (MagicNo::IsZepSp(magic_)) {
        sp_.resize(static_cast<std::size_t>(CountOf(in, in.Int(), ZepField::kSupply)));
        std::vector<std::int32_t> itemCounts;
        for (auto& s : sp_) {
            s.value = in.Double();
            s.int1 = in.Int();
            s.int2 = in.Int();
            s.int3 = in.Int();
            itemCounts.push_back(in.Int());
            for (double& a : s.angles)
                a = in.Double();
        }
        for (std::size_t i = 0; i < sp_.size(); ++i) {
            sp_[i].items.resize(static_cast<std::size_t>(CountOf(in, itemCounts[i], ZepField::kSupplyItem)));
            for (auto& item : sp_[i].items) {
                item.first = in.Int();
                item.second = in.Int();
            }
        }
        for (double& v : spValues_)
            v = in.Double();
    }

    optionWord1_ = in.Int();
    optionBlock1_ = Chars(in, ZepField::kOptionBlock1);
    for (auto& v : intOptions_)
        v = in.Int();
    doubleOptions_ = Chars(in, ZepField::kOptionWords * 8);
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

std::vector<Function> Converter::ReadTree(velt::base::ByteReader& in)
{
    std::vector<Function> functions;
    const std::int32_t nodes = CountOf(in, in.Int(), ZepField::kTreeNode);
    for (std::int32_t n = 0; n < nodes; ++n) {
        in.Int(); // library node id
        const std::int32_t count = CountOf(in, in.Int(), ZepField::kFunction);
        for (std::int32_t f = 0; f < count; ++f) {
            Function fn;
            fn.kind = in.Int();
            in.Skip(ZepField::kFunctionName);
            fn.formula = Chars(in, ZepField::kFormula);
            fn.atomCount = in.Int();
            fn.paramCount = in.Int();
            if (fn.atomCount < 0)
                in.Fail("bad counts");
            in.Skip(std::int64_t(ZepField::kParamName) * CountOf(in, fn.paramCount, ZepField::kParamName));
            fn.groups.resize(static_cast<std::size_t>(CountOf(in, in.Int(), ZepField::kGroup)));
            for (auto& g : fn.groups) {
                g.id = in.Int();
                g.terms.resize(static_cast<std::size_t>(CountOf(in, in.Int(), 4 + 4 * std::int64_t(fn.atomCount))));
                for (auto& term : g.terms) {
                    term.atoms.resize(static_cast<std::size_t>(fn.atomCount));
                    for (auto& a : term.atoms)
                        a = in.Int();
                    term.flag = in.Int();
                    if (term.flag == 1) {
                        term.params.resize(static_cast<std::size_t>(CountOf(in, fn.paramCount, sizeof(double))));
                        for (auto& p : term.params)
                            p = in.Double();
                    }
                }
            }
            functions.push_back(std::move(fn));
        }
    }
    return functions;
}

void Converter::ReadRest(velt::base::ByteReader& in)
{
    in.Int(); // default entry kind
    interCutoff_ = in.Double();
    in.Double(); // intramolecular cut-off
    in.Double(); // entry default value
    headerWord_ = in.Int();
    headerValue_ = in.Double();

    const bool twoValues = MagicNo::IsZepV2OrAfter(magic_);
    entries_.resize(
        static_cast<std::size_t>(CountOf(in, in.Int(), twoValues ? ZepField::kEntry : ZepField::kOldEntry)));
    for (auto& e : entries_) {
        e.kind = in.Int();
        if (e.kind == 3)
            e.kind = 2;
        e.cutoff = in.Double();
        e.word = in.Int();
        e.value1 = in.Double();
        e.value2 = twoValues ? in.Double() : e.value1;
        in.Skip(4 + ZepField::kLibraryName); // library index and name
        e.terms.resize(static_cast<std::size_t>(CountOf(in, in.Int(), ZepField::kEntryTerm)));
        for (auto& t : e.terms) {
            in.Skip(ZepField::kTermName);
            t.id = in.Int();
            t.switch1 = in.Int();
            t.switch2 = in.Int();
        }
        e.writtenKind = e.kind;
    }
    tree1_ = ReadTree(in);
    tree2_ = ReadTree(in);
    for (auto& m : kinds_)
        for (std::int32_t a = 0; a < m.atoms; ++a)
            m.atomRecs[static_cast<std::size_t>(a)].charge = in.Double();
}

} // namespace cnvexp

} // namespace velt::doc
