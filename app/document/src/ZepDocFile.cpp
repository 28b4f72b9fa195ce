// The .zep file: a flat sequence of big-endian fields (layout in the
// document file description), written as a whole image and replaced by
// rename, read from a whole image with every count checked.
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/SpeciesTuples.h"
#include "VeltDocument/ZepSettings.h"
#include "ZepWalk.h"

#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/MagicNo.h"
#include "VeltDB/RestartFile.h"
#include "VeltBS/Units.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

using namespace velt::base;
using namespace velt::db;

namespace velt::doc {

namespace {

using velt::base::ByteReader;

constexpr double kAtmToGPa = velt::base::units::kGPaPerAtm;

bool IsPressureEnsemble(int ensemble)
{
    return ensemble == 3 || ensemble == 4;
}

CString FileTitleOf(const CString& path)
{
    int slash = path.ReverseFind('/');
    return path.Mid(slash + 1);
}

// Without its schedule a list keeps only its interval. Values are divided
// by the factor on reading, as the base value is, so that a stage equal to
// the base value stays equal to it.
void WalkStages(ZepWalk& io, StageList& list, int control, double factor)
{
    int n = control == 1 ? list.count : 0;
    io.Count(n, ZepField::kStage, "stage count");
    io.Int(list.interval, "sampling interval");
    if (io.Reading()) {
        for (int i = 0; i < n; ++i) {
            int steps = 0;
            double value = 0.0;
            io.Int(steps, "stage steps");
            io.Scaled(value, factor, "stage value");
            list.Append(steps, value);
        }
    } else if (n > 0) {
        for (ScheduleNode* p = list.nodes.head; p; p = p->next) {
            io.Int(p->steps, "stage steps");
            io.Scaled(p->value, factor, "stage value");
        }
    }
}

void WalkAssignTree(ZepWalk& io, ZepList<PotAssignLib>& tree, int count)
{
    io.List(tree, count, [&](PotAssignLib& lib) {
        io.Int(lib.id, "library node id");
        io.Count(lib.funcCount, ZepField::kFunction, "function count");
        io.List(lib.funcs, lib.funcCount, [&](PotAssignFunc& f) {
            io.Int(f.kind, "function kind");
            io.Chars(f.name, ZepField::kFunctionName, "function name");
            io.Chars(f.formula, ZepField::kFormula, "function formula");
            io.Count(f.atomCount, 4, "function atom count");
            io.Count(f.paramCount, ZepField::kParamName, "function parameter count");
            if (io.Reading() && f.paramCount > 0)
                f.paramNames = new PotAssignFunc::ParamName[static_cast<size_t>(f.paramCount)];
            for (int p = 0; p < f.paramCount; ++p) {
                PotAssignFunc::ParamName none;
                io.Chars(f.paramNames ? f.paramNames[p].text : none.text, ZepField::kParamName, "parameter name");
            }
            io.Count(f.groupCount, ZepField::kGroup, "group count");
            io.List(f.groups, f.groupCount, [&](PotAssignGroup& g) {
                io.Int(g.id, "group id");
                io.Count(g.termCount, 4LL * f.atomCount + 4, "term count");
                io.List(g.terms, g.termCount, [&](PotAssignTerm& t) {
                    if (io.Reading())
                        t.atoms = new int[static_cast<size_t>(f.atomCount) + 1];
                    for (int a = 0; a < f.atomCount; ++a) {
                        int v = t.atoms ? t.atoms[a] : 0;
                        io.Int(v, "term atom");
                        if (t.atoms)
                            t.atoms[a] = v;
                    }
                    io.Int(t.ownParams, "own-parameter flag");
                    if (t.ownParams != 1)
                        return;
                    if (io.Reading()) {
                        io.In().Count(f.paramCount, 8, "term parameters");
                        t.params = new double[static_cast<size_t>(f.paramCount) + 1];
                    }
                    for (int p = 0; p < f.paramCount; ++p) {
                        double v = t.params ? t.params[p] : 0.0;
                        io.Double(v, "term parameter");
                        if (t.params)
                            t.params[p] = v;
                    }
                });
            });
        });
    });
}

// The records of a molecule type must match the counts the reader will
// derive from its header; a file written otherwise could not be read.
bool RecordsConsistent(const MolTypeRec* rec)
{
    auto product = [](int a, int b) { return static_cast<long long>(a) * b; };
    return rec->atomList.Length() == product(rec->templates, rec->atoms) && rec->bondList.Length() == rec->bonds &&
        rec->zmatList.Length() == (rec->bonds > 0 ? rec->atoms : 0) &&
        rec->placementList.Length() == product(rec->molecules, rec->atoms);
}

// Records per type, a product of two counts: checked against the bytes left
// before anything is allocated (the writer walks the lists as they are).
int Records(ZepWalk& io, std::int64_t a, std::int64_t b, std::int64_t recordBytes, const char* what)
{
    if (!io.Reading())
        return 0;
    if (a > 0 && b > static_cast<std::int64_t>(io.In().Remaining()) / recordBytes / a)
        io.In().Fail(std::string("bad or missing ") + what);
    return static_cast<int>(a * b);
}

// The oldest layout appends whole blocks (magic, length, data) to the file;
// only the last one counts. Answers where its data starts.
std::size_t LastBlockStart(const std::string& bytes, const std::string& name)
{
    ByteReader first(bytes, name);
    first.Skip(4, "magic number");
    std::int64_t length = first.Int("block length");
    if (length < 8)
        first.Fail("bad block length");
    std::int64_t blockStart = 0;
    while (static_cast<std::int64_t>(bytes.size()) > blockStart + length) {
        blockStart += length;
        ByteReader next(bytes, name);
        next.Skip(blockStart + 4, "block length");
        length = next.Int("block length");
        if (length < 8)
            next.Fail("bad block length");
    }
    return static_cast<std::size_t>(blockStart) + 8;
}

// The oldest layout's blocks follow one another to the end of the file,
// each opening with a magic and its own length; the bytes of all of them
// from the one at start on. A block shorter than its own head, or more
// blocks than saves ever made, make no such file.
platform::HeadVerdict BlockChainVerdict(const platform::FileHead& head, std::uint32_t firstLength)
{
    constexpr int kMostBlocks = 1 << 16;
    std::uint64_t blockStart = 0, length = firstLength;
    for (int block = 1;; ++block) {
        if (length < 8)
            return platform::HeadVerdict::Refuse("its block at byte " + std::to_string(blockStart) +
                                                 " gives the length " + std::to_string(length) +
                                                 ", less than the block's own head");
        if (head.Size() <= blockStart + length)
            return platform::HeadVerdict::Holds(blockStart + length);
        if (block == kMostBlocks)
            return platform::HeadVerdict::Refuse("it holds more than " + std::to_string(kMostBlocks) + " blocks");
        blockStart += length;
        const std::string word = head.Bytes(blockStart + 4, 4);
        if (word.size() < 4)
            return platform::HeadVerdict::Holds(head.Size());
        length = static_cast<std::uint32_t>(LoadBigInt(word.data()));
    }
}

} // namespace

platform::HeadVerdict CZepDoc::JudgeHead(const platform::FileHead& head)
{
    const std::string first = head.Bytes(0, 8);
    // Too short for a head: the reader says where it ends.
    if (first.size() < 4)
        return platform::HeadVerdict::Holds(first.size());
    const int magic = LoadBigInt(first.data());
    if (!MagicNo::IsZepFormat(magic))
        return platform::HeadVerdict::Refuse(kNotZepCause);
    if (first.size() < 8)
        return platform::HeadVerdict::Holds(first.size());
    // The word is written as a signed int; files up to 4 GB keep it whole.
    const auto length = static_cast<std::uint32_t>(LoadBigInt(first.data() + 4));
    if (MagicNo::IsZepOldFormat(magic))
        return BlockChainVerdict(head, length);
    return platform::HeadVerdict::Holds(length);
}

// ------------------------------------------------------------------- blocks

void ZepDocFields::WalkRun(ZepWalk& io)
{
    io.Chars(m_previousName, static_cast<std::size_t>(MagicNo::GetFileTitleLength(m_magic)), "previous-run name");
    io.Chars(m_date, ZepField::kDate, "date");
    io.Chars(m_comment1, ZepField::kComment1, "comment");
    io.Chars(m_comment2, ZepField::kComment2, "comment");
    // Derived from the name: a continuation has a previous run.
    int continuation = m_previousName[0] != '\0' ? 1 : 0;
    io.Unread(continuation, "continuation word");
    io.Int(m_totalSteps, "total steps");
    io.Int(m_firstOutputStep, "first output step");
    io.Int(m_lastOutputStep, "last output step");
    io.Int(m_outputInterval, "output interval");
    // Steps count from the run's start: a negative one is no step of it,
    // and the output arithmetic must not run out of the int range.
    if (io.Reading() && (m_totalSteps < 0 || m_firstOutputStep < 0 || m_lastOutputStep < 0))
        io.In().Fail("negative step counts (total " + std::to_string(m_totalSteps) + ", first output " +
                     std::to_string(m_firstOutputStep) + ", last output " + std::to_string(m_lastOutputStep) + ")");
    io.Double(m_timeStep, "time step");
    io.Int(m_reservedWord, "reserved word");
    io.Int(m_ensemble, "ensemble");
    io.Int(m_tempControl, "temperature control");
    const bool pressure = IsPressureEnsemble(m_ensemble);
    io.Int(pressure ? m_pressControl : m_cellScheduleOn, pressure ? "pressure control" : "cell schedule switch");
    io.Double(m_temperature, "temperature");
    WalkStages(io, m_tempStages, m_tempControl, 1.0);
    if (pressure) {
        io.Scaled(m_pressure, kAtmToGPa, "pressure");
        WalkStages(io, m_pressStages, m_pressControl, kAtmToGPa);
    } else {
        io.Double(m_cellStartValue, "cell schedule start");
        WalkStages(io, m_cellStages, m_cellScheduleOn, 1.0);
    }
}

void ZepDocFields::WalkCell(ZepWalk& io, int& version, int& typeCount)
{
    io.Int(version, "cell-block version");
    for (double* v : {&m_alpha, &m_beta, &m_gamma})
        io.Double(*v, "cell angle");
    for (double* v : {&m_cellA, &m_cellB, &m_cellC})
        io.Double(*v, "cell length");
    for (int* v : {&m_na, &m_nb, &m_nc})
        io.Int(*v, "repeat count");
    io.Int(m_placementCount, "placement count");
    io.Int(typeCount, "molecule-type count");
    io.Int(m_atomKindTotal, "atom-kind total");
}

void ZepDocFields::WalkTypeHeads(ZepWalk& io)
{
    for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
        io.Chars(rec->name, ZepField::kTypeName, "molecule-type name");
        io.Int(rec->molecules, "molecule count");
        io.Int(rec->atoms, "atom count");
        io.Int(rec->bonds, "bond count");
        io.Int(rec->atomKinds, "atom-kind count");
        io.Int(rec->templates, "template count");
        if (rec->molecules < 0 || rec->atoms < 0 || rec->bonds < 0 || rec->templates < 0)
            io.In().Fail("bad molecule-type counts");
    }
}

