#include "VeltDocument/CnvExp.h"

#include "VeltBS/ByteCodec.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/MagicNo.h"
#include "platform/CLocale.h"
#include "platform/File.h"
#include "platform/Paths.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// A failed conversion: the code the callers show and the detail text.
struct Failure {
    int code;
    std::string text;
};

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = platform::VFormatC(fmt, args);
    va_end(args);
    return s;
}

// A field that runs past the end of the .zep, or a count whose records
// cannot fit into what remains; the phase that read it gives the code.
struct ShortZep {};

// Big-endian fields of the .zep image, every read bounded by what remains.
class ZepCursor {
public:
    explicit ZepCursor(const std::string& bytes) : bytes_(bytes) {}

    std::int32_t Int()
    {
        const unsigned char* p = Take(4);
        return static_cast<std::int32_t>((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                                         (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]));
    }
    double Double()
    {
        const unsigned char* p = Take(8);
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i)
            u = (u << 8) | p[i];
        return std::bit_cast<double>(u);
    }
    // n bytes as they stand.
    std::string Chars(std::size_t n)
    {
        const unsigned char* p = Take(n);
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    void Skip(std::int64_t n)
    {
        if (n < 0)
            throw ShortZep{};
        Take(static_cast<std::size_t>(n));
    }
    // A count of records of at least `each` bytes: never negative and never
    // more records than the remaining bytes can hold.
    std::int32_t Count(std::int64_t n, std::int64_t each) const
    {
        if (n < 0 || (each > 0 && n > static_cast<std::int64_t>(Remaining()) / each))
            throw ShortZep{};
        return static_cast<std::int32_t>(n);
    }
    std::size_t Remaining() const { return bytes_.size() - pos_; }

private:
    const unsigned char* Take(std::size_t n)
    {
        if (n > Remaining())
            throw ShortZep{};
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + pos_;
        pos_ += n;
        return p;
    }

    const std::string& bytes_;
    std::size_t pos_ = 0;
};

struct Schedule {
    std::int32_t on = 0;
    double start = 0.0;
    std::int32_t interval = 0;
    std::vector<CnvExp::ScheduleStage> stages;
    std::vector<CnvExp::SchedulePoint> kept;
};

struct TemplateAtom {
    std::int32_t kind = 0;
    std::string name; // 4 bytes as stored
    double mass = 0.0, charge = 0.0;
    double x = 0.0, y = 0.0, z = 0.0;
};

struct Bond {
    std::int32_t first = 0, second = 0;
    std::string type; // 2 bytes as stored
};

struct ZmatRow {
    std::int32_t bondPartner = 0, anglePartner = 0, torsionPartner = 0;
};

struct Placement {
    double x = 0.0, y = 0.0, z = 0.0;
    std::int32_t flag = 0;
    double v1[3] = {0.0, 0.0, 0.0};
    double v2[3] = {0.0, 0.0, 0.0};
};

struct Constraint {
    std::int32_t first, second;
    double distance;
};

struct MolKind {
    std::string name; // 16 bytes as stored
    std::int32_t molecules = 0, atoms = 0, bonds = 0, atomKinds = 0, templates = 0;
    std::vector<TemplateAtom> atomRecs; // templates x atoms; the first `atoms` are the template
    std::vector<Bond> bondRecs;
    std::vector<ZmatRow> zmat;
    std::vector<Placement> placements;
    std::vector<Constraint> constraints;
};

struct SpSupply {
    double value = 0.0;
    std::int32_t int1 = 0, int2 = 0, int3 = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> items; // kind, count
    double angles[3] = {0.0, 0.0, 0.0};
};

struct EntryTerm {
    std::int32_t id, switch1, switch2;
};

struct PotEntry {
    std::int32_t kind = 0; // constraint method as stored
    double cutoff = 0.0;
    std::int32_t word = 0;
    double value1 = 0.0, value2 = 0.0;
    std::vector<EntryTerm> terms;
    std::int32_t writtenKind = 0;
};

struct Term {
    std::vector<std::int32_t> atoms;
    std::int32_t flag = 0; // 1: carries its own parameters
    std::vector<double> params;
};

struct Group {
    std::int32_t id = 0;
    std::vector<Term> terms;
};

struct Function {
    std::int32_t kind = 0;
    std::string formula; // 80 bytes as stored
    std::int32_t atomCount = 0, paramCount = 0;
    std::vector<Group> groups;
};

struct FuncType {
    std::int32_t id;
    std::vector<double> factors;
};

