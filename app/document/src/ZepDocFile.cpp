// The .zep file: a flat sequence of big-endian fields (layout in the
// document file description), written as a whole image and replaced by
// rename, read from a whole image with every count checked.
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/SpeciesTuples.h"
#include "ZepBinary.h"

#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/MagicNo.h"
#include "VeltDB/RestartFile.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kAtmToGPa = 101325.0 / 1e9;

bool IsPressureEnsemble(int ensemble) { return ensemble == 3 || ensemble == 4; }

CString FileTitleOf(const CString& path)
{
    int slash = path.ReverseFind('/');
    return path.Mid(slash + 1);
}

void WriteStages(ZepWriter& w, const StageList& list, int control, double factor)
{
    if (control == 1) {
        w.Int(list.count);
        w.Int(list.interval);
        for (ScheduleNode* p = list.nodes.head; p; p = p->next) {
            w.Int(p->steps);
            w.Double(p->value * factor);
        }
    } else {
        w.Int(0);
        w.Int(list.interval);
    }
}

// Values are divided by the writer's factor, as the base value is, so that
// a stage equal to the base value stays equal to it.
void ReadStages(ZepReader& r, StageList& list, double divisor)
{
    int n = r.Count(r.Int("stage count"), 12, "stage count");
    list.interval = r.Int("sampling interval");
    for (int i = 0; i < n; ++i) {
        int steps = r.Int("stage steps");
        list.Append(steps, r.Double("stage value") / divisor);
    }
}

// The records of a molecule type must match the counts the reader will
// derive from its header; a file written otherwise could not be read.
bool RecordsConsistent(const MolTypeRec* rec)
{
    auto product = [](int a, int b) { return static_cast<long long>(a) * b; };
    return rec->atomList.Length() == product(rec->templates, rec->atoms) &&
           rec->bondList.Length() == rec->bonds &&
           rec->zmatList.Length() == (rec->bonds > 0 ? rec->atoms : 0) &&
           rec->placementList.Length() == product(rec->molecules, rec->atoms);
}

} // namespace

// ------------------------------------------------------------------- writer

int CZepDoc::WriteAssignTree(ZepWriter& w, const PotAssignLib* first)
{
    size_t start = w.Size();
    for (const PotAssignLib* lib = first; lib; lib = lib->next) {
        w.Int(lib->id);
        w.Int(lib->funcCount);
        for (const PotAssignFunc* f = lib->funcs.head; f; f = f->next) {
            w.Int(f->kind);
            w.Chars(f->name, 30);
            w.Chars(f->formula, 80);
            w.Int(f->atomCount);
            w.Int(f->paramCount);
            for (int i = 0; i < f->paramCount; ++i)
                w.Chars(f->paramNames ? f->paramNames[i].text : "", 15);
            w.Int(f->groupCount);
            for (const PotAssignGroup* g = f->groups.head; g; g = g->next) {
                w.Int(g->id);
                w.Int(g->termCount);
                for (const PotAssignTerm* t = g->terms.head; t; t = t->next) {
                    for (int i = 0; i < f->atomCount; ++i)
                        w.Int(t->atoms ? t->atoms[i] : 0);
                    w.Int(t->ownParams);
                    if (t->ownParams == 1)
                        for (int i = 0; i < f->paramCount; ++i)
                            w.Double(t->params ? t->params[i] : 0.0);
                }
            }
        }
    }
    return static_cast<int>(w.Size() - start);
}