void ZepDocFields::WalkTypeRecords(ZepWalk& io)
{
    for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        io.List(rec->atomList, Records(io, rec->templates, rec->atoms, ZepField::kTypeAtom, "atom records"),
                [&](MolTypeAtom& a) {
                    io.Int(a.kind, "atom kind");
                    io.AtomName(a.name, "atom name");
                    io.Double(a.mass, "atom mass");
                    io.Double(a.charge, "atom charge");
                    for (double* v : {&a.x, &a.y, &a.z})
                        io.Double(*v, "atom position");
                });
    for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        io.List(rec->bondList, Records(io, 1, rec->bonds, ZepField::kBond, "bond records"), [&](MolTypeBond& b) {
            io.Int(b.atom1, "bond atom");
            io.Int(b.atom2, "bond atom");
            io.Chars(b.type, ZepField::kBondType, "bond type");
        });
    for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
        if (rec->bonds <= 0)
            continue;
        io.List(rec->zmatList, Records(io, 1, rec->atoms, ZepField::kZmatRow, "Z-matrix rows"), [&](ZmatEntry& z) {
            io.AtomName(z.name, "Z-matrix name");
            io.Double(z.length, "Z-matrix value");
            io.Int(z.ref1, "Z-matrix partner");
            io.Double(z.angle, "Z-matrix value");
            io.Int(z.ref2, "Z-matrix partner");
            io.Double(z.torsion, "Z-matrix value");
            io.Int(z.ref3, "Z-matrix partner");
        });
    }
}