// Offsets, within option block 1 after option word 1, of the three words
// that decide count C2: the 42 values are ints (i) and doubles (d).
constexpr const char kOptionBlock1Kinds[] = "ididdddii" "ddddddddd" "ddidiiiiii" "ddd" "iiii" "dd" "iiiii";
static_assert(sizeof(kOptionBlock1Kinds) - 1 == 42);
constexpr std::size_t OptionBlock1Offset(int value) // 1-based value number
{
    std::size_t at = 0;
    for (int i = 0; i < value - 1; ++i)
        at += kOptionBlock1Kinds[i] == 'i' ? 4 : 8;
    return at;
}
static_assert(OptionBlock1Offset(43) == 256);
// The first 28 values go to condition fields 1-28, the rest to 34-47.
constexpr std::size_t kConditionHeadBytes = OptionBlock1Offset(29);

std::string CutAtZero(const std::string& s)
{
    const auto end = s.find('\0');
    return end == std::string::npos ? s : s.substr(0, end);
}

double Distance(const TemplateAtom& a, const TemplateAtom& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

class Converter {
public:
    Converter(const char* name, int item7202, int runMode, int takeOver)
        : name_(name), item7202_(item7202), runMode_(runMode), takeOver_(takeOver) {}

    void Run(const std::string& inFolder, const std::string& outFolder, const std::string& potLibFolder,
             const std::string& zepTail, const std::string& expTail, const std::string& rstTail,
             const std::string& functypeName);

private:
    [[noreturn]] void Bad(int code, const std::string& why) const
    {
        throw Failure{code, Printf("Cannot read %s.zep: %s.", name_.c_str(), why.c_str())};
    }

    void ReadFirstPart(ZepCursor& in);
    void ReadSchedule(ZepCursor& in, Schedule& s, int number);
    void CheckSchedule(const Schedule& s, int number) const;
    void ReadOldCellBlock(ZepCursor& in, std::int32_t version);
    void ReadMolKinds(ZepCursor& in);
    void ReadFunctypes(const std::string& path, const std::string& fileName);
    void ReadRest(ZepCursor& in);
    std::vector<Function> ReadTree(ZepCursor& in);
    void Build();
    void MergeGroups(std::vector<Function>& tree, std::vector<Function>& table, int treeNo, bool intra);
    void BuildConstraints();
    void SystemLengths(double lengths[3]) const;
    bool CellMatrix(double H[3][3]) const;
    EngineInput EngineRecords() const;
    std::vector<EngineFunction> EngineTable(const std::vector<Function>& table, bool intra) const;
    const PotEntry& EntryOfKind(std::size_t k) const { return entries_[static_cast<std::size_t>(bondedIndex_[k])]; }

    std::string name_;
    int item7202_, runMode_, takeOver_;

    // Run header and step block.
    std::int32_t magic_ = 0;
    std::string previousRun_, date_, comment1_, comment2_;
    std::int32_t continuation_ = 0, totalSteps_ = 0, firstOutput_ = 0, lastOutput_ = 0, outputInterval_ = 0;
    double timeStep_ = 0.0;
    std::int32_t reserved_ = 0, ensemble_ = 0;
    Schedule schedule1_, schedule2_;

    // Cell and system.
    double alpha_ = 0.0, beta_ = 0.0, gamma_ = 0.0, a_ = 0.0, b_ = 0.0, c_ = 0.0;
    std::int32_t na_ = 0, nb_ = 0, nc_ = 0, placementCount_ = 0, kindCount_ = 0, atomKindTotal_ = 0;
    std::vector<MolKind> kinds_;
    std::vector<SpSupply> sp_;
    double spValues_[5] = {0.0, 0.0, 0.0, 0.0, 0.0};

    // Options.
    std::int32_t optionWord1_ = 0;
    std::string optionBlock1_; // the 42 values after option word 1, as stored
    std::array<std::int32_t, 128> intOptions_{};
    std::string doubleOptions_; // 128 doubles as stored
    std::int32_t counts_[5] = {1, 0, 0, 0, 0};

    // Potential table and function tables.
    double interCutoff_ = 0.0;
    std::int32_t headerWord_ = 0;
    double headerValue_ = 0.0;
    std::vector<PotEntry> entries_;
    std::vector<Function> tree1_, tree2_, table1_, table2_;
    std::vector<std::int32_t> bondedIndex_; // per kind: its entry, -1 without bonds
    std::int32_t bondedCount_ = 0;
    std::vector<FuncType> funcTypes_;
};

void Converter::ReadSchedule(ZepCursor& in, Schedule& s, int number)
{
    s.start = in.Double();
    const std::int32_t count = in.Int();
    s.interval = in.Int();
    in.Count(count, 12);
    if (count > CnvExp::kMaxStages)
        Bad(13, Printf("schedule %d has %d stages, more than %d", number, count, CnvExp::kMaxStages));
    s.stages.resize(static_cast<std::size_t>(count));
    for (auto& st : s.stages) {
        st.steps = in.Int();
        st.value = in.Double();
    }
}

// The expansion divides by the sampling interval and writes every kept
// point as a 32-bit step into one record: refuse what cannot be held.
void Converter::CheckSchedule(const Schedule& s, int number) const
{
    if (s.on != 1 || s.stages.empty())
        return;
    if (s.interval < 1)
        Bad(13, Printf("the sampling interval of schedule %d is %d, below 1", number, s.interval));
    std::int64_t points = 0, offset = 0;
    for (const auto& st : s.stages) {
        if (st.steps > 0) {
            points += (std::int64_t(st.steps) + s.interval - 1) / s.interval;
            if (offset < kInt32Min || offset + st.steps > kInt32Max)
                Bad(13, Printf("schedule %d reaches beyond step %lld", number, static_cast<long long>(kInt32Max)));
        }
        offset += st.steps;
    }
    if (points > kInt32Max / 12 - 1)
        Bad(13, Printf("schedule %d has more points than the engine input can hold", number));
}

void Converter::ReadOldCellBlock(ZepCursor& in, std::int32_t version)
{
    // Obsolete cell blocks of old files: the molecule types describe the system.
    if (version == 2) {
        in.Skip(16);
        const std::int64_t c = in.Int();
        in.Skip(4);
        in.Skip(48 * std::int64_t(in.Count(c, 48)));
    } else if (version == 3 || version == 4) {
        const std::int32_t n = in.Count(in.Int(), 28);
        for (std::int32_t i = 0; i < n; ++i) {
            in.Skip(16);
            const std::int64_t a = in.Int();
            const std::int64_t b = in.Int();
            in.Skip(4);
            const std::int64_t c = in.Int();
            in.Count(a, 1);
            in.Count(c, 1);
            in.Count(b, 10);
            if (c > 0 && a > static_cast<std::int64_t>(in.Remaining()) / 48 / c)
                throw ShortZep{};
            in.Skip(48 * a * c + 10 * b);
        }
    }
}

void Converter::ReadMolKinds(ZepCursor& in)
{
    kinds_.resize(static_cast<std::size_t>(in.Count(kindCount_, 36)));
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        MolKind& m = kinds_[k];
        m.name = in.Chars(16);
        m.molecules = in.Int();
        m.atoms = in.Int();
        m.bonds = in.Int();
        m.atomKinds = in.Int();
        m.templates = in.Int();
        if (m.molecules < 0 || m.atoms < 0 || m.bonds < 0 || m.templates < 0)
            throw ShortZep{};
        // The template atoms are the first `atoms` atom records.
        if (m.atoms > 0 && m.templates < 1)
            Bad(13, Printf("molecule type %zu has no template atoms", k + 1));
    }
    for (auto& m : kinds_) {
        const std::int64_t n = std::int64_t(m.templates) * m.atoms;
        m.atomRecs.resize(static_cast<std::size_t>(in.Count(n, 48)));
        for (auto& a : m.atomRecs) {
            a.kind = in.Int();
            a.name = in.Chars(4);
            a.mass = in.Double();
            a.charge = in.Double();
            a.x = in.Double();
            a.y = in.Double();
            a.z = in.Double();
        }
    }
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        MolKind& m = kinds_[k];
        m.bondRecs.resize(static_cast<std::size_t>(in.Count(m.bonds, 10)));
        for (auto& b : m.bondRecs) {
            b.first = in.Int();
            b.second = in.Int();
            b.type = in.Chars(2);
            if (b.first < 1 || b.first > m.atoms || b.second < 1 || b.second > m.atoms)
                Bad(13, Printf("a bond of molecule type %zu names an atom outside the molecule", k + 1));
        }
    }
    for (auto& m : kinds_) {
        if (m.bonds == 0)
            continue;
        m.zmat.resize(static_cast<std::size_t>(in.Count(m.atoms, 40)));
        for (auto& z : m.zmat) {
            in.Skip(4 + 8);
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
        m.placements.resize(static_cast<std::size_t>(in.Count(n, full ? 80 : 28)));
        for (auto& p : m.placements) {
            in.Skip(4);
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

void Converter::ReadFirstPart(ZepCursor& in)
{
    magic_ = in.Int();
    if (!MagicNo::IsZepFormat(magic_))
        throw ShortZep{};
    // The oldest layout chains blocks and keeps the potentials in a
    // companion file; the document reads it and saves the current layout.
    if (MagicNo::IsZepOldFormat(magic_))
        Bad(13, "it has the oldest layout; open it and save it again");
    in.Int(); // file length
    previousRun_ = CutAtZero(in.Chars(static_cast<std::size_t>(MagicNo::GetFileTitleLength(magic_))));
    // The name is joined into a path: it must stay a plain file name.
    if (!previousRun_.empty() &&
        (previousRun_ == "." || previousRun_ == ".." || previousRun_.find_first_of("/\\") != std::string::npos))
        Bad(13, "the previous-run name is not a plain file name");
    const std::string mdy = in.Chars(8);
    date_ = mdy.substr(4, 4) + mdy.substr(0, 2) + mdy.substr(2, 2);
    comment1_ = in.Chars(30);
    comment2_ = in.Chars(80);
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
        sp_.resize(static_cast<std::size_t>(in.Count(in.Int(), 48)));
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
            sp_[i].items.resize(static_cast<std::size_t>(in.Count(itemCounts[i], 8)));
            for (auto& item : sp_[i].items) {
                item.first = in.Int();
                item.second = in.Int();
            }
        }
        for (double& v : spValues_)
            v = in.Double();
    }

    optionWord1_ = in.Int();
    optionBlock1_ = in.Chars(256);
    for (auto& v : intOptions_)
        v = in.Int();
    doubleOptions_ = in.Chars(128 * 8);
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
    const std::string cannotRead =
        Printf("Cannot read %s in the Potential Libraries directory.", fileName.c_str());
    CStdioFile file;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::typeText))
        throw Failure{11, Printf("Cannot open %s in the Potential Libraries directory.", fileName.c_str())};
    try {
        CString line;
        auto next = [&]() -> const CString& {
            if (!file.ReadString(line))
                throw Failure{16, cannotRead};
            return line;
        };
        int count = 0;
        if (platform::ScanC(next(), "%d", &count) != 1 || count < 0)
            throw Failure{16, cannotRead};
        for (int t = 0; t < count; ++t) {
            next(); // name
            int id = 0, extra = 0, ignored = 0, factors = 0;
            if (platform::ScanC(next(), "%d%d%d%d", &id, &extra, &ignored, &factors) != 4 || extra < 0 ||
                factors < 0)
                throw Failure{16, cannotRead};
            next(); // formula
            next(); // parameter names
            // Factors sit in fields of 16 columns, the number in the first 15.
            // A field with no number would zero the parameters it scales.
            const std::string& values = next().str();
            FuncType type{id, {}};
            for (int i = 0; i < factors; ++i) {
                const std::size_t at = 16 * static_cast<std::size_t>(i);
                const std::string field = at < values.size() ? values.substr(at, 15) : std::string();
                char* end = nullptr;
                const double v = platform::StrToDoubleC(field.c_str(), &end);
                if (end == field.c_str())
                    throw Failure{16, cannotRead};
                type.factors.push_back(v);
            }
            for (int i = 0; i < extra; ++i)
                next(); // bonded atom pairs
            funcTypes_.push_back(std::move(type));
        }
    } catch (const CFileException&) {
        throw Failure{16, cannotRead};
    }
}

