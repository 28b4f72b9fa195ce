#include "Dynacore/ExpReader.h"

#include "platform/File.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// One framed record's data, read front to back.
class Record {
public:
    Record(const unsigned char* data, std::int64_t length, std::int64_t offset)
        : data(data), length(length), offset(offset) {}

    std::int64_t Length() const { return length; }
    std::int64_t Offset() const { return offset; }

    std::int32_t Int()
    {
        const std::uint32_t w = Word();
        return static_cast<std::int32_t>(w);
    }
    double Double()
    {
        const std::uint64_t hi = Word();
        const std::uint64_t lo = Word();
        return std::bit_cast<double>((hi << 32) | lo);
    }
    std::string Text(std::size_t n)
    {
        Need(static_cast<std::int64_t>(n));
        std::string s(reinterpret_cast<const char*>(data + pos), n);
        pos += static_cast<std::int64_t>(n);
        const auto end = s.find('\0');
        if (end != std::string::npos)
            s.resize(end);
        return s;
    }

private:
    std::uint32_t Word()
    {
        Need(4);
        const unsigned char* p = data + pos;
        pos += 4;
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    }
    void Need(std::int64_t n)
    {
        // The record lengths are checked before the fields are read, so this
        // is a guard against a mistake in that check, not an input condition.
        if (pos + n > length)
            throw ExpReadError("record read past its end");
    }

    const unsigned char* data;
    std::int64_t length;
    std::int64_t offset;
    std::int64_t pos = 0;
};

class Parser {
public:
    Parser(const std::vector<unsigned char>& bytes, std::string fileName) : bytes(bytes), fileName(std::move(fileName)) {}

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw ExpReadError(fileName + ": record " + std::to_string(recordNo) + " at byte " + std::to_string(recordOffset)
                           + ": " + what);
    }

    // Next record; its length must equal `expected` (−1: any length).
    Record Next(std::int64_t expected)
    {
        ++recordNo;
        recordOffset = pos;
        const std::int64_t left = static_cast<std::int64_t>(bytes.size()) - pos;
        if (left < 4)
            Fail("the file ends before the record");
        const std::int64_t l = ReadWord(pos);
        if (l < 0 || l > left - 8)
            Fail("record length " + std::to_string(l) + " runs past the end of the file (" + std::to_string(left)
                 + " bytes left)");
        if (ReadWord(pos + 4 + l) != l)
            Fail("the closing length word does not match the opening one (" + std::to_string(l) + ")");
        if (expected >= 0 && l != expected)
            Fail("length " + std::to_string(l) + " where the counts give " + std::to_string(expected));
        Record r(bytes.data() + pos + 4, l, pos);
        pos += l + 8;
        return r;
    }

    std::int64_t Left() const { return static_cast<std::int64_t>(bytes.size()) - pos; }
    // The bulk variant has no records 20 to 28; numbering goes on at 29.
    void SkipRecordNumbers(int n) { recordNo += n; }
    std::int64_t Position() const { return pos; }
    int RecordNo() const { return recordNo; }

    // A count read from the file: must be 0..limit, limit chosen so that the
    // records that depend on it cannot be longer than the bytes left.
    std::int64_t Count(std::int64_t v, std::int64_t bytesEach, const char* what) const
    {
        if (v < 0)
            Fail(std::string(what) + " is negative (" + std::to_string(v) + ")");
        if (bytesEach > 0 && v > Left() / bytesEach)
            Fail(std::string(what) + " of " + std::to_string(v) + " needs more bytes than the file has left");
        return v;
    }

private:
    std::int64_t ReadWord(std::int64_t at) const
    {
        const unsigned char* p = bytes.data() + at;
        const std::uint32_t w = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
        return static_cast<std::int32_t>(w);
    }

    const std::vector<unsigned char>& bytes;
    std::string fileName;
    std::int64_t pos = 0;
    int recordNo = 0;
    std::int64_t recordOffset = 0;
};

// Stored kinds of the 47 condition fields: true for an int.
constexpr std::array<bool, 47> ConditionKinds()
{
    std::array<bool, 47> isInt{};
    for (int f : {1, 3, 8, 9, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 37, 38, 39, 40, 43, 44, 45, 46, 47})
        isInt[f - 1] = true;
    return isInt;
}

void ReadSchedule(Parser& p, EngineSchedule& s)
{
    Record countRec = p.Next(4);
    const std::int64_t q = p.Count(countRec.Int(), 12, "schedule point count");
    Record r = p.Next(12 * (q + 1));
    s.steps.resize(static_cast<std::size_t>(q + 1));
    s.values.resize(static_cast<std::size_t>(q + 1));
    for (auto& v : s.steps)
        v = r.Int();
    for (auto& v : s.values)
        v = r.Double();
    if (s.steps[0] != 0)
        p.Fail("the first schedule point is not at step 0");
    for (std::size_t i = 1; i < s.steps.size(); ++i)
        if (s.steps[i] <= s.steps[i - 1])
            p.Fail("schedule steps are not increasing at point " + std::to_string(i));
}