void ZepDocFields::WalkPlacements(ZepWalk& io, bool full)
{
    const std::int64_t size = full ? ZepField::kPlacement : ZepField::kOldPlacement;
    for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        io.List(rec->placementList, Records(io, rec->molecules, rec->atoms, size, "placements"), [&](AtomPlacement& p) {
            io.AtomName(p.name, "placement name");
            for (double* v : {&p.x, &p.y, &p.z})
                io.Double(*v, "placement position");
            if (!full)
                return;
            io.Int(p.flag, "motion flag");
            io.Doubles(p.v1, "placement vector");
            io.Doubles(p.v2, "placement vector");
        });
}

void ZepDocFields::WalkSupplies(ZepWalk& io)
{
    io.Count(m_spSupplyCount, ZepField::kSupply, "Sp supply count");
    io.List(m_spSupplies, m_spSupplyCount, [&](SpSupply& s) {
        io.Double(s.value, "Sp supply value");
        io.Ints(s.words, "Sp supply word");
        if (!io.Reading())
            s.itemCount = s.items.Length();
        io.Int(s.itemCount, "Sp item count");
        io.Doubles(s.angles, "Sp supply angle");
    });
    for (SpSupply* s = m_spSupplies.head; s; s = s->next) {
        const int n =
            io.Reading() ? static_cast<int>(io.In().Count(s->itemCount, ZepField::kSupplyItem, "Sp item count")) : 0;
        io.List(s->items, n, [&](SpSupplyItem& it) {
            io.Int(it.kind, "Sp item kind");
            io.Int(it.count, "Sp item count");
        });
    }
    io.Doubles(m_spValues, "Sp value");
}

