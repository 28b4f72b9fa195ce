/*
 * Reads, writes and checks engine input files made of length-framed binary records in a fixed
 * order. ReadFile loads the bytes with JudgeHead walking the record frames, and Read turns them
 * into an EngineInput, using counts from earlier records to size later ones. WriteRecords puts out
 * the same sequence, so a change of order or width on one side must be made on the other as well.
 * The magic number picks between the bulk layout and the supply layout, which has records 20 to 28
 * but stops at 44. Bytes after the last record are kept and written back as they are.
 */
#include "VeltDB/ExpFile.h"

#include "VeltDB/RestartFile.h"
#include "platform/File.h"

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace velt::base;

namespace velt::db {

namespace {

using velt::base::ByteReader;
using velt::base::ByteWriter;

// A record read front to back; the record lengths are checked against the
// counts before the fields are read.
using Record = ByteReader;
using Parser = ByteReader;

void ReadSchedule(Parser& p, EngineSchedule& s)
{
    // The stored count is one less than the number of points. A count of 2 means three points, so
    // a 36-byte record holding three int steps and then three double values.
    Record countRec = p.Record(4);
    const std::int64_t q = p.Count(countRec.Int(), 12, "schedule point count");
    Record r = p.Record(12 * (q + 1));
    s.steps.resize(static_cast<std::size_t>(q + 1));
    s.values.resize(static_cast<std::size_t>(q + 1));
    for (auto& v : s.steps)
        v = r.Int();
    for (auto& v : s.values)
        v = r.Double();
    if (s.steps[0] != 0)
        p.Fail("the first schedule point is not at step 0");
    // Strictly increasing steps keep the gap that ValueAt divides by above zero, so equal
    // neighbours are refused too.
    for (std::size_t i = 1; i < s.steps.size(); ++i)
        if (s.steps[i] <= s.steps[i - 1])
            p.Fail("schedule steps are not increasing at point " + std::to_string(i));
}

// Function table records 33..35 (intramolecular) or 37..38 (intermolecular).
void ReadFunctionTable(Parser& p, std::vector<EngineFunction>& table, bool intra)
{
    // The intramolecular table splits its terms into numbered groups described in a record of
    // their own, while the intermolecular one gives a single term total per function in the
    // header. Header fields lie column by column: all kinds, then all formulas, and so on.
    Record countRec = p.Record(4);
    const std::int64_t t = p.Count(countRec.Int(), intra ? 100 : 96, "function count");
    // A function takes its formula text plus five ints in the intramolecular header and four ints
    // in the other, hence 100 against 96 bytes.
    Record head = p.Record((intra ? 100 : 96) * t);
    table.resize(static_cast<std::size_t>(t));
    std::vector<std::int64_t> groupCount(table.size()), termCount(table.size());
    for (auto& f : table)
        f.kind = head.Int();
    for (auto& f : table)
        f.formula = head.Text(ExpFile::kFormulaWidth);
    if (intra) {
        // This int is read past without being stored, to reach the group counts;
        // WriteFunctionTable puts 1 there.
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
            p.Fail("function " + std::to_string(f.kind) + " has " + std::to_string(f.atomCount) + " atoms and " +
                   std::to_string(f.paramCount) + " parameters");
    }

    std::vector<std::int32_t> ids;
    std::vector<std::int64_t> groupTerms;
    if (intra) {
        std::int64_t g1 = 0;
        for (auto g : groupCount)
            g1 += p.Count(g, 8, "group count");
        // Single counts can pass while their sum does not, so the total is tested as well before
        // it sizes the record and the arrays.
        p.Count(g1, 8, "group total");
        Record groups = p.Record(8 * g1);
        ids.resize(static_cast<std::size_t>(g1));
        groupTerms.resize(static_cast<std::size_t>(g1));
        for (auto& v : ids)
            v = groups.Int();
        for (auto& v : groupTerms)
            v = p.Count(groups.Int(), 4, "term count");
        // ids and groupTerms are flat over all functions, so the index keeps running from one
        // function to the next. Group counts 2 and 1 give entries 0 and 1 to the first function
        // and entry 2 to the second.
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
        // Atom numbers take 4 bytes and parameters 8. A function with 2 atoms and 3 parameters
        // needs 4 * (2 + 6) = 32 bytes a term, so 10 terms add 320.
        const std::int64_t each = 4 * (table[i].atomCount + 2 * std::int64_t(table[i].paramCount));
        bytes += each * termCount[i];
        // Tested after each function, so the sum stops at the first excess. When the loop ends
        // normally, bytes is also the exact length of the data record.
        if (bytes > static_cast<std::int64_t>(p.Remaining()))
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
            // Intermolecular terms go into one group whose id is not read from the file, so the
            // loops below can walk both tables alike.
            EngineGroup grp;
            grp.terms.resize(static_cast<std::size_t>(termCount[i]));
            table[i].groups.push_back(std::move(grp));
        }
    }
    Record data = p.Record(bytes);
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

// Records 20 to 28 of an Sp input.
void ReadSupplyRecords(Parser& p, EngineInput& in, std::int64_t placements)
{
    // These records depend on in.kinds, which must already be filled, and on the placement total,
    // which sizes the motion flags at the end.
    const std::int64_t n = p.Count(p.Record(4).Int(), 48, "supply count");
    in.supplies.resize(static_cast<std::size_t>(n));
    {
        Record r = p.Record(16 * n);
        for (auto& s : in.supplies)
            s.value = r.Double();
        for (auto& s : in.supplies)
            s.int1 = r.Int();
        for (auto& s : in.supplies)
            s.int2 = r.Int();
    }
    // The record is checked for length and passed over without storing anything;
    // WriteSupplyRecords fills it with ones.
    p.Record(4 * n);
    std::int64_t supplyAtoms = 0;
    // Kinds with zero molecules have no placements. Their atoms are the ones given template
    // coordinates here, three doubles each, stored axis by axis.
    for (const auto& kind : in.kinds)
        if (kind.molecules == 0)
            supplyAtoms += kind.atoms;
    {
        Record r = p.Record(24 * p.Count(supplyAtoms, 24, "supply template atom total"));
        for (auto& axis : in.supplyTemplate) {
            axis.resize(static_cast<std::size_t>(supplyAtoms));
            r.Doubles(axis.data(), axis.size());
        }
    }
    std::int64_t items = 0;
    {
        Record r = p.Record(8 * n);
        for (auto& s : in.supplies)
            s.int3 = r.Int();
        std::vector<std::int64_t> counts;
        for (std::int64_t i = 0; i < n; ++i) {
            counts.push_back(p.Count(r.Int(), 8, "supply item count"));
            items += counts.back();
        }
        // The item lists are sized after the counts and their sum have been tested, and the sum
        // sets the length of the next record: counts 2 and 3 give 5 items and 40 bytes.
        p.Count(items, 8, "supply item total");
        for (std::size_t i = 0; i < counts.size(); ++i)
            in.supplies[i].items.resize(static_cast<std::size_t>(counts[i]));
    }
    {
        Record r = p.Record(8 * items);
        for (auto& s : in.supplies)
            for (auto& item : s.items)
                item.first = r.Int();
        for (auto& s : in.supplies)
            for (auto& item : s.items)
                item.second = r.Int();
    }
    {
        Record r = p.Record(8 * static_cast<std::int64_t>(in.supplyValues.size()));
        r.Doubles(in.supplyValues.data(), in.supplyValues.size());
    }
    {
        Record r = p.Record(24 * n);
        // Stored angle by angle: the first angle of all supplies, then the second, then the third.
        for (int i = 0; i < 3; ++i)
            for (auto& s : in.supplies)
                s.angles[static_cast<std::size_t>(i)] = r.Double();
    }
    {
        // In a supply input the motion flags sit here, not after the charges as in a bulk input.
        Record r = p.Record(4 * placements);
        in.motionFlag.resize(static_cast<std::size_t>(placements));
        r.Ints(in.motionFlag.data(), in.motionFlag.size());
    }
}

// Counterpart of ReadSchedule: three points are written with the count 2.
void WriteSchedule(ByteWriter& out, const EngineSchedule& s)
{
    out.IntRecord(static_cast<std::int32_t>(s.steps.size()) - 1);
    out.BeginRecord();
    out.Ints(s.steps);
    out.Doubles(s.values);
    out.EndRecord();
}

// Records 32 to 35 (intramolecular) or 36 to 38 (intermolecular).
void WriteFunctionTable(ByteWriter& out, const std::vector<EngineFunction>& table, bool intra)
{
    // Totals the terms over all groups. An intermolecular function held in several groups is thus
    // written as one run and comes back as a single group.
    auto terms = [](const EngineFunction& f) {
        std::int64_t n = 0;
        for (const auto& g : f.groups)
            n += static_cast<std::int64_t>(g.terms.size());
        return static_cast<std::int32_t>(n);
    };
    out.IntRecord(static_cast<std::int32_t>(table.size()));
    out.BeginRecord();
    for (const auto& f : table)
        out.Int(f.kind);
    for (const auto& f : table)
        out.Text(f.formula, ExpFile::kFormulaWidth);
    if (intra) {
        for (std::size_t i = 0; i < table.size(); ++i)
            out.Int(1);
        for (const auto& f : table)
            out.Int(static_cast<std::int32_t>(f.groups.size()));
    }
    for (const auto& f : table)
        out.Int(f.atomCount);
    for (const auto& f : table)
        out.Int(f.paramCount);
    if (!intra)
        for (const auto& f : table)
            out.Int(terms(f));
    out.EndRecord();
    if (intra) {
        // The group record holds all ids before all term counts, and its flat order must be the
        // order in which the terms are written below, because the reader cuts the terms apart by
        // these counts.
        out.BeginRecord();
        for (const auto& f : table)
            for (const auto& g : f.groups)
                out.Int(g.id);
        for (const auto& f : table)
            for (const auto& g : f.groups)
                out.Int(static_cast<std::int32_t>(g.terms.size()));
        out.EndRecord();
    }
    // Atom numbers of all terms first, then the parameters in the same order.
    out.BeginRecord();
    for (const auto& f : table)
        for (const auto& g : f.groups)
            for (const auto& t : g.terms)
                out.Ints(t.atoms);
    for (const auto& f : table)
        for (const auto& g : f.groups)
            for (const auto& t : g.terms)
                out.Doubles(t.params);
    out.EndRecord();
}

// Must follow ReadSupplyRecords step by step. The item counts are taken from the lists themselves,
// so they agree with the items written after them.
void WriteSupplyRecords(ByteWriter& out, const EngineInput& in)
{
    out.IntRecord(static_cast<std::int32_t>(in.supplies.size()));
    out.BeginRecord();
    for (const auto& s : in.supplies)
        out.Double(s.value);
    for (const auto& s : in.supplies)
        out.Int(s.int1);
    for (const auto& s : in.supplies)
        out.Int(s.int2);
    out.EndRecord();
    out.BeginRecord();
    for (std::size_t i = 0; i < in.supplies.size(); ++i)
        out.Int(1);
    out.EndRecord();
    out.BeginRecord();
    for (const auto& axis : in.supplyTemplate)
        out.Doubles(axis);
    out.EndRecord();
    out.BeginRecord();
    for (const auto& s : in.supplies)
        out.Int(s.int3);
    for (const auto& s : in.supplies)
        out.Int(static_cast<std::int32_t>(s.items.size()));
    out.EndRecord();
    out.BeginRecord();
    for (const auto& s : in.supplies)
        for (const auto& item : s.items)
            out.Int(item.first);
    for (const auto& s : in.supplies)
        for (const auto& item : s.items)
            out.Int(item.second);
    out.EndRecord();
    out.BeginRecord();
    out.Doubles(in.supplyValues);
    out.EndRecord();
    out.BeginRecord();
    for (std::size_t i = 0; i < 3; ++i)
        for (const auto& s : in.supplies)
            out.Double(s.angles[i]);
    out.EndRecord();
    out.BeginRecord();
    out.Ints(in.motionFlag);
    out.EndRecord();
}

// Per placement, x of all, then y of all, then z of all.
void WriteByAxis(ByteWriter& out, const std::vector<double>& v)
{
    // Values are held as x, y, z per placement. For two placements the indices go out as 0, 3, 1,
    // 4, 2, 5; Read reverses this for vector1 and vector2.
    const std::size_t n = v.size() / 3;
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t i = 0; i < n; ++i)
            out.Double(v[3 * i + c]);
}

} // namespace