// Function table records 33..35 (intramolecular) or 37..38 (intermolecular).
void ReadFunctionTable(Parser& p, std::vector<EngineFunction>& table, bool intra)
{
    Record countRec = p.Next(4);
    const std::int64_t t = p.Count(countRec.Int(), intra ? 100 : 96, "function count");
    Record head = p.Next((intra ? 100 : 96) * t);
    table.resize(static_cast<std::size_t>(t));
    std::vector<std::int64_t> groupCount(table.size()), termCount(table.size());
    for (auto& f : table)
        f.kind = head.Int();
    for (auto& f : table)
        f.formula = head.Text(80);
    if (intra) {
        for (std::size_t i = 0; i < table.size(); ++i)
            head.Int();
        for (auto& g : groupCount)
            g = head.Int();
    }
    for (auto& f : table)
        f.atomCount = head.Int();
    for (auto& f : table)
        f.paramCount = head.Int();
    if (!intra)
        for (auto& c : termCount)
            c = head.Int();

    for (std::size_t i = 0; i < table.size(); ++i) {
        const auto& f = table[i];
        // Every term carries at least one atom number, so a term count can
        // never exceed the bytes that follow.
        if (f.atomCount < 1 || f.atomCount > 64 || f.paramCount < 0 || f.paramCount > 64)
            p.Fail("function " + std::to_string(f.kind) + " has " + std::to_string(f.atomCount) + " atoms and "
                   + std::to_string(f.paramCount) + " parameters");
    }

    std::vector<std::int32_t> ids;
    std::vector<std::int64_t> groupTerms;
    if (intra) {
        std::int64_t g1 = 0;
        for (auto g : groupCount)
            g1 += p.Count(g, 8, "group count");
        p.Count(g1, 8, "group total");
        Record groups = p.Next(8 * g1);
        ids.resize(static_cast<std::size_t>(g1));
        groupTerms.resize(static_cast<std::size_t>(g1));
        for (auto& v : ids)
            v = groups.Int();
        for (auto& v : groupTerms)
            v = p.Count(groups.Int(), 4, "term count");
        std::size_t at = 0;
        for (std::size_t i = 0; i < table.size(); ++i) {
            termCount[i] = 0;
            for (std::int64_t g = 0; g < groupCount[i]; ++g, ++at)
                termCount[i] += groupTerms[at];
        }
    } else {
        for (auto c : termCount)
            p.Count(c, 4, "term count");
    }

    // All counts against the bytes left before anything is allocated.
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::int64_t each = 4 * (table[i].atomCount + 2 * std::int64_t(table[i].paramCount));
        bytes += each * termCount[i];
        if (bytes > p.Left())
            p.Fail("the function terms need more bytes than the file has left");
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (intra) {
            for (std::int64_t g = 0; g < groupCount[i]; ++g, ++at) {
                EngineGroup grp;
                grp.id = ids[at];
                grp.terms.resize(static_cast<std::size_t>(groupTerms[at]));
                table[i].groups.push_back(std::move(grp));
            }
        } else {
            EngineGroup grp;
            grp.terms.resize(static_cast<std::size_t>(termCount[i]));
            table[i].groups.push_back(std::move(grp));
        }
    }
    Record data = p.Next(bytes);
    // Atom numbers of all terms first, then the parameters in the same order.
    for (auto& f : table)
        for (auto& g : f.groups)
            for (auto& term : g.terms) {
                term.atoms.resize(static_cast<std::size_t>(f.atomCount));
                for (auto& a : term.atoms)
                    a = data.Int();
            }
    for (auto& f : table)
        for (auto& g : f.groups)
            for (auto& term : g.terms) {
                term.params.resize(static_cast<std::size_t>(f.paramCount));
                for (auto& v : term.params)
                    v = data.Double();
            }
}

} // namespace

double EngineSchedule::ValueAt(double step) const
{
    if (values.empty())
        return 0.0;
    if (step <= steps.front())
        return values.front();
    for (std::size_t i = 1; i < steps.size(); ++i) {
        if (step <= steps[i]) {
            const double s0 = steps[i - 1], s1 = steps[i];
            return values[i - 1] + (values[i] - values[i - 1]) * (step - s0) / (s1 - s0);
        }
    }
    return values.back();
}

std::int64_t EngineInput::AtomCount() const
{
    std::int64_t n = 0;
    for (const auto& k : kinds)
        n += std::int64_t(k.molecules) * k.atoms;
    return n;
}