// Three option blocks: 42 values after option word 1, 128 ints, 128 doubles.
// Values the document does not take back on reading keep its own.
void ZepDocFields::WalkOptions(ZepWalk& io)
{
    io.Int(m_optionWord1, "option");
    io.Int(m_otherValue3, "option");
    io.Double(m_potValue1, "option");
    io.Int(m_potValue4, "option");
    io.Double(m_potValue5, "option");
    io.Double(m_otherValue4, "option");
    io.Double(m_otherValue5, "option");
    io.Double(m_optionValue8, "option");
    io.Int(m_potValue3, "option");
    io.Int(m_otherValue6, "option");
    for (auto& row : m_fieldTensor)
        io.Doubles(row, "field tensor");
    io.Unread(m_optionValue9, "option");
    io.Double(m_tolerance1, "option");
    io.Int(m_iterLimit1, "option");
    io.Double(m_tolerance2, "option");
    io.Int(m_iterLimit2, "option");
    io.Int(m_potSwitchA, "option");
    io.Int(m_optionWord2, "option");
    io.Int(m_otherValue7, "option");
    io.Int(m_potSwitchB, "option");
    io.Int(m_outputValue1, "option");
    io.Double(m_optionValue10, "option");
    io.Double(m_potValue2, "option");
    io.Unread(m_optionValue11, "option");
    io.Ints(m_optionWords3to6, "option");
    io.Doubles(m_optionValues12to13, "option");
    io.Ints(m_optionWords7to11, "option");

    io.Int(m_outputValue2, "option");
    io.Int(m_otherValue1, "option");
    io.Int(m_otherValue2, "option");
    io.Ints(m_optionWords12to13, "option");
    io.Int(m_optionWord14, "option");
    io.Unread(m_optionWord15, "option");
    // The stored switch decides whether the document takes the first field
    // value.
    int restore = m_restoreSwitch;
    io.Int(restore, "option");
    if (io.AsStored())
        m_restoreSwitch = restore;
    io.Int(m_potentialSwitch, "option");
    io.Int(m_fileSwitch1, "option");
    io.Int(m_constraintMethod, "option");
    io.Int(m_otherValue8, "option");
    io.Unread(m_runMode, "option");
    io.Int(m_otherValue9, "option");
    io.Unread(m_takeOver, "option");
    io.Int(m_optionWord18, "option");
    io.Int(m_optionWord19, "option");
    io.Int(m_cellScheduleKind, "option");
    io.Ints(m_optionTable1, "option table");

    io.Unread(m_optionValue14, "option");
    double field0 = m_fieldValues[0];
    io.Double(field0, "field value");
    if (!io.Reading() || io.AsStored() || restore == 1)
        m_fieldValues[0] = field0;
    for (int i = 1; i < 17; ++i)
        io.Double(m_fieldValues[i], "field value");
    io.Doubles(m_optionTable2, "option table");
}