std::vector<Function> Converter::ReadTree(ZepCursor& in)
{
    std::vector<Function> functions;
    const std::int32_t nodes = in.Count(in.Int(), 8);
    for (std::int32_t n = 0; n < nodes; ++n) {
        in.Int(); // library node id
        const std::int32_t count = in.Count(in.Int(), 126);
        for (std::int32_t f = 0; f < count; ++f) {
            Function fn;
            fn.kind = in.Int();
            in.Skip(30);
            fn.formula = in.Chars(80);
            fn.atomCount = in.Int();
            fn.paramCount = in.Int();
            if (fn.atomCount < 0)
                throw ShortZep{};
            in.Skip(15 * std::int64_t(in.Count(fn.paramCount, 15)));
            fn.groups.resize(static_cast<std::size_t>(in.Count(in.Int(), 8)));
            for (auto& g : fn.groups) {
                g.id = in.Int();
                g.terms.resize(static_cast<std::size_t>(in.Count(in.Int(), 4 + 4 * std::int64_t(fn.atomCount))));
                for (auto& term : g.terms) {
                    term.atoms.resize(static_cast<std::size_t>(fn.atomCount));
                    for (auto& a : term.atoms)
                        a = in.Int();
                    term.flag = in.Int();
                    if (term.flag == 1) {
                        term.params.resize(static_cast<std::size_t>(in.Count(fn.paramCount, 8)));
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

void Converter::ReadRest(ZepCursor& in)
{
    in.Int(); // default entry kind
    interCutoff_ = in.Double();
    in.Double(); // intramolecular cut-off
    in.Double(); // entry default value
    headerWord_ = in.Int();
    headerValue_ = in.Double();

    const bool twoValues = MagicNo::IsZepV2OrAfter(magic_);
    entries_.resize(static_cast<std::size_t>(in.Count(in.Int(), twoValues ? 60 : 52)));
    for (auto& e : entries_) {
        e.kind = in.Int();
        if (e.kind == 3)
            e.kind = 2;
        e.cutoff = in.Double();
        e.word = in.Int();
        e.value1 = in.Double();
        e.value2 = twoValues ? in.Double() : e.value1;
        in.Skip(4 + 20); // library index and name
        e.terms.resize(static_cast<std::size_t>(in.Count(in.Int(), 42)));
        for (auto& t : e.terms) {
            in.Skip(30);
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
        table.push_back(Function{fn.kind, fn.formula, fn.atomCount, fn.paramCount, {}});
    }
    for (auto& fn : tree) {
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
            if (intra) {
                if (g.id >= 0 && static_cast<std::size_t>(g.id) < kinds_.size())
                    e = bondedIndex_[static_cast<std::size_t>(g.id)];
            } else if (g.id >= 0) {
                e = std::int64_t(bondedCount_) + g.id;
            }
            if (e < 0 || e >= static_cast<std::int64_t>(entries_.size()))
                continue;
            const PotEntry& entry = entries_[static_cast<std::size_t>(e)];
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
            if (fn.atomCount != rec->atomCount || fn.paramCount != rec->paramCount)
                Bad(14, Printf("function kind %d of potential tree %d has two different shapes", fn.kind, treeNo));
            rec->groups.push_back(std::move(g));
        }
    }
    // Scale by the factors of the function type (none listed: unscaled).
    for (auto& rec : table)
        for (const auto& type : funcTypes_) {
            if (type.id != rec.kind)
                continue;
            const std::size_t n = std::min(type.factors.size(), static_cast<std::size_t>(rec.paramCount));
            for (auto& g : rec.groups)
                for (auto& t : g.terms)
                    if (t.flag == 1)
                        for (std::size_t i = 0; i < n; ++i)
                            t.params[i] *= type.factors[i];
        }
}

void Converter::BuildConstraints()
{
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        MolKind& m = kinds_[k];
        if (m.bonds == 0)
            continue;
        const std::int32_t method = EntryOfKind(k).kind;
        auto pos = [&](std::int32_t atom) -> const TemplateAtom& {
            return m.atomRecs[static_cast<std::size_t>(atom - 1)];
        };
        auto add = [&](std::int32_t a, std::int32_t b) {
            if (a < 1 || a > m.atoms)
                Bad(14, Printf("the Z-matrix of molecule type %zu names an atom outside the molecule", k + 1));
            m.constraints.push_back(Constraint{a, b, Distance(pos(a), pos(b))});
        };
        if (method == 1) {
            for (const auto& b : m.bondRecs)
                add(b.first, b.second);
        } else if (method == 2) {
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

void Converter::Build()
{
    bondedIndex_.assign(kinds_.size(), -1);
    for (std::size_t k = 0; k < kinds_.size(); ++k)
        if (kinds_[k].bonds > 0)
            bondedIndex_[k] = bondedCount_++;
    if (static_cast<std::size_t>(bondedCount_) > entries_.size())
        Bad(14, "the potential table has fewer entries than molecule types with bonds");

    for (Schedule* s : {&schedule1_, &schedule2_}) {
        if (s->on != 1)
            continue;
        for (const auto& p : CnvExp::ExpandSchedule(s->start, s->interval, s->stages))
            if (!p.skip)
                s->kept.push_back(p);
    }

    MergeGroups(tree1_, table1_, 1, true);
    MergeGroups(tree2_, table2_, 2, false);
    BuildConstraints();
    for (std::size_t k = 0; k < kinds_.size(); ++k)
        if (bondedIndex_[k] >= 0) {
            PotEntry& e = entries_[static_cast<std::size_t>(bondedIndex_[k])];
            if (e.word == 0)
                e.writtenKind = 2;
        }
}

// H with the cell vectors as columns (a along x, b in the xy plane), from
// the system cell lengths; false when it has no inverse.
void Converter::SystemLengths(double lengths[3]) const
{
    lengths[0] = a_ * na_;
    lengths[1] = b_ * nb_;
    lengths[2] = c_ * nc_;
    // The supply region stretches the cell along c.
    if (MagicNo::IsZepSp(magic_) && spValues_[2] > 1.0)
        lengths[2] *= spValues_[2];
}

bool Converter::CellMatrix(double H[3][3]) const
{
    double lengths[3];
    SystemLengths(lengths);
    const double rad = 4.0 * std::atan(1.0) / 180.0;
    const double ca = std::cos(alpha_ * rad), cb = std::cos(beta_ * rad), cg = std::cos(gamma_ * rad);
    const double sg = std::sin(gamma_ * rad);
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
                       H[0][1] * (H[1][0] * H[2][2] - H[1][2] * H[2][0]) +
                       H[0][2] * (H[1][0] * H[2][1] - H[1][1] * H[2][0]);
    return std::isfinite(det) && det != 0.0;
}

std::vector<EngineFunction> Converter::EngineTable(const std::vector<Function>& table, bool intra) const
{
    // Only terms that carry their own parameters reach the engine; the
    // intermolecular table keeps all of a function's terms in one group.
    std::vector<EngineFunction> out;
    for (const auto& r : table) {
        EngineFunction f{r.kind, CutAtZero(r.formula), r.atomCount, r.paramCount, {}};
        if (!intra)
            f.groups.emplace_back();
        for (const auto& g : r.groups) {
            if (intra)
                f.groups.push_back(EngineGroup{g.id + 1, {}});
            for (const auto& t : g.terms)
                if (t.flag == 1)
                    f.groups.back().terms.push_back(EngineTerm{t.atoms, t.params});
        }
        out.push_back(std::move(f));
    }
    return out;
}

EngineInput Converter::EngineRecords() const
{
    const bool sp = MagicNo::IsZepSp(magic_);
    EngineInput in;
    in.magic = sp ? MagicNo::GetExpMagicNo4Sp() : MagicNo::GetExpMagicNo4Bk();
    in.optionWord1 = optionWord1_;
    in.runName = name_;
    in.date = CutAtZero(date_);
    in.comment1 = CutAtZero(comment1_);
    in.comment2 = CutAtZero(comment2_);

    // The condition record: option values 1-28, the five counts, values 29-42.
    {
        velt::base::ByteReader options(optionBlock1_, name_ + ".zep");
        std::size_t field = 0;
        auto take = [&](char kind) {
            in.condition[field++] = kind == 'i' ? double(options.Int()) : options.Double();
        };
        for (int v = 0; v < 28; ++v)
            take(kOptionBlock1Kinds[v]);
        in.condition[field++] = double(std::int64_t(item7202_) * counts_[0]);
        for (int i = 1; i < 5; ++i)
            in.condition[field++] = counts_[i];
        for (int v = 28; v < 42; ++v)
            take(kOptionBlock1Kinds[v]);
    }
    in.intOptions = intOptions_;
    velt::base::ByteReader(doubleOptions_, name_ + ".zep").Doubles(in.doubleOptions.data(), in.doubleOptions.size());
    in.continuation = continuation_;
    in.totalSteps = totalSteps_;
    in.firstOutput = firstOutput_;
    in.lastOutput = lastOutput_;
    in.outputInterval = outputInterval_;
    in.timeStep = timeStep_;
    in.reserved = reserved_;
    in.ensemble = ensemble_;
    for (auto [s, to] : {std::pair{&schedule1_, &in.schedule1}, std::pair{&schedule2_, &in.schedule2}}) {
        to->steps = {0};
        to->values = {s->start};
        for (const auto& p : s->kept) {
            to->steps.push_back(p.step);
            to->values.push_back(p.value);
        }
    }

    double H[3][3] = {};
    const bool invertible = CellMatrix(H);
    double lengths[3];
    SystemLengths(lengths);
    in.cellLength = {lengths[0], lengths[1], lengths[2]};
    in.cellAngle = {alpha_, beta_, gamma_};
    in.placementCount = placementCount_;
    in.kindCount = kindCount_;
    in.atomKindTotal = atomKindTotal_;

    std::int64_t earlier = 0;
    for (const auto& m : kinds_) {
        EngineMoleculeKind k;
        k.name = CutAtZero(m.name);
        k.molecules = m.molecules;
        k.atoms = m.atoms;
        k.bonds = m.bonds;
        k.atomKinds = m.atomKinds;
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
        const double rad = 4.0 * std::atan(1.0) / 180.0;
        for (const auto& s : sp_) {
            EngineSupply e{s.value, s.int1, s.int2, s.int3, s.items, {}};
            for (int i = 0; i < 3; ++i)
                e.angles[static_cast<std::size_t>(i)] = s.angles[i] * rad;
            in.supplies.push_back(std::move(e));
        }
        // Template positions of the kinds that are only supplied.
        for (const auto& m : kinds_)
            if (m.molecules == 0)
                for (std::int32_t a = 0; a < m.atoms; ++a) {
                    const TemplateAtom& t = m.atomRecs[static_cast<std::size_t>(a)];
                    in.supplyTemplate[0].push_back(t.x);
                    in.supplyTemplate[1].push_back(t.y);
                    in.supplyTemplate[2].push_back(t.z);
                }
        in.supplyValues = {spValues_[0], spValues_[1], spValues_[3], spValues_[4]};
    }

    // Fractional positions, centred on the cell.
    double inv[3][3] = {};
    if (invertible) {
        const double det = H[0][0] * (H[1][1] * H[2][2] - H[1][2] * H[2][1]) -
                           H[0][1] * (H[1][0] * H[2][2] - H[1][2] * H[2][0]) +
                           H[0][2] * (H[1][0] * H[2][1] - H[1][1] * H[2][0]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // inverse = transposed cofactors / determinant
                const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
                inv[i][j] = (H[r0][c0] * H[r1][c1] - H[r0][c1] * H[r1][c0]) / det;
            }
    }
    for (const auto& m : kinds_)
        for (const auto& p : m.placements) {
            in.fracX.push_back(inv[0][0] * p.x + inv[0][1] * p.y + inv[0][2] * p.z - 0.5);
            in.fracY.push_back(inv[1][0] * p.x + inv[1][1] * p.y + inv[1][2] * p.z - 0.5);
            in.fracZ.push_back(inv[2][0] * p.x + inv[2][1] * p.y + inv[2][2] * p.z - 0.5);
            in.motionFlag.push_back(p.flag);
            if (!sp) {
                in.vector1.insert(in.vector1.end(), {p.v1[0], p.v1[1], p.v1[2]});
                in.vector2.insert(in.vector2.end(), {p.v2[0], p.v2[1], p.v2[2]});
            }
        }

    in.interCutoff = interCutoff_;
    in.intraFunctions = EngineTable(table1_, true);
    in.interFunctions = EngineTable(table2_, false);
    for (std::size_t k = 0; k < kinds_.size(); ++k) {
        if (bondedIndex_[k] < 0)
            continue;
        const PotEntry& e = EntryOfKind(k);
        EngineBondedKind b;
        b.kindIndex = static_cast<std::int32_t>(k);
        b.cutoff = e.cutoff;
        b.value1 = e.value1 / 100.0;
        b.value2 = e.value2 / 100.0;
        b.constraintMethod = e.writtenKind;
        for (const auto& c : kinds_[k].constraints) {
            b.constraint1.push_back(c.first);
            b.constraint2.push_back(c.second);
            b.distance.push_back(c.distance);
        }
        in.bondedKinds.push_back(std::move(b));
    }
    in.chargeSwitch = headerWord_;
    in.headerValue = headerValue_;
    return in;
}

void WriteAll(CFile& file, const std::vector<unsigned char>& bytes)
{
    constexpr std::size_t kChunk = std::size_t(1) << 30;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk)
        file.Write(bytes.data() + at, static_cast<UINT>(std::min(kChunk, bytes.size() - at)));
}

void Converter::Run(const std::string& inFolder, const std::string& outFolder, const std::string& potLibFolder,
                    const std::string& zepTail, const std::string& expTail, const std::string& rstTail,
                    const std::string& functypeName)
{
    const char* name = name_.c_str();
    const std::string zepPath = platform::JoinPath(inFolder, name_ + zepTail);
    const std::string expPath = platform::JoinPath(inFolder, name_ + expTail);
    const std::string functypePath = platform::JoinPath(potLibFolder, functypeName);

    std::string zep;
    ZepCursor in(zep);
    try {
        if (!platform::ReadWholeFile(platform::ToNativePath(zepPath), zep))
            throw Failure{7, Printf("Cannot open %s.zep.", name)};
        ReadFirstPart(in);
    } catch (const ShortZep&) {
        throw Failure{13, Printf("Cannot read %s.zep.", name)};
    } catch (const std::bad_alloc&) {
        throw Failure{18, "Allocation error."};
    }

    // Written under a temporary name and renamed only when complete.
    platform::SafeFileWriter exp(expPath);
    if (!exp.Open())
        throw Failure{9, Printf("Cannot open %s.exp.", name)};

    counts_[0] = 1;
    const bool extend = velt::base::PeekInt(optionBlock1_, OptionBlock1Offset(32)) == 1 &&
                        velt::base::PeekInt(optionBlock1_, OptionBlock1Offset(33)) == 0;
    counts_[1] = static_cast<std::int32_t>(std::int64_t(totalSteps_) +
                                           (extend ? velt::base::PeekInt(optionBlock1_, OptionBlock1Offset(34)) : 0));
    std::int64_t molecules = 0;
    for (const auto& m : kinds_)
        molecules += m.molecules;
    auto atLeastOne = [](std::int64_t v) { return static_cast<std::int32_t>(v == 0 ? 1 : v); };
    counts_[2] = atLeastOne((std::int64_t(totalSteps_) - 1) / 100);
    counts_[3] = atLeastOne(placementCount_ / 10);
    counts_[4] = atLeastOne(molecules / 10);

    try {
        ReadFunctypes(functypePath, functypeName);
    } catch (const std::bad_alloc&) {
        throw Failure{19, "Allocation error."};
    }

    std::vector<unsigned char> image;
    try {
        try {
            ReadRest(in);
        } catch (const ShortZep&) {
            throw Failure{14, Printf("Cannot read %s.zep.", name)};
        }
        Build();
        zep.clear();
        zep.shrink_to_fit();
        image = velt::db::ExpFile::Write(EngineRecords());
    } catch (const std::bad_alloc&) {
        throw Failure{20, "Allocation error."};
    } catch (const std::length_error&) {
        throw Failure{17, Printf("Cannot write %s.exp.", name)};
    }

    try {
        WriteAll(exp.File(), image);
    } catch (const CFileException&) {
        throw Failure{17, Printf("Cannot write %s.exp.", name)};
    }

    if (!previousRun_.empty()) {
        CFile rst;
        const std::string rstPath = platform::JoinPath(outFolder, previousRun_ + rstTail);
        if (!rst.Open(rstPath.c_str(), CFile::modeRead))
            throw Failure{8, Printf("Cannot open %s.rst.", previousRun_.c_str())};
        try {
            std::vector<char> block(std::size_t(1) << 16);
            for (;;) {
                const UINT n = rst.Read(block.data(), static_cast<UINT>(block.size()));
                if (n == 0)
                    break;
                exp.File().Write(block.data(), n);
            }
        } catch (const CFileException&) {
            throw Failure{17, Printf("Cannot write %s.exp.", name)};
        }
    }

    try {
        exp.Commit();
    } catch (const CFileException&) {
        throw Failure{17, Printf("Cannot write %s.exp.", name)};
    }
}

} // namespace

CnvExp::CnvExp() = default;

CnvExp::~CnvExp() = default;

int CnvExp::Convert(const char* name, const char* inFolder, const char* outFolder, const char* potLibFolder,
                    const char* zepTail, const char* expTail, const char* rstTail, const char* functypeName)
{
    m_errorText.Empty();
    if (!name || !*name)
        return 7;
    auto text = [](const char* s) { return std::string(s ? s : ""); };
    try {
        Converter converter(name, m_item7202, m_runMode, m_takeOver);
        converter.Run(text(inFolder), text(outFolder), text(potLibFolder), text(zepTail), text(expTail),
                      text(rstTail), text(functypeName));
    } catch (const Failure& f) {
        m_errorText = f.text.c_str();
        return f.code;
    } catch (const std::bad_alloc&) {
        m_errorText = "Allocation error.";
        return 20;
    }
    return 0;
}

std::vector<CnvExp::SchedulePoint> CnvExp::ExpandSchedule(double start, int interval,
                                                          const std::vector<ScheduleStage>& stages)
{
    std::vector<SchedulePoint> points;
    if (interval < 1)
        return points;
    std::int64_t offset = 0;
    double from = start, previous = start;
    for (const auto& st : stages) {
        const std::int64_t count = st.steps > 0 ? (std::int64_t(st.steps) + interval - 1) / interval : 0;
        if (count > 0) {
            const double slope = (st.value - from) / st.steps;
            for (std::int64_t j = 0; j < count; ++j) {
                SchedulePoint p;
                if (j < count - 1) {
                    p.step = static_cast<std::int32_t>((j + 1) * interval + offset);
                    p.value = from + slope * interval * static_cast<double>(j + 1);
                } else {
                    p.step = static_cast<std::int32_t>(st.steps + offset);
                    p.value = st.value;
                }
                // Exact equality: a hold keeps no points.
                p.skip = p.value == previous;
                previous = p.value;
                points.push_back(p);
            }
        }
        from = st.value;
        offset += st.steps;
    }
    return points;
}