EngineInput ExpReader::ReadFile(const std::string& path)
{
    std::string raw;
    if (!platform::ReadWholeFile(path, raw))
        throw ExpReadError("Cannot open " + path + ".");
    std::vector<unsigned char> bytes(raw.begin(), raw.end());
    const auto slash = path.find_last_of('/');
    return ReadBytes(bytes, slash == std::string::npos ? path : path.substr(slash + 1));
}

EngineInput ExpReader::ReadBytes(const std::vector<unsigned char>& bytes, const std::string& fileName)
{
    Parser p(bytes, fileName);
    EngineInput in;
    in.conditionIsInt = ConditionKinds();

    in.magic = p.Next(4).Int();
    if (in.magic == EngineInput::kSpMagic)
        p.Fail("supply-molecule (Sp) inputs cannot be run by this engine");
    if (in.magic != EngineInput::kBulkMagic)
        p.Fail("not an engine input (magic " + std::to_string(in.magic) + ")");
    in.optionWord1 = p.Next(4).Int();
    in.runName = p.Next(256).Text(256);
    {
        Record r = p.Next(38);
        in.date = r.Text(8);
        in.comment1 = r.Text(30);
    }
    in.comment2 = p.Next(80).Text(80);
    {
        Record r = p.Next(276);
        for (int f = 0; f < 47; ++f)
            in.condition[f] = in.conditionIsInt[f] ? double(r.Int()) : r.Double();
    }
    {
        Record r = p.Next(512);
        for (auto& v : in.intOptions)
            v = r.Int();
    }
    {
        Record r = p.Next(1024);
        for (auto& v : in.doubleOptions)
            v = r.Double();
    }
    {
        Record r = p.Next(20);
        in.continuation = r.Int();
        in.totalSteps = r.Int();
        in.firstOutput = r.Int();
        in.lastOutput = r.Int();
        in.outputInterval = r.Int();
    }
    {
        Record r = p.Next(16);
        in.timeStep = r.Double();
        in.reserved = r.Int();
        in.ensemble = r.Int();
    }
    ReadSchedule(p, in.schedule1);
    ReadSchedule(p, in.schedule2);
    {
        Record r = p.Next(48);
        for (auto& v : in.cellLength)
            v = r.Double();
        for (auto& v : in.cellAngle)
            v = r.Double();
    }
    {
        Record r = p.Next(12);
        in.placementCount = r.Int();
        in.kindCount = r.Int();
        in.atomKindTotal = r.Int();
    }
    const std::int64_t k = p.Count(in.kindCount, 36, "molecule-kind count");
    std::int64_t templateAtoms = 0, bonds = 0, placements = 0, bondedKinds = 0;
    {
        Record r = p.Next(36 * k);
        in.kinds.resize(static_cast<std::size_t>(k));
        for (auto& kind : in.kinds)
            kind.name = r.Text(16);
        for (std::size_t i = 0; i < in.kinds.size(); ++i)
            r.Int();
        for (auto& kind : in.kinds)
            kind.molecules = r.Int();
        for (auto& kind : in.kinds)
            kind.atoms = r.Int();
        for (auto& kind : in.kinds)
            kind.bonds = r.Int();
        for (auto& kind : in.kinds)
            kind.atomKinds = r.Int();
        for (const auto& kind : in.kinds) {
            if (kind.molecules < 0 || kind.atoms <= 0 || kind.bonds < 0 || kind.atomKinds < 0)
                p.Fail("molecule kind '" + kind.name + "' has impossible counts");
            templateAtoms += p.Count(kind.atoms, 16, "atom count");
            bonds += p.Count(kind.bonds, 12, "bond count");
            placements += std::int64_t(kind.molecules) * kind.atoms;
            if (placements > p.Left())
                p.Fail("the placements need more bytes than the file has left");
            if (kind.bonds > 0)
                ++bondedKinds;
        }
    }
    if (placements != in.placementCount)
        p.Fail("placement count " + std::to_string(in.placementCount) + " differs from the molecules × atoms of the kinds ("
               + std::to_string(placements) + ")");
    p.Count(templateAtoms, 16, "template atom total");
    p.Count(bonds, 12, "bond total");
    {
        Record r = p.Next(16 * templateAtoms);
        for (auto& kind : in.kinds)
            for (int a = 0; a < kind.atoms; ++a)
                kind.atomKind.push_back(r.Int());
        for (auto& kind : in.kinds)
            for (int a = 0; a < kind.atoms; ++a)
                kind.atomName.push_back(r.Text(4));
        for (auto& kind : in.kinds)
            for (int a = 0; a < kind.atoms; ++a)
                kind.mass.push_back(r.Double());
    }
    {
        Record r = p.Next(12 * bonds);
        for (auto& kind : in.kinds)
            for (int b = 0; b < kind.bonds; ++b)
                kind.bond1.push_back(r.Int());
        for (auto& kind : in.kinds)
            for (int b = 0; b < kind.bonds; ++b)
                kind.bond2.push_back(r.Int());
        for (auto& kind : in.kinds)
            for (int b = 0; b < kind.bonds; ++b) {
                std::string t = r.Text(4);
                kind.bondType.push_back(t.substr(0, 2));
            }
        for (const auto& kind : in.kinds)
            for (int b = 0; b < kind.bonds; ++b)
                if (kind.bond1[b] < 1 || kind.bond1[b] > kind.atoms || kind.bond2[b] < 1 || kind.bond2[b] > kind.atoms
                    || kind.bond1[b] == kind.bond2[b])
                    p.Fail("bond " + std::to_string(b + 1) + " of kind '" + kind.name + "' joins atoms "
                           + std::to_string(kind.bond1[b]) + " and " + std::to_string(kind.bond2[b]));
    }
    p.SkipRecordNumbers(9);
    {
        Record r = p.Next(24 * placements);
        for (auto* v : {&in.fracX, &in.fracY, &in.fracZ}) {
            v->resize(static_cast<std::size_t>(placements));
            for (auto& x : *v)
                x = r.Double();
        }
    }
    in.interCutoff = p.Next(8).Double();
    const std::int32_t b = p.Next(4).Int();
    if (b != bondedKinds)
        p.Fail("bonded-kind count " + std::to_string(b) + " differs from the kinds with bonds ("
               + std::to_string(bondedKinds) + ")");
    ReadFunctionTable(p, in.intraFunctions, true);
    ReadFunctionTable(p, in.interFunctions, false);
    in.bondedKinds.resize(static_cast<std::size_t>(bondedKinds));
    {
        std::size_t at = 0;
        for (std::size_t i = 0; i < in.kinds.size(); ++i)
            if (in.kinds[i].bonds > 0)
                in.bondedKinds[at++].kindIndex = static_cast<std::int32_t>(i);
        Record r = p.Next(24 * bondedKinds);
        for (auto& bk : in.bondedKinds)
            bk.cutoff = r.Double();
        for (auto& bk : in.bondedKinds)
            bk.value1 = r.Double();
        for (auto& bk : in.bondedKinds)
            bk.value2 = r.Double();
    }
    {
        Record r = p.Next(4 * bondedKinds);
        for (auto& bk : in.bondedKinds)
            bk.constraintMethod = r.Int();
    }
    std::int64_t constraints = 0;
    std::vector<std::int64_t> perKind;
    {
        Record r = p.Next(4 * bondedKinds);
        for (std::size_t i = 0; i < in.bondedKinds.size(); ++i) {
            perKind.push_back(p.Count(r.Int(), 16, "constraint count"));
            constraints += perKind.back();
        }
    }
    p.Count(constraints, 16, "constraint total");
    {
        Record r = p.Next(16 * constraints);
        for (std::size_t i = 0; i < in.bondedKinds.size(); ++i)
            for (std::int64_t c = 0; c < perKind[i]; ++c)
                in.bondedKinds[i].constraint1.push_back(r.Int());
        for (std::size_t i = 0; i < in.bondedKinds.size(); ++i)
            for (std::int64_t c = 0; c < perKind[i]; ++c)
                in.bondedKinds[i].constraint2.push_back(r.Int());
        for (std::size_t i = 0; i < in.bondedKinds.size(); ++i)
            for (std::int64_t c = 0; c < perKind[i]; ++c)
                in.bondedKinds[i].distance.push_back(r.Double());
    }
    {
        Record r = p.Next(12);
        in.chargeSwitch = r.Int();
        in.headerValue = r.Double();
    }
    {
        Record r = p.Next(8 * templateAtoms);
        for (auto& kind : in.kinds)
            for (int a = 0; a < kind.atoms; ++a)
                kind.charge.push_back(r.Double());
    }
    {
        Record r = p.Next(4 * placements);
        in.motionFlag.resize(static_cast<std::size_t>(placements));
        for (auto& f : in.motionFlag)
            f = r.Int();
    }
    for (auto* v : {&in.vector1, &in.vector2}) {
        Record r = p.Next(24 * placements);
        v->assign(static_cast<std::size_t>(3 * placements), 0.0);
        for (int c = 0; c < 3; ++c)
            for (std::int64_t i = 0; i < placements; ++i)
                (*v)[static_cast<std::size_t>(3 * i + c)] = r.Double();
    }
    in.restartBytes.assign(bytes.begin() + p.Position(), bytes.end());
    return in;
}