void ZepDocFields::WalkEntries(ZepWalk& io, bool twoValues)
{
    io.Unread(m_defaultEntryKind, "default entry kind");
    io.Double(m_interCutoff, "intermolecular cut-off");
    io.Unread(m_intraCutoff, "intramolecular cut-off");
    io.Unread(m_entryDefaultValue, "entry default value");
    io.Unread(m_headerWord, "header word");
    io.Unread(m_headerValue, "header value");
    if (!io.Reading())
        m_entryCount = m_potTable.Length();
    io.Count(m_entryCount, twoValues ? ZepField::kEntry : ZepField::kOldEntry, "entry count");
    io.List(m_potTable, m_entryCount, [&](PotTableEntry& e) {
        io.Int(e.kind, "entry kind");
        if (io.Reading() && e.kind == 3)
            e.kind = 2;
        io.Double(e.cutoff, "entry cut-off");
        io.Int(e.word, "entry word");
        io.Double(e.value1, "entry value");
        if (twoValues)
            io.Double(e.value2, "entry value");
        else
            e.value2 = e.value1;
        io.Int(e.libIndex, "library index");
        io.Chars(e.libName, ZepField::kLibraryName, "library name");
        if (!io.Reading())
            e.termCount = e.terms.Length();
        io.Count(e.termCount, ZepField::kEntryTerm, "term count");
        io.List(e.terms, e.termCount, [&](PotEntryTerm& t) {
            io.Chars(t.name, ZepField::kTermName, "term name");
            io.Int(t.id, "term id");
            io.Int(t.switch1, "term switch");
            io.Int(t.switch2, "term switch");
        });
    });
}

void ZepDocFields::WalkTrees(ZepWalk& io)
{
    for (auto [tree, count] : {std::pair {&m_tree1, &m_tree1Count}, std::pair {&m_tree2, &m_tree2Count}}) {
        if (!io.Reading())
            *count = tree->Length();
        io.Count(*count, ZepField::kTreeNode, "tree count");
        WalkAssignTree(io, *tree, *count);
    }
}

// The charges of the first template molecule of each type, again.
void ZepDocFields::WalkCharges(ZepWalk& io)
{
    for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
        int i = 0;
        for (MolTypeAtom* a = rec->atomList.head; a && i < rec->atoms; a = a->next, ++i)
            io.Double(a->charge, "charge");
    }
}

// ------------------------------------------------------------- read parts

void ZepDocFields::ReadZepFirstPart(ZepWalk& io, bool oldest)
{
    ByteReader& r = io.In();
    const bool v2 = MagicNo::IsZepV2OrAfter(m_magic) != 0;
    const bool sp = MagicNo::IsZepSp(m_magic) != 0;
    std::memset(m_previousName, 0, sizeof m_previousName);
    WalkRun(io);
    int version = 0, typeCount = 0;
    WalkCell(io, version, typeCount);
    // Obsolete cell blocks of old files: the molecule types describe the system.
    if (version == 2 && !oldest) {
        r.Skip(16, "old system name");
        const std::int64_t n = r.Count(r.Int("old atom count"), 48, "old atom count");
        r.Int("old word");
        r.Skip(48 * n, "old atoms");
    } else if ((version == 3 || version == 4) && !oldest) {
        const std::int64_t kinds = r.Count(r.Int("old kind count"), 36, "old kind count");
        for (std::int64_t k = 0; k < kinds; ++k) {
            r.Skip(16, "old kind name");
            std::int64_t molecules = r.Int("old molecule count");
            std::int64_t bonds = r.Int("old bond count");
            r.Int("old word");
            std::int64_t atoms = r.Int("old atom count");
            if (molecules < 0 || bonds < 0 || atoms < 0)
                r.Fail("bad old kind counts");
            if (atoms > 0 && molecules > static_cast<std::int64_t>(r.Remaining()) / 48 / atoms)
                r.Fail("bad or missing old atoms");
            r.Skip(molecules * atoms * 48, "old atoms");
            r.Skip(bonds * 10, "old bonds");
        }
    }
    const bool oldHead = version == 2 && oldest;
    if (oldHead && typeCount > 0)
        --typeCount;
    m_molTypeCount = static_cast<int>(r.Count(typeCount, ZepField::kTypeHead, "molecule-type count"));
    for (int i = 0; i < m_molTypeCount; ++i)
        m_molTypes.Append(new MolTypeRec);
    if (oldHead) {
        r.Skip(16, "old system name");
        m_oldCounts[0] = r.Int("old count");
        m_oldCounts[1] = r.Int("old count");
        for (int i = 0; i < 3; ++i)
            r.Int("old word");
        if (m_oldCounts[0] < 0 || m_oldCounts[1] < 0)
            r.Fail("bad old counts");
    }
    WalkTypeHeads(io);
    if (oldHead)
        r.Skip(48LL * m_oldCounts[1], "old atoms");
    WalkTypeRecords(io);
    if (oldHead) {
        std::int64_t c1 = m_oldCounts[0], c2 = m_oldCounts[1];
        if (c1 > 0 && c2 > static_cast<std::int64_t>(r.Remaining()) / 28 / c1)
            r.Fail("bad or missing old records");
        r.Skip(c1 * c2 * 28, "old records");
    }
    WalkPlacements(io, v2);
    if (sp)
        WalkSupplies(io);
    WalkOptions(io);
}