std::string CZepDoc::WriteZepBytes(const CString& path)
{
    const CString fileTitle = FileTitleOf(path);
    // A continuation's previous run lies beside the file being written.
    const int slash = path.ReverseFind('/');
    const CString folder = slash < 0 ? CString(".") : slash == 0 ? CString("/") : path.Left(slash);
    for (const MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        if (!RecordsConsistent(rec))
            throw CFileException(CFileException::genericException, -1,
                                 "the molecule-type records do not match their counts");

    if (m_freshStart == 0) {
        if (m_previousName[0] == '\0' && m_outputInterval > 0) {
            m_totalSteps -= m_totalSteps % m_outputInterval;
            m_firstOutputStep = m_outputInterval;
            m_lastOutputStep = m_totalSteps;
        }
        CString title = StripSuffixNoCase(fileTitle, KesEnv::GetTail(KesEnv::TAIL_ZEP));
        if (m_zeputName.CompareNoCase(title) != 0)
            CopyField(m_previousName, 256, m_zeputName);
        UpdateExplicitCell(folder);
    } else {
        std::memset(m_previousName, 0, sizeof m_previousName);
    }

    ZepWriter w;
    m_magic = m_spSupplyCount > 0 ? MagicNo::GetZepMagicNo4Sp() : MagicNo::GetZepMagicNo4Bk();
    w.Int(m_magic);
    w.Int(0);  // the length, filled in last
    w.Chars(m_previousName, 256);
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::memset(m_date, 0, sizeof m_date);
    std::strftime(m_date, sizeof m_date, "%m%d%Y", &local);
    w.Chars(m_date, 8);
    w.Chars(m_comment1, 30);
    w.Chars(m_comment2, 80);
    w.Int(m_previousName[0] != '\0' ? 1 : 0);
    w.Int(m_totalSteps);
    w.Int(m_firstOutputStep);
    w.Int(m_lastOutputStep);
    w.Int(m_outputInterval);
    w.Double(m_timeStep);
    w.Int(m_reservedWord);
    w.Int(m_ensemble);
    w.Int(m_tempControl);
    w.Int(IsPressureEnsemble(m_ensemble) ? m_pressControl : m_cellScheduleOn);
    w.Double(m_temperature);
    WriteStages(w, m_tempStages, m_tempControl, 1.0);

    if (IsPressureEnsemble(m_ensemble)) {
        w.Double(m_pressure * kAtmToGPa);
        WriteStages(w, m_pressStages, m_pressControl, kAtmToGPa);
    } else {
        const bool fresh = m_freshStart != 0;
        switch (m_cellScheduleKind) {
        case 2: m_cellStartValue = fresh ? m_nb * m_cellB : m_explicitCell[1]; break;
        case 3: m_cellStartValue = fresh ? m_nc * m_cellC : m_explicitCell[2]; break;
        default: m_cellStartValue = fresh ? m_na * m_cellA : m_explicitCell[0]; break;
        }
        w.Double(m_cellStartValue);
        WriteStages(w, m_cellStages, m_cellScheduleOn, 1.0);
    }

    m_cellVersion = 1;
    w.Int(m_cellVersion);
    w.Double(m_alpha);
    w.Double(m_beta);
    w.Double(m_gamma);
    w.Double(m_cellA);
    w.Double(m_cellB);
    w.Double(m_cellC);
    w.Int(m_na);
    w.Int(m_nb);
    w.Int(m_nc);
    int placements = 0;
    for (const MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        placements += rec->placementList.Length();
    m_placementCount = placements;
    m_molTypeCount = m_molTypes.Length();
    w.Int(m_placementCount);
    w.Int(m_molTypeCount);
    w.Int(m_atomKindTotal);

    for (const MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
        w.Chars(rec->name, 16);
        w.Int(rec->molecules);
        w.Int(rec->atoms);
        w.Int(rec->bonds);
        w.Int(rec->atomKinds);
        w.Int(rec->templates);
    }
    for (const MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        for (const MolTypeAtom* a = rec->atomList.head; a; a = a->next) {
            w.Int(a->kind);
            w.Chars(a->name, 4);
            w.Double(a->mass);
            w.Double(a->charge);
            w.Double(a->x);
            w.Double(a->y);
            w.Double(a->z);
        }
    for (const MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        for (const MolTypeBond* b = rec->bondList.head; b; b = b->next) {
            w.Int(b->atom1);
            w.Int(b->atom2);
            w.Chars(b->type, 2);
        }
    for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        if (rec->bonds > 0)
            UpdateZmatrix(rec);
    for (const MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        for (const ZmatEntry* z = rec->zmatList.head; z; z = z->next) {
            w.Chars(z->name, 4);
            w.Double(z->length);
            w.Int(z->ref1);
            w.Double(z->angle);
            w.Int(z->ref2);
            w.Double(z->torsion);
            w.Int(z->ref3);
        }
    const bool sp = MagicNo::IsZepSp(m_magic) != 0;
    for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        for (AtomPlacement* p = rec->placementList.head; p; p = p->next) {
            if (sp)
                ClearPlacementVectors(p);
            else
                ClearPlacementFlagOne(p);
            w.Chars(p->name, 4);
            w.Double(p->x);
            w.Double(p->y);
            w.Double(p->z);
            w.Int(p->flag);
            for (double v : p->v1)
                w.Double(v);
            for (double v : p->v2)
                w.Double(v);
        }

    if (sp) {
        m_spSupplyCount = m_spSupplies.Length();
        w.Int(m_spSupplyCount);
        for (const SpSupply* s = m_spSupplies.head; s; s = s->next) {
            w.Double(s->value);
            for (int v : s->words)
                w.Int(v);
            w.Int(s->items.Length());
            for (double v : s->angles)
                w.Double(v);
        }
        for (const SpSupply* s = m_spSupplies.head; s; s = s->next)
            for (const SpSupplyItem* it = s->items.head; it; it = it->next) {
                w.Int(it->kind);
                w.Int(it->count);
            }
        for (double v : m_spValues)
            w.Double(v);
    }

    // Option block 1.
    w.Int(m_optionWord1);
    w.Int(m_otherValue3);
    w.Double(m_potValue1);
    w.Int(m_potValue4);
    w.Double(m_potValue5);
    w.Double(m_otherValue4);
    w.Double(m_otherValue5);
    w.Double(m_optionValue8);
    w.Int(m_potValue3);
    w.Int(m_otherValue6);
    for (auto& row : m_fieldTensor)
        for (double v : row)
            w.Double(v);
    w.Double(m_optionValue9);
    w.Double(m_tolerance1);
    w.Int(m_iterLimit1);
    w.Double(m_tolerance2);
    w.Int(m_iterLimit2);
    w.Int(m_potSwitchA);
    w.Int(m_optionWord2);
    w.Int(m_otherValue7);
    w.Int(m_potSwitchB);
    w.Int(m_outputValue1);
    w.Double(m_optionValue10);
    w.Double(m_potValue2);
    w.Double(m_optionValue11);
    for (int v : m_optionWords3to6)
        w.Int(v);
    for (double v : m_optionValues12to13)
        w.Double(v);
    for (int v : m_optionWords7to11)
        w.Int(v);
    // Option block 2.
    w.Int(m_outputValue2);
    w.Int(m_otherValue1);
    w.Int(m_otherValue2);
    for (int v : m_optionWords12to13)
        w.Int(v);
    w.Int(m_optionWord14);
    w.Int(m_optionWord15);
    w.Int(m_restoreSwitch);
    w.Int(m_potentialSwitch);
    w.Int(m_fileSwitch1);
    w.Int(m_constraintMethod);
    w.Int(m_otherValue8);
    w.Int(m_runMode);
    w.Int(m_otherValue9);
    w.Int(m_takeOver);
    w.Int(m_optionWord18);
    w.Int(m_optionWord19);
    w.Int(m_cellScheduleKind);
    for (int v : m_optionTable1)
        w.Int(v);
    // Option block 3.
    w.Double(m_optionValue14);
    for (double v : m_fieldValues)
        w.Double(v);
    for (double v : m_optionTable2)
        w.Double(v);

    // Potential table.
    w.Int(m_defaultEntryKind);
    w.Double(m_interCutoff);
    w.Double(m_intraCutoff);
    w.Double(m_entryDefaultValue);
    w.Int(m_headerWord);
    w.Double(m_headerValue);
    m_entryCount = m_potTable.Length();
    w.Int(m_entryCount);
    for (PotTableEntry* e = m_potTable.head; e; e = e->next) {
        w.Int(e->kind);
        w.Double(e->cutoff);
        w.Int(e->word);
        w.Double(e->value1);
        w.Double(e->value2);
        w.Int(e->libIndex);
        w.Chars(e->libName, 20);
        e->termCount = e->terms.Length();
        w.Int(e->termCount);
        for (const PotEntryTerm* t = e->terms.head; t; t = t->next) {
            w.Chars(t->name, 30);
            w.Int(t->id);
            w.Int(t->switch1);
            w.Int(t->switch2);
        }
    }
    m_tree1Count = m_tree1.Length();
    w.Int(m_tree1Count);
    WriteAssignTree(w, m_tree1.head);
    m_tree2Count = m_tree2.Length();
    w.Int(m_tree2Count);
    WriteAssignTree(w, m_tree2.head);

    // The charges of the first template molecule of each type, again.
    for (const MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
        int i = 0;
        for (const MolTypeAtom* a = rec->atomList.head; a && i < rec->atoms; a = a->next, ++i)
            w.Double(a->charge);
    }

    w.PutIntAt(4, static_cast<std::int32_t>(w.Size()));
    return std::move(w.Bytes());
}

// ------------------------------------------------------------------- reader

void CZepDoc::ReadAssignTree(ZepReader& r, ZepList<PotAssignLib>& tree, int count)
{
    for (int n = 0; n < count; ++n) {
        auto* lib = new PotAssignLib;
        tree.Append(lib);
        lib->id = r.Int("library node id");
        lib->funcCount = r.Count(r.Int("function count"), 126, "function count");
        for (int i = 0; i < lib->funcCount; ++i) {
            auto* f = new PotAssignFunc;
            lib->funcs.Append(f);
            f->kind = r.Int("function kind");
            r.Chars(f->name, 30, "function name");
            r.Chars(f->formula, 80, "function formula");
            f->atomCount = r.Count(r.Int("function atom count"), 4, "function atom count");
            f->paramCount = r.Count(r.Int("function parameter count"), 15, "function parameter count");
            if (f->paramCount > 0) {
                f->paramNames = new PotAssignFunc::ParamName[static_cast<size_t>(f->paramCount)];
                for (int p = 0; p < f->paramCount; ++p)
                    r.Chars(f->paramNames[p].text, 15, "parameter name");
            }
            f->groupCount = r.Count(r.Int("group count"), 8, "group count");
            for (int g = 0; g < f->groupCount; ++g) {
                auto* group = new PotAssignGroup;
                f->groups.Append(group);
                group->id = r.Int("group id");
                group->termCount =
                    r.Count(r.Int("term count"), 4LL * f->atomCount + 4, "term count");
                for (int t = 0; t < group->termCount; ++t) {
                    auto* term = new PotAssignTerm;
                    group->terms.Append(term);
                    term->atoms = new int[static_cast<size_t>(f->atomCount) + 1];
                    for (int a = 0; a < f->atomCount; ++a)
                        term->atoms[a] = r.Int("term atom");
                    term->ownParams = r.Int("own-parameter flag");
                    if (term->ownParams == 1) {
                        r.Count(f->paramCount, 8, "term parameters");
                        term->params = new double[static_cast<size_t>(f->paramCount) + 1];
                        for (int p = 0; p < f->paramCount; ++p)
                            term->params[p] = r.Double("term parameter");
                    }
                }
            }
        }
    }
}

CZepDoc::LoadResult CZepDoc::LoadZep(const std::string& bytes, const CString& path, CString& error)
{
    const CString fileName = FileTitleOf(path);
    try {
        ZepReader head(bytes, 0, fileName);
        m_magic = head.Int("magic number");
        if (!MagicNo::IsZepFormat(m_magic))
            return LoadResult::notZep;
        const bool oldest = MagicNo::IsZepOldFormat(m_magic) != 0;
        const bool v2 = MagicNo::IsZepV2OrAfter(m_magic) != 0;
        const bool sp = MagicNo::IsZepSp(m_magic) != 0;
        const int titleLength = MagicNo::GetFileTitleLength(m_magic);

        // The oldest layout appends whole blocks; only the last one counts.
        size_t start = 8;
        {
            std::int64_t length = head.Int("block length");
            if (oldest) {
                std::int64_t blockStart = 0;
                if (length < 8)
                    head.Fail("block length");
                while (static_cast<std::int64_t>(bytes.size()) > blockStart + length) {
                    blockStart += length;
                    ZepReader next(bytes, static_cast<size_t>(blockStart) + 4, fileName);
                    length = next.Int("block length");
                    if (length < 8)
                        next.Fail("block length");
                }
                start = static_cast<size_t>(blockStart) + 8;
            }
        }
        ZepReader r(bytes, start, fileName);

        char title[257] = {};
        r.Chars(title, titleLength, "previous-run name");
        CopyField(m_previousName, 256, title);
        // The name of the continued run becomes a file name beside this
        // one: only a plain name is taken.
        {
            CString name(m_previousName);
            if (name == "." || name == ".." || name.FindOneOf("/\\") >= 0)
                r.Fail("previous-run name");
            for (int i = 0; i < name.GetLength(); ++i) {
                unsigned char c = static_cast<unsigned char>(name[i]);
                if (c < 0x20 || c == 0x7f)
                    r.Fail("previous-run name");
            }
        }
        m_freshStart = m_previousName[0] == '\0' ? 1 : 0;
        r.Chars(m_date, 8, "date");
        r.Chars(m_comment1, 30, "comment");
        r.Chars(m_comment2, 80, "comment");
        r.Int("continuation word");
        m_totalSteps = r.Int("total steps");
        m_firstOutputStep = r.Int("first output step");
        m_lastOutputStep = r.Int("last output step");
        m_outputInterval = r.Int("output interval");
        m_timeStep = r.Double("time step");
        m_reservedWord = r.Int("reserved word");
        m_ensemble = r.Int("ensemble");
        m_tempControl = r.Int("temperature control");
        if (IsPressureEnsemble(m_ensemble))
            m_pressControl = r.Int("pressure control");
        else
            m_cellScheduleOn = r.Int("cell schedule switch");
        m_temperature = r.Double("temperature");
        ReadStages(r, m_tempStages, 1.0);
        if (IsPressureEnsemble(m_ensemble)) {
            m_pressure = r.Double("pressure") / kAtmToGPa;
            ReadStages(r, m_pressStages, kAtmToGPa);
        } else {
            m_cellStartValue = r.Double("cell schedule start");
            ReadStages(r, m_cellStages, 1.0);
        }

        const int version = r.Int("cell-block version");
        m_cellVersion = 1;
        m_alpha = r.Double("cell angle");
        m_beta = r.Double("cell angle");
        m_gamma = r.Double("cell angle");
        m_cellA = r.Double("cell length");
        m_cellB = r.Double("cell length");
        m_cellC = r.Double("cell length");
        m_na = r.Int("repeat count");
        m_nb = r.Int("repeat count");
        m_nc = r.Int("repeat count");
        m_placementCount = r.Int("placement count");
        int typeCount = r.Int("molecule-type count");
        m_atomKindTotal = r.Int("atom-kind total");
        if (version == 2 && !oldest) {
            r.Skip(16, "old system name");
            int n = r.Count(r.Int("old atom count"), 48, "old atom count");
            r.Int("old word");
            r.Skip(48LL * n, "old atoms");
        } else if ((version == 3 || version == 4) && !oldest) {
            int kinds = r.Count(r.Int("old kind count"), 36, "old kind count");
            for (int k = 0; k < kinds; ++k) {
                r.Skip(16, "old kind name");
                std::int64_t molecules = r.Int("old molecule count");
                std::int64_t bonds = r.Int("old bond count");
                r.Int("old word");
                std::int64_t atoms = r.Int("old atom count");
                if (molecules < 0 || bonds < 0 || atoms < 0)
                    r.Fail("old kind counts");
                if (atoms > 0 && molecules > static_cast<std::int64_t>(r.Remaining()) / 48 / atoms)
                    r.Fail("old atoms");
                r.Skip(molecules * atoms * 48, "old atoms");
                r.Skip(bonds * 10, "old bonds");
            }
        }
        const bool oldHead = version == 2 && oldest;
        if (oldHead && typeCount > 0)
            --typeCount;
        m_molTypeCount = r.Count(typeCount, 36, "molecule-type count");
        for (int i = 0; i < m_molTypeCount; ++i)
            m_molTypes.Append(new MolTypeRec);
        if (oldHead) {
            r.Skip(16, "old system name");
            m_oldCounts[0] = r.Int("old count");
            m_oldCounts[1] = r.Int("old count");
            for (int i = 0; i < 3; ++i)
                r.Int("old word");
            if (m_oldCounts[0] < 0 || m_oldCounts[1] < 0)
                r.Fail("old counts");
        }
        for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
            r.Chars(rec->name, 16, "molecule-type name");
            rec->molecules = r.Int("molecule count");
            rec->atoms = r.Int("atom count");
            rec->bonds = r.Int("bond count");
            rec->atomKinds = r.Int("atom-kind count");
            rec->templates = r.Int("template count");
            if (rec->molecules < 0 || rec->atoms < 0 || rec->bonds < 0 || rec->templates < 0)
                r.Fail("molecule-type counts");
        }
        if (oldHead)
            r.Skip(48LL * m_oldCounts[1], "old atoms");

        // Records per type: products of two counts, each checked against
        // the bytes left before anything is allocated.
        auto records = [&](std::int64_t a, std::int64_t b, std::int64_t size, const char* what) {
            if (a > 0 && b > static_cast<std::int64_t>(r.Remaining()) / size / a)
                r.Fail(what);
            return static_cast<int>(a * b);
        };
        for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
            int n = records(rec->templates, rec->atoms, 48, "atom records");
            for (int i = 0; i < n; ++i) {
                auto* a = new MolTypeAtom;
                rec->atomList.Append(a);
                a->kind = r.Int("atom kind");
                char name[5];
                r.Chars(name, 4, "atom name");
                CopyAtomName(a->name, name);
                a->mass = r.Double("atom mass");
                a->charge = r.Double("atom charge");
                a->x = r.Double("atom position");
                a->y = r.Double("atom position");
                a->z = r.Double("atom position");
            }
        }
        for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
            int n = records(1, rec->bonds, 10, "bond records");
            for (int i = 0; i < n; ++i) {
                auto* b = new MolTypeBond;
                rec->bondList.Append(b);
                b->atom1 = r.Int("bond atom");
                b->atom2 = r.Int("bond atom");
                r.Chars(b->type, 2, "bond type");
            }
        }
        for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
            if (rec->bonds <= 0)
                continue;
            int n = records(1, rec->atoms, 40, "Z-matrix rows");
            for (int i = 0; i < n; ++i) {
                auto* z = new ZmatEntry;
                rec->zmatList.Append(z);
                char name[5];
                r.Chars(name, 4, "Z-matrix name");
                CopyAtomName(z->name, name);
                z->length = r.Double("Z-matrix value");
                z->ref1 = r.Int("Z-matrix partner");
                z->angle = r.Double("Z-matrix value");
                z->ref2 = r.Int("Z-matrix partner");
                z->torsion = r.Double("Z-matrix value");
                z->ref3 = r.Int("Z-matrix partner");
            }
        }
        if (oldHead) {
            std::int64_t c1 = m_oldCounts[0], c2 = m_oldCounts[1];
            if (c1 > 0 && c2 > static_cast<std::int64_t>(r.Remaining()) / 28 / c1)
                r.Fail("old records");
            r.Skip(c1 * c2 * 28, "old records");
        }
        const int placementSize = v2 ? 80 : 28;
        for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
            int n = records(rec->molecules, rec->atoms, placementSize, "placements");
            for (int i = 0; i < n; ++i) {
                auto* p = new AtomPlacement;
                rec->placementList.Append(p);
                char name[5];
                r.Chars(name, 4, "placement name");
                CopyAtomName(p->name, name);
                p->x = r.Double("placement position");
                p->y = r.Double("placement position");
                p->z = r.Double("placement position");
                if (v2) {
                    p->flag = r.Int("motion flag");
                    for (double& v : p->v1)
                        v = r.Double("placement vector");
                    for (double& v : p->v2)
                        v = r.Double("placement vector");
                }
            }
        }

        if (sp) {
            m_spSupplyCount = r.Count(r.Int("Sp supply count"), 48, "Sp supply count");
            for (int i = 0; i < m_spSupplyCount; ++i) {
                auto* s = new SpSupply;
                m_spSupplies.Append(s);
                s->value = r.Double("Sp supply value");
                for (int& v : s->words)
                    v = r.Int("Sp supply word");
                s->itemCount = r.Int("Sp item count");
                for (double& v : s->angles)
                    v = r.Double("Sp supply angle");
            }
            for (SpSupply* s = m_spSupplies.head; s; s = s->next) {
                int n = r.Count(s->itemCount, 8, "Sp item count");
                for (int i = 0; i < n; ++i) {
                    auto* it = new SpSupplyItem;
                    s->items.Append(it);
                    it->kind = r.Int("Sp item kind");
                    it->count = r.Int("Sp item count");
                }
            }
            for (double& v : m_spValues)
                v = r.Double("Sp value");
        }

        // Option block 1.
        m_optionWord1 = r.Int("option");
        m_otherValue3 = r.Int("option");
        m_potValue1 = r.Double("option");
        m_potValue4 = r.Int("option");
        m_potValue5 = r.Double("option");
        m_otherValue4 = r.Double("option");
        m_otherValue5 = r.Double("option");
        m_optionValue8 = r.Double("option");
        m_potValue3 = r.Int("option");
        m_otherValue6 = r.Int("option");
        for (auto& row : m_fieldTensor)
            for (double& v : row)
                v = r.Double("field tensor");
        r.Double("option");  // option value 9 stays
        m_tolerance1 = r.Double("option");
        m_iterLimit1 = r.Int("option");
        m_tolerance2 = r.Double("option");
        m_iterLimit2 = r.Int("option");
        m_potSwitchA = r.Int("option");
        m_optionWord2 = r.Int("option");
        m_otherValue7 = r.Int("option");
        m_potSwitchB = r.Int("option");
        m_outputValue1 = r.Int("option");
        m_optionValue10 = r.Double("option");
        m_potValue2 = r.Double("option");
        r.Double("option");  // option value 11 stays
        for (int& v : m_optionWords3to6)
            v = r.Int("option");
        for (double& v : m_optionValues12to13)
            v = r.Double("option");
        for (int& v : m_optionWords7to11)
            v = r.Int("option");
        // Option block 2.
        m_outputValue2 = r.Int("option");
        m_otherValue1 = r.Int("option");
        m_otherValue2 = r.Int("option");
        for (int& v : m_optionWords12to13)
            v = r.Int("option");
        m_optionWord14 = r.Int("option");
        r.Int("option");  // option word 15 stays
        const int restore = r.Int("option");
        m_potentialSwitch = r.Int("option");
        m_fileSwitch1 = r.Int("option");
        m_constraintMethod = r.Int("option");
        m_otherValue8 = r.Int("option");
        r.Int("option");
        m_runMode = 0;
        m_otherValue9 = r.Int("option");
        r.Int("option");
        m_takeOver = 0;
        m_optionWord18 = r.Int("option");
        m_optionWord19 = r.Int("option");
        m_cellScheduleKind = r.Int("option");
        for (int& v : m_optionTable1)
            v = r.Int("option table");
        // Option block 3.
        r.Double("option");  // option value 14 stays
        const double field0 = r.Double("field value");
        if (restore == 1)
            m_fieldValues[0] = field0;
        for (int i = 1; i < 17; ++i)
            m_fieldValues[i] = r.Double("field value");
        for (double& v : m_optionTable2)
            v = r.Double("option table");

        // The oldest layout keeps the potential data in a companion file.
        std::string potBytes;
        size_t potStart = r.Position();
        const std::string* source = &bytes;
        CString sourceName = fileName;
        if (oldest) {
            CString zepTail = KesEnv::GetTail(KesEnv::TAIL_ZEP);
            CString potPath = path.Left(path.GetLength() - zepTail.GetLength()) +
                              KesEnv::GetTail(KesEnv::TAIL_POT);
            sourceName = FileTitleOf(potPath);
            if (!platform::ReadWholeFile(platform::ToNativePath(potPath.str()), potBytes)) {
                error.Format("%s: cannot be read", sourceName.GetString());
                return LoadResult::failed;
            }
            ZepReader pot(potBytes, 0, sourceName);
            std::int64_t blockStart = 0;
            pot.Int("magic number");
            std::int64_t length = pot.Int("block length");
            if (length < 8)
                pot.Fail("block length");
            while (static_cast<std::int64_t>(potBytes.size()) > blockStart + length) {
                blockStart += length;
                ZepReader next(potBytes, static_cast<size_t>(blockStart) + 4, sourceName);
                length = next.Int("block length");
                if (length < 8)
                    next.Fail("block length");
            }
            potStart = static_cast<size_t>(blockStart) + 8 + 42;
            source = &potBytes;
        }
        ZepReader p(*source, std::min(potStart, source->size()), sourceName);
        if (potStart > source->size())
            p.Fail("potential data");

        p.Int("default entry kind");
        m_interCutoff = p.Double("intermolecular cut-off");
        p.Double("intramolecular cut-off");
        p.Double("entry default value");
        p.Int("header word");
        m_headerWord = 1;
        p.Double("header value");
        const int entrySize = v2 ? 60 : 52;
        m_entryCount = p.Count(p.Int("entry count"), entrySize, "entry count");
        for (int i = 0; i < m_entryCount; ++i) {
            auto* e = new PotTableEntry;
            m_potTable.Append(e);
            e->kind = p.Int("entry kind");
            if (e->kind == 3)
                e->kind = 2;
            e->cutoff = p.Double("entry cut-off");
            e->word = p.Int("entry word");
            e->value1 = p.Double("entry value");
            e->value2 = v2 ? p.Double("entry value") : e->value1;
            e->libIndex = p.Int("library index");
            p.Chars(e->libName, 20, "library name");
            e->termCount = p.Count(p.Int("term count"), 42, "term count");
            for (int t = 0; t < e->termCount; ++t) {
                auto* term = new PotEntryTerm;
                e->terms.Append(term);
                p.Chars(term->name, 30, "term name");
                term->id = p.Int("term id");
                term->switch1 = p.Int("term switch");
                term->switch2 = p.Int("term switch");
            }
        }
        // Bind the entries: the bonded types first, then pairs or triples.
        m_intraCount = std::min(CountBondedTypes(), m_entryCount);
        m_interCount = m_entryCount - m_intraCount;
        PotTableEntry* e = m_potTable.head;
        int t = 0;
        for (MolTypeRec* rec = m_molTypes.head; rec && e; rec = rec->next, ++t)
            if (rec->bonds > 0) {
                e->index = t;
                e->species1 = rec;
                e = e->next;
            }
        const int n = m_molTypeCount;
        if (m_threeBody && m_interCount == n * (n + 1) / 2)
            m_threeBody = 0;
        BindInterEntries(e);

        m_tree1Count = p.Count(p.Int("tree count"), 8, "tree count");
        ReadAssignTree(p, m_tree1, m_tree1Count);
        m_tree2Count = p.Count(p.Int("tree count"), 8, "tree count");
        ReadAssignTree(p, m_tree2, m_tree2Count);

        for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
            int i = 0;
            for (MolTypeAtom* a = rec->atomList.head; a && i < rec->atoms; a = a->next, ++i)
                a->charge = p.Double("charge");
        }
    } catch (const ZepReadError& e) {
        error = e.what();
        return LoadResult::failed;
    }

    UpdateExplicitCell();
    m_zeputName = StripSuffixNoCase(fileName, KesEnv::GetTail(KesEnv::TAIL_ZEP));
    return LoadResult::ok;
}