void ExpFile::WriteRecords(ByteWriter& out, const EngineInput& in)
{
    const bool supply = in.IsSupply();
    out.IntRecord(in.magic);
    out.IntRecord(in.optionWord1);
    out.BeginRecord();
    out.Text(in.runName, kRunNameWidth);
    out.EndRecord();
    out.BeginRecord();
    out.Text(in.date, kDateWidth);
    out.Text(in.comment1, kComment1Width);
    out.EndRecord();
    out.BeginRecord();
    out.Text(in.comment2, kComment2Width);
    out.EndRecord();
    out.BeginRecord();
    // conditionIsInt decides field by field between a 4-byte int and an 8-byte double. Read uses
    // the same table and expects the mix to fill 276 bytes, so changing one flag shifts the fields
    // after it.
    for (int f = 0; f < kConditionFields; ++f) {
        if (in.conditionIsInt[static_cast<std::size_t>(f)])
            out.Int(static_cast<std::int32_t>(in.condition[static_cast<std::size_t>(f)]));
        else
            out.Double(in.condition[static_cast<std::size_t>(f)]);
    }
    out.EndRecord();
    out.BeginRecord();
    out.Ints(in.intOptions);
    out.EndRecord();
    out.BeginRecord();
    out.Doubles(in.doubleOptions);
    out.EndRecord();
    out.BeginRecord();
    for (auto v : {in.continuation, in.totalSteps, in.firstOutput, in.lastOutput, in.outputInterval})
        out.Int(v);
    out.EndRecord();
    out.BeginRecord();
    out.Double(in.timeStep);
    out.Int(in.reserved);
    out.Int(in.ensemble);
    out.EndRecord();
    WriteSchedule(out, in.schedule1);
    WriteSchedule(out, in.schedule2);
    out.BeginRecord();
    out.Doubles(in.cellLength);
    out.Doubles(in.cellAngle);
    out.EndRecord();
    out.BeginRecord();
    out.Int(in.placementCount);
    // The number of kinds comes from the list itself and not from kindCount, so it agrees with the
    // rows that follow.
    out.Int(static_cast<std::int32_t>(in.kinds.size()));
    out.Int(in.atomKindTotal);
    out.EndRecord();

    out.BeginRecord(); // 17
    for (const auto& k : in.kinds)
        out.Text(k.name, kKindNameWidth);
    // Read drops this int, but its place must be filled to keep the later columns at their
    // offsets.
    for (std::size_t i = 0; i < in.kinds.size(); ++i)
        out.Int(0);
    for (const auto& k : in.kinds)
        out.Int(k.molecules);
    for (const auto& k : in.kinds)
        out.Int(k.atoms);
    for (const auto& k : in.kinds)
        out.Int(k.bonds);
    for (const auto& k : in.kinds)
        out.Int(k.atomKinds);
    out.EndRecord();
    out.BeginRecord(); // 18
    for (const auto& k : in.kinds)
        out.Ints(k.atomKind);
    for (const auto& k : in.kinds)
        for (const auto& n : k.atomName)
            out.Text(n, kAtomNameWidth);
    for (const auto& k : in.kinds)
        out.Doubles(k.mass);
    out.EndRecord();
    out.BeginRecord(); // 19
    for (const auto& k : in.kinds)
        out.Ints(k.bond1);
    for (const auto& k : in.kinds)
        out.Ints(k.bond2);
    for (const auto& k : in.kinds)
        for (const auto& t : k.bondType) {
            out.Text(t, kBondTypeWidth);
            // Two blanks pad the bond type; Read takes width + 2 characters and cuts them off
            // again. Without them the record would no longer have 12 bytes per bond.
            out.Raw("  ", 2);
        }
    out.EndRecord();
    if (supply)
        WriteSupplyRecords(out, in); // 20 to 28

    out.BeginRecord(); // 29
    out.Doubles(in.fracX);
    out.Doubles(in.fracY);
    out.Doubles(in.fracZ);
    out.EndRecord();
    out.BeginRecord();
    out.Double(in.interCutoff);
    out.EndRecord();
    // Counted from the bonds, as in Read, which refuses the file when the numbers differ.
    // bondedKinds must have one row for each such kind, or record 39 and those after it get a
    // length that Read does not expect.
    std::int32_t bonded = 0;
    for (const auto& k : in.kinds)
        bonded += k.bonds > 0 ? 1 : 0;
    out.IntRecord(bonded);
    WriteFunctionTable(out, in.intraFunctions, true);
    WriteFunctionTable(out, in.interFunctions, false);

    out.BeginRecord(); // 39
    for (const auto& b : in.bondedKinds)
        out.Double(b.cutoff);
    for (const auto& b : in.bondedKinds)
        out.Double(b.value1);
    for (const auto& b : in.bondedKinds)
        out.Double(b.value2);
    out.EndRecord();
    out.BeginRecord();
    for (const auto& b : in.bondedKinds)
        out.Int(b.constraintMethod);
    out.EndRecord();
    out.BeginRecord();
    // constraint1 supplies the count for all three constraint lists, so constraint2 and distance
    // must have the same length.
    for (const auto& b : in.bondedKinds)
        out.Int(static_cast<std::int32_t>(b.constraint1.size()));
    out.EndRecord();
    out.BeginRecord(); // 42
    for (const auto& b : in.bondedKinds)
        out.Ints(b.constraint1);
    for (const auto& b : in.bondedKinds)
        out.Ints(b.constraint2);
    for (const auto& b : in.bondedKinds)
        out.Doubles(b.distance);
    out.EndRecord();
    out.BeginRecord();
    out.Int(in.chargeSwitch);
    out.Double(in.headerValue);
    out.EndRecord();
    out.BeginRecord(); // 44
    // With chargeSwitch at 0 the record keeps its length but holds zeros, so charges kept in
    // memory do not survive a round trip through the file.
    for (const auto& k : in.kinds)
        for (double q : k.charge)
            out.Double(in.chargeSwitch ? q : 0.0);
    out.EndRecord();
    // A supply input ends at record 44: its motion flags have already gone out in record 28, and
    // the two vectors are not part of that layout.
    if (supply)
        return;
    out.BeginRecord(); // 45
    out.Ints(in.motionFlag);
    out.EndRecord();
    for (const auto* v : {&in.vector1, &in.vector2}) {
        out.BeginRecord();
        WriteByAxis(out, *v);
        out.EndRecord();
    }
}