void ZepDocFields::ReadZepPotentialPart(ZepWalk& io, bool twoValues)
{
    WalkEntries(io, twoValues);
    WalkTrees(io);
    WalkCharges(io);
}

// ------------------------------------------------------------------- writer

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

    // What the writer normalises before the walk.
    m_magic = m_spSupplyCount > 0 ? MagicNo::GetZepMagicNo4Sp() : MagicNo::GetZepMagicNo4Bk();
    const bool sp = MagicNo::IsZepSp(m_magic) != 0;
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::memset(m_date, 0, sizeof m_date);
    std::strftime(m_date, sizeof m_date, "%m%d%Y", &local);
    if (!IsPressureEnsemble(m_ensemble)) {
        const bool fresh = m_freshStart != 0;
        switch (m_cellScheduleKind) {
        case 2: m_cellStartValue = fresh ? m_nb * m_cellB : m_explicitCell[1]; break;
        case 3: m_cellStartValue = fresh ? m_nc * m_cellC : m_explicitCell[2]; break;
        default: m_cellStartValue = fresh ? m_na * m_cellA : m_explicitCell[0]; break;
        }
    }
    m_cellVersion = 1;
    int placements = 0;
    for (const MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next)
        placements += rec->placementList.Length();
    m_placementCount = placements;
    m_molTypeCount = m_molTypes.Length();
    for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
        if (rec->bonds > 0)
            UpdateZmatrix(rec);
        for (AtomPlacement* p = rec->placementList.head; p; p = p->next) {
            if (sp)
                ClearPlacementVectors(p);
            else
                ClearPlacementFlagOne(p);
        }
    }
    m_spSupplyCount = m_spSupplies.Length();

    velt::base::ByteStringWriter w;
    w.Int(m_magic);
    w.Int(0); // the length, filled in last
    ZepWalk io(w);
    WalkRun(io);
    int version = m_cellVersion, typeCount = m_molTypeCount;
    WalkCell(io, version, typeCount);
    WalkTypeHeads(io);
    WalkTypeRecords(io);
    WalkPlacements(io, true);
    if (sp)
        WalkSupplies(io);
    WalkOptions(io);
    WalkEntries(io, true);
    WalkTrees(io);
    WalkCharges(io);
    // The length word holds the file's size; a document beyond what it can
    // say would be refused by its own head on reading.
    if (w.Size() > std::numeric_limits<std::uint32_t>::max()) {
        CFileException e(CFileException::diskFull, -1, path);
        e.m_strDetail.Format("the document takes %s, more than an MD input document holds (4 GB)",
                             platform::SizeText(w.Size()).c_str());
        throw e;
    }
    w.PutIntAt(4, static_cast<std::int32_t>(static_cast<std::uint32_t>(w.Size())));
    return w.Take();
}

// ------------------------------------------------------------------- reader