// ------------------------------------------------------------ explicit cell

BOOL CZepDoc::ReadRestartCell(const CString& folder)
{
    CString path;
    path.Format("%s/%s%s", folder.GetString(), m_previousName,
                KesEnv::GetTail(KesEnv::TAIL_RST).GetString());
    velt::db::RestartData restart;
    try {
        restart = velt::db::RestartFile::ReadFile(platform::ToNativePath(path.str()));
    } catch (const velt::base::ByteReadError&) {
        return FALSE;
    }
    // A restart file of another system does not give this one its cell.
    if (restart.atoms != m_placementCount)
        return FALSE;
    const auto& m = restart.h;
    // The matrix is stored row by row with the cell vectors as its columns:
    // the lengths are the column norms (the diagonal only for a right-angled
    // cell).
    for (int k = 0; k < 3; ++k)
        m_explicitCell[k] = std::sqrt(m[k] * m[k] + m[3 + k] * m[3 + k] + m[6 + k] * m[6 + k]);
    return TRUE;
}

void CZepDoc::UpdateExplicitCell(const CString& folder)
{
    if (m_freshStart == 0 && m_spSupplyCount == 0 && ReadRestartCell(folder))
        return;
    m_explicitCell[0] = m_na * m_cellA;
    m_explicitCell[1] = m_nb * m_cellB;
    m_explicitCell[2] = m_nc * m_cellC;
}