// The restart bytes follow without a frame of their own. Read and JudgeHead recognise them by
// position, as whatever lies past the last record.
std::vector<unsigned char> ExpFile::Write(const EngineInput& in)
{
    ByteWriter out;
    WriteRecords(out, in);
    out.Raw(in.restartBytes.data(), in.restartBytes.size());
    return out.Take();
}

// Steps outside the range take the nearest end value, and an empty schedule gives 0. Between
// points the value is linear: steps 0 and 100 with values 300 and 400 give 325 at step 25.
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

// Widening to 64 bits comes before the multiplication, so a large product of molecules and atoms
// does not overflow an int. Kinds with no molecules add nothing.
std::int64_t EngineInput::AtomCount() const
{
    std::int64_t n = 0;
    for (const auto& k : kinds)
        n += std::int64_t(k.molecules) * k.atoms;
    return n;
}

// Walks from frame to frame by the length words alone, without parsing fields. A frame is a 4-byte
// length, the payload and the same length again, and a pair that disagrees refuses the file.
platform::HeadVerdict ExpFile::JudgeHead(const platform::FileHead& file)
{
    using platform::HeadVerdict;
    const std::string first = file.Bytes(0, 12);
    // A head cut short is read as it is: the reader says where it ends.
    if (first.size() < 12)
        return HeadVerdict::Holds(first.size());
    // The first record is a single 4-byte int, so these 12 bytes are the length 4, the magic
    // number and the length 4 again.
    const std::int32_t magic = LoadBigInt(first.data() + 4);
    if (LoadBigInt(first.data()) != 4 || LoadBigInt(first.data() + 8) != 4 ||
        (magic != EngineInput::kBulkMagic && magic != EngineInput::kSpMagic))
        return HeadVerdict::Refuse("it is not an engine input");
    // The bulk variant leaves out the supply records.
    const int records = magic == EngineInput::kSpMagic ? 44 : 47 - kSupplyRecords;
    std::uint64_t at = 0;
    for (int r = 1; r <= records; ++r) {
        const std::string open = file.Bytes(at, 4);
        if (open.size() < 4)
            return HeadVerdict::Holds(at);
        const std::int32_t length = LoadBigInt(open.data());
        // A negative length counts as 0 here, because converted to unsigned it would become a huge
        // offset; the next test then refuses it.
        const std::string close = file.Bytes(at + 4 + std::uint64_t(std::max(length, 0)), 4);
        if (length < 0 || (close.size() == 4 && LoadBigInt(close.data()) != length))
            return HeadVerdict::Refuse("its record " + std::to_string(r) + " at byte " + std::to_string(at) +
                                       " is framed by the length words " + std::to_string(length) + " and " +
                                       (close.size() == 4 ? std::to_string(LoadBigInt(close.data())) : "none"));
        // Payload plus two length words: the 4-byte first record moves the offset from 0 to 12.
        at += std::uint64_t(length) + 8;
        // The offset already includes the length this frame claims, so it may lie past the end of
        // the file.
        if (close.size() < 4)
            return HeadVerdict::Holds(at);
    }
    // A continuation carries the restart data after the last record.
    if (file.Size() <= at)
        return HeadVerdict::Holds(at);
    // RestartFile judges the rest from this offset. A refusal is replaced by a message with the
    // size and start of the trailing part; otherwise its verdict stands for the whole file.
    HeadVerdict restart = RestartFile::JudgeHead(file, at);
    if (!restart.refusal.empty())
        return HeadVerdict::Refuse("the " + platform::SizeText(file.Size() - at) + " after its last record (byte " +
                                   std::to_string(at) + ") are no restart data");
    return restart;
}