CZepDoc::LoadResult CZepDoc::LoadZep(const std::string& bytes, const CString& path, CString& error)
{
    const CString fileName = FileTitleOf(path);
    try {
        ByteReader head(bytes, fileName.str());
        m_magic = head.Int("magic number");
        if (!MagicNo::IsZepFormat(m_magic)) {
            error = fileName;
            return LoadResult::notZep;
        }
        const bool oldest = MagicNo::IsZepOldFormat(m_magic) != 0;
        const bool v2 = MagicNo::IsZepV2OrAfter(m_magic) != 0;
        head.Int("block length");
        ByteReader r(bytes, fileName.str());
        r.Skip(static_cast<std::int64_t>(oldest ? LastBlockStart(bytes, fileName.str()) : 8), "start of data");
        ZepWalk io(r);

        ReadZepFirstPart(io, oldest);
        // The name of the continued run becomes a file name beside this
        // one: only a plain name is taken.
        if (m_previousName[0] != '\0' && !IsPlainRunName(m_previousName))
            r.Fail("the previous-run name is not a plain file name");
        m_freshStart = m_previousName[0] == '\0' ? 1 : 0;
        m_cellVersion = 1;
        m_runMode = 0;
        m_takeOver = 0;

        // The oldest layout keeps the potential data in a companion file.
        std::string potBytes;
        std::size_t potStart = r.Position();
        const std::string* source = &bytes;
        CString sourceName = fileName;
        if (oldest) {
            CString zepTail = KesEnv::GetTail(KesEnv::TAIL_ZEP);
            CString potPath = path.Left(path.GetLength() - zepTail.GetLength()) + KesEnv::GetTail(KesEnv::TAIL_POT);
            sourceName = FileTitleOf(potPath);
            auto chain = [](const platform::FileHead& h) {
                const std::string first = h.Bytes(0, 8);
                return first.size() < 8
                    ? platform::HeadVerdict::Holds(first.size())
                    : BlockChainVerdict(h, static_cast<std::uint32_t>(LoadBigInt(first.data() + 4)));
            };
            if (CFileException e; !platform::ReadFileByHead(platform::ToNativePath(potPath.str()), potBytes, chain,
                                                            kFileLimit, &e)) {
                error.Format("%s: %s", sourceName.GetString(), e.DescribeCause().GetString());
                return LoadResult::failed;
            }
            // Its blocks carry 42 bytes of their own before the potential data.
            potStart = LastBlockStart(potBytes, sourceName.str()) + 42;
            source = &potBytes;
        }
        ByteReader p(*source, sourceName.str());
        p.Skip(static_cast<std::int64_t>(potStart), "potential data");
        ZepWalk pio(p);

        ReadZepPotentialPart(pio, v2);
        m_headerWord = 1;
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
        // The file does not say which table it holds; its entry count does,
        // except where n types have as many pairs as triples (n = 5): there
        // the three-body setting decides, as it did when the table was made.
        const int n = m_molTypeCount;
        const bool pairs = m_interCount == InterEntryCount(n, false);
        const bool triples = n > 2 && m_interCount == InterEntryCount(n, true);
        if (pairs != triples)
            m_threeBody = triples ? 1 : 0;
        else if (pairs)
            m_threeBody = g_bPot3 ? 1 : 0;
        BindInterEntries(e);
    } catch (const velt::base::ByteReadError& e) {
        error = e.what();
        return LoadResult::failed;
    }

    UpdateExplicitCell();
    // A file written before the origin of the cut-off was kept: a cut-off
    // other than the default of its cell was the user's.
    if (int& origin = m_optionTable1[kCutoffOriginWord]; origin != kCutoffFollowsCell && origin != kCutoffTyped) {
        double cutoff = 0.0;
        origin = DefaultInterCutoff(m_spSupplyCount > 0, cutoff) && std::fabs(cutoff - m_interCutoff) <= 1e-9 * cutoff
            ? kCutoffFollowsCell
            : kCutoffTyped;
    }
    m_zeputName = StripSuffixNoCase(fileName, KesEnv::GetTail(KesEnv::TAIL_ZEP));
    return LoadResult::ok;
}

// ------------------------------------------------------------ explicit cell

BOOL CZepDoc::ReadRestartCell(const CString& folder)
{
    CString path;
    path.Format("%s/%s%s", folder.GetString(), m_previousName, KesEnv::GetTail(KesEnv::TAIL_RST).GetString());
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

} // namespace velt::doc