// Hands JudgeHead to the platform reader as the check on the head, together with the size limit.
bool ExpFile::ReadBytes(const std::string& path, std::string& bytes, CFileException* error)
{
    return platform::ReadFileByHead(path, bytes, JudgeHead, kFileLimit, error);
}

// A file that cannot be loaded leaves as a ByteReadError. The part of the path after the last
// slash becomes the file name for the parser: runs/x gives x, and a path without a slash is used
// whole.
EngineInput ExpFile::ReadFile(const std::string& path, bool acceptSupply)
{
    std::string raw;
    if (CFileException e; !ReadBytes(path, raw, &e))
        throw velt::base::ByteReadError("Cannot open " + e.Describe().str() + ".", 0, 0);
    const auto slash = path.find_last_of('/');
    return Read(std::string_view(raw), slash == std::string::npos ? path : path.substr(slash + 1), acceptSupply);
}

// Views the vector's bytes without copying them, so the vector must stay unchanged until the call
// returns.
EngineInput ExpFile::Read(const std::vector<unsigned char>& bytes, const std::string& fileName, bool acceptSupply)
{
    return Read(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), fileName, acceptSupply);
}

EngineInput ExpFile::Read(std::string_view bytes, const std::string& fileName, bool acceptSupply)
{
    Parser p(bytes, fileName);
    EngineInput in;

    in.magic = p.Record(4).Int();
    // Tested before the general magic check, so that a supply file gets its own message when the
    // caller does not accept it.
    if (in.magic == EngineInput::kSpMagic && !acceptSupply)
        p.Fail("supply-molecule (Sp) inputs cannot be run by this engine");
    if (in.magic != EngineInput::kBulkMagic && in.magic != EngineInput::kSpMagic)
        p.Fail("not an engine input (magic " + std::to_string(in.magic) + ")");
    const bool supply = in.IsSupply();
    in.optionWord1 = p.Record(4).Int();
    in.runName = p.Record(kRunNameWidth).Text(kRunNameWidth);
    {
        Record r = p.Record(kDateWidth + kComment1Width);
        in.date = r.Text(kDateWidth);
        in.comment1 = r.Text(kComment1Width);
    }
    in.comment2 = p.Record(kComment2Width).Text(kComment2Width);
    {
        Record r = p.Record(276);
        for (int f = 0; f < kConditionFields; ++f)
            in.condition[f] = in.conditionIsInt[f] ? double(r.Int()) : r.Double();
    }
    {
        Record r = p.Record(512);
        for (auto& v : in.intOptions)
            v = r.Int();
    }
    {
        Record r = p.Record(1024);
        for (auto& v : in.doubleOptions)
            v = r.Double();
    }
    {
        Record r = p.Record(20);
        in.continuation = r.Int();
        in.totalSteps = r.Int();
        in.firstOutput = r.Int();
        in.lastOutput = r.Int();
        in.outputInterval = r.Int();
        if (in.totalSteps < 0 || in.firstOutput < 0 || in.lastOutput < 0)
            p.Fail("negative step counts (total " + std::to_string(in.totalSteps) + ", first output " +
                   std::to_string(in.firstOutput) + ", last output " + std::to_string(in.lastOutput) + ")");
    }
    {
        Record r = p.Record(16);
        in.timeStep = r.Double();
        in.reserved = r.Int();
        in.ensemble = r.Int();
    }
    ReadSchedule(p, in.schedule1);
    ReadSchedule(p, in.schedule2);
    {
        Record r = p.Record(48);
        for (auto& v : in.cellLength)
            v = r.Double();
        for (auto& v : in.cellAngle)
            v = r.Double();
    }
    {
        Record r = p.Record(12);
        in.placementCount = r.Int();
        in.kindCount = r.Int();
        in.atomKindTotal = r.Int();
    }
    // The 36 bytes are one kind's share of record 17: its name and five ints, the first of which
    // is dropped below.
    const std::int64_t k = p.Count(in.kindCount, 36, "molecule-kind count");
    std::int64_t templateAtoms = 0, bonds = 0, placements = 0, bondedKinds = 0;
    {
        Record r = p.Record(36 * k);
        in.kinds.resize(static_cast<std::size_t>(k));
        for (auto& kind : in.kinds)
            kind.name = r.Text(kKindNameWidth);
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
            // The product is formed in 64 bits, where two 32-bit counts fit, and the running total
            // is held against the bytes left after each kind. A small file thus cannot claim a
            // vast number of placements.
            placements += std::int64_t(kind.molecules) * kind.atoms;
            if (placements > static_cast<std::int64_t>(p.Remaining()))
                p.Fail("the placements need more bytes than the file has left");
            if (kind.bonds > 0)
                ++bondedKinds;
        }
    }
    // The stored count repeats what the kinds already say. From here on the computed total sizes
    // the per-placement records, so a mismatch has to stop the read before them.
    if (placements != in.placementCount)
        p.Fail("placement count " + std::to_string(in.placementCount) +
               " differs from the molecules × atoms of the kinds (" + std::to_string(placements) + ")");
    // The kinds were tested one at a time above; their sums size the next two records and need
    // their own test.
    p.Count(templateAtoms, 16, "template atom total");
    p.Count(bonds, 12, "bond total");
    {
        // Columns run across all kinds: every atom kind number, then every name, then every mass.
        // Kinds with 3 and 2 atoms share one record of 5 * 16 = 80 bytes.
        Record r = p.Record(16 * templateAtoms);
        for (auto& kind : in.kinds)
            for (int a = 0; a < kind.atoms; ++a)
                kind.atomKind.push_back(r.Int());
        for (auto& kind : in.kinds)
            for (int a = 0; a < kind.atoms; ++a)
                kind.atomName.push_back(r.Text(kAtomNameWidth));
        for (auto& kind : in.kinds)
            for (int a = 0; a < kind.atoms; ++a)
                kind.mass.push_back(r.Double());
    }
    {
        Record r = p.Record(12 * bonds);
        for (auto& kind : in.kinds)
            for (int b = 0; b < kind.bonds; ++b)
                kind.bond1.push_back(r.Int());
        for (auto& kind : in.kinds)
            for (int b = 0; b < kind.bonds; ++b)
                kind.bond2.push_back(r.Int());
        for (auto& kind : in.kinds)
            for (int b = 0; b < kind.bonds; ++b) {
                std::string t = r.Text(kBondTypeWidth + 2);
                kind.bondType.push_back(t.substr(0, kBondTypeWidth));
            }
        // Bond ends are one-based and local to their kind. With 3 atoms, 1-3 passes while 0-1, 2-4
        // and 2-2 are refused, so a bond end minus 1 is a valid index into the kind's atom lists.
        for (const auto& kind : in.kinds)
            for (int b = 0; b < kind.bonds; ++b)
                if (kind.bond1[b] < 1 || kind.bond1[b] > kind.atoms || kind.bond2[b] < 1 ||
                    kind.bond2[b] > kind.atoms || kind.bond1[b] == kind.bond2[b])
                    p.Fail("bond " + std::to_string(b + 1) + " of kind '" + kind.name + "' joins atoms " +
                           std::to_string(kind.bond1[b]) + " and " + std::to_string(kind.bond2[b]));
    }
    // A bulk input has no records 20 to 28, so the reader's numbering jumps ahead and the
    // fractional coordinates are record 29 in both layouts.
    if (supply)
        ReadSupplyRecords(p, in, placements);
    else
        p.SkipRecordNumbers(kSupplyRecords);
    {
        Record r = p.Record(24 * placements);
        for (auto* v : {&in.fracX, &in.fracY, &in.fracZ}) {
            v->resize(static_cast<std::size_t>(placements));
            for (auto& x : *v)
                x = r.Double();
        }
    }
    in.interCutoff = p.Record(8).Double();
    const std::int32_t b = p.Record(4).Int();
    if (b != bondedKinds)
        p.Fail("bonded-kind count " + std::to_string(b) + " differs from the kinds with bonds (" +
               std::to_string(bondedKinds) + ")");
    ReadFunctionTable(p, in.intraFunctions, true);
    ReadFunctionTable(p, in.interFunctions, false);
    in.bondedKinds.resize(static_cast<std::size_t>(bondedKinds));
    {
        std::size_t at = 0;
        // Kinds with bonds get one row each, and kindIndex leads back to the kind. Bond counts 0,
        // 5 and 3 give two rows, with kindIndex 1 and 2.
        for (std::size_t i = 0; i < in.kinds.size(); ++i)
            if (in.kinds[i].bonds > 0)
                in.bondedKinds[at++].kindIndex = static_cast<std::int32_t>(i);
        Record r = p.Record(24 * bondedKinds);
        for (auto& bk : in.bondedKinds)
            bk.cutoff = r.Double();
        for (auto& bk : in.bondedKinds)
            bk.value1 = r.Double();
        for (auto& bk : in.bondedKinds)
            bk.value2 = r.Double();
    }
    {
        Record r = p.Record(4 * bondedKinds);
        for (auto& bk : in.bondedKinds)
            bk.constraintMethod = r.Int();
    }
    std::int64_t constraints = 0;
    // The next record strings the constraints of all bonded kinds together, so these counts are
    // needed to tell where one kind's share ends. A constraint takes 16 bytes: two ints and a
    // double.
    std::vector<std::int64_t> perKind;
    {
        Record r = p.Record(4 * bondedKinds);
        for (std::size_t i = 0; i < in.bondedKinds.size(); ++i) {
            perKind.push_back(p.Count(r.Int(), 16, "constraint count"));
            constraints += perKind.back();
        }
    }
    p.Count(constraints, 16, "constraint total");
    {
        Record r = p.Record(16 * constraints);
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
        Record r = p.Record(12);
        in.chargeSwitch = r.Int();
        in.headerValue = r.Double();
    }
    {
        Record r = p.Record(8 * templateAtoms);
        for (auto& kind : in.kinds)
            for (int a = 0; a < kind.atoms; ++a)
                kind.charge.push_back(r.Double());
    }
    // Records 45 to 47 belong to the bulk layout, so this path leaves vector1 and vector2 unfilled
    // and keeps everything after record 44 as restart data.
    if (supply) {
        in.restartBytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(p.Position()), bytes.end());
        return in;
    }
    {
        Record r = p.Record(4 * placements);
        in.motionFlag.resize(static_cast<std::size_t>(placements));
        r.Ints(in.motionFlag.data(), in.motionFlag.size());
    }
    for (auto* v : {&in.vector1, &in.vector2}) {
        Record r = p.Record(24 * placements);
        // Turns the axis-by-axis record into x, y, z per placement, the reverse of WriteByAxis.
        // With two placements the second double read goes to index 3.
        v->assign(static_cast<std::size_t>(3 * placements), 0.0);
        for (int c = 0; c < 3; ++c)
            for (std::int64_t i = 0; i < placements; ++i)
                (*v)[static_cast<std::size_t>(3 * i + c)] = r.Double();
    }
    // Copied and not viewed, since the bytes may belong to a buffer that goes away, such as raw in
    // ReadFile. The result is empty when nothing follows the last record.
    in.restartBytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(p.Position()), bytes.end());
    return in;
}

} // namespace velt::db
