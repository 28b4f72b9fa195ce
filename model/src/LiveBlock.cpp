/*
 * Converts a binary snapshot block between its little-endian bytes and a LiveSnapshot, in both
 * directions. LayoutOf turns the counts into section offsets and a total length, and both
 * directions depend on it. Reading goes through CheckLiveBlock first, which tests the counts
 * against the block's size, so that ReadLiveBlock can then fetch words with no bounds test of its
 * own. WriteLiveBlock checks the snapshot's tables before it allocates, then emits the sections
 * strictly in the order LayoutOf assumes. A change to a section therefore has to be made in the
 * layout, the check, the reader and the writer together.
 */
#include "VeltDB/LiveBlock.h"

#include "VeltBS/ByteCodec.h"

#include <bit>
#include <limits>

namespace velt::db {

namespace {

using velt::base::CopyLittleWords32;
using velt::base::LoadLittle32;
using velt::base::StoreLittle32;

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kKindName = 16;
constexpr std::size_t kAtomName = 4;
constexpr std::size_t kBondType = 4;
constexpr std::size_t kWord = 4;

// Reads little-endian words at absolute offsets of a block already checked
// to be long enough.
class LittleReader {
public:
    explicit LittleReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) { }
    std::uint32_t Word(std::size_t at) const { return LoadLittle32(m_bytes.data() + at); }
    std::int32_t Int(std::size_t at) const { return static_cast<std::int32_t>(Word(at)); }
    float Float(std::size_t at) const { return std::bit_cast<float>(Word(at)); }
    void Floats(std::size_t at, std::size_t count, std::vector<float>& out) const
    {
        out.resize(count);
        CopyLittleWords32(out.data(), m_bytes.data() + at, count);
    }
    // A fixed-width name; trailing blanks and zeros are padding.
    std::string Text(std::size_t at, std::size_t width) const
    {
        const char* p = reinterpret_cast<const char*>(m_bytes.data() + at);
        std::size_t n = 0;
        // The first zero ends the name, whatever follows it, and blanks are stripped from there
        // backwards, so leading and inner blanks stay. A field of "CA" and two blanks gives "CA",
        // and four blanks give an empty name.
        while (n < width && p[n] != '\0')
            ++n;
        while (n > 0 && p[n - 1] == ' ')
            --n;
        return std::string(p, n);
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

// Appends through a moving pointer and does not know where the buffer ends; the caller has to
// supply room for everything written.
class LittleWriter {
public:
    explicit LittleWriter(std::uint8_t* out) : m_p(out) { }
    void Int(std::int32_t v) { Word(static_cast<std::uint32_t>(v)); }
    void Float(float v) { Word(std::bit_cast<std::uint32_t>(v)); }
    void Floats(const float* v, std::size_t count)
    {
        CopyLittleWords32(m_p, v, count);
        m_p += count * kWord;
    }
    // Fills exactly width bytes, with blanks after a short name and no closing zero. A longer name
    // loses its tail: "CA123" in a four-byte field is stored as "CA12".
    void Text(const std::string& s, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i)
            *m_p++ = i < s.size() ? static_cast<std::uint8_t>(s[i]) : ' ';
    }
    void Word(std::uint32_t w)
    {
        StoreLittle32(m_p, w);
        m_p += kWord;
    }
    std::uint8_t* At() const { return m_p; }

private:
    std::uint8_t* m_p;
};

// Offsets from the counts; lengths grow in 64 bits so that no count can wrap.
LiveLayout LayoutOf(std::int32_t kinds, std::int32_t atoms, std::int64_t atomTotal, std::int64_t bondTotal,
                    std::int32_t currentStep)
{
    LiveLayout l;
    l.kinds = kinds;
    l.atoms = atoms;
    l.atomTotal = atomTotal;
    l.bondTotal = bondTotal;
    l.tailSamples = TailSamples(currentStep);
    // A kind takes 28 bytes of tables: 16 of name and three four-byte counts. With one kind of 3
    // atoms and 2 bonds, and 6 atoms placed, the atom names start at 60, masses at 72, bonds at
    // 84, the cell at 108, x at 144 and the tail at 216.
    l.atomNames = static_cast<std::int64_t>(kHeaderBytes) + 28 * static_cast<std::int64_t>(kinds);
    l.masses = l.atomNames + 4 * atomTotal;
    l.bonds = l.masses + 4 * atomTotal;
    l.cell = l.bonds + 12 * bondTotal;
    l.x = l.cell + 36;
    l.tail = l.x + 12 * static_cast<std::int64_t>(atoms);
    l.length = l.tail + 60 * static_cast<std::int64_t>(l.tailSamples);
    return l;
}

void Require(bool ok, const char* what, std::size_t offset)
{
    if (!ok)
        throw LiveBlockError(what, offset);
}

} // namespace

// The offset goes into the text and is also kept by itself. For a length mismatch it is the
// block's size, otherwise the position of the word at fault.
LiveBlockError::LiveBlockError(const std::string& what, std::size_t offset)
    : std::runtime_error("live block: " + what + " at byte " + std::to_string(offset)), m_offset(offset)
{
}

// Accepts a block only if its size equals the length its own counts imply and its bond atoms lie
// within their molecules. Counts are tested for sign before they enter an offset, since a negative
// one cast to size_t would become a huge index. Throws LiveBlockError at the first failure and
// otherwise returns the layout.
LiveLayout CheckLiveBlock(std::span<const std::uint8_t> bytes)
{
    const LittleReader r(bytes);
    const auto size = static_cast<std::int64_t>(bytes.size());
    Require(size >= static_cast<std::int64_t>(kHeaderBytes), "block shorter than its header", bytes.size());
    const std::int32_t stepCount = r.Int(12);
    const std::int32_t current = r.Int(16);
    const std::int32_t atoms = r.Int(24);
    const std::int32_t kinds = r.Int(28);
    Require(stepCount >= 0, "negative step count", 12);
    Require(current >= 0, "negative current step", 16);
    Require(atoms >= 0, "negative atom count", 24);
    Require(kinds >= 0, "negative kind count", 28);
    // The kind tables must be there before their counts are read.
    const std::int64_t tables = static_cast<std::int64_t>(kHeaderBytes) + 28 * static_cast<std::int64_t>(kinds);
    Require(size >= tables, "block shorter than its kind tables", bytes.size());

    // The kind tables are stored by column: the names, then molecule counts, atoms per molecule
    // and bonds per molecule. With two kinds the columns start at 32, 64, 72 and 80.
    const std::size_t molOff = kHeaderBytes + kKindName * static_cast<std::size_t>(kinds);
    const std::size_t atomOff = molOff + kWord * static_cast<std::size_t>(kinds);
    const std::size_t bondOff = atomOff + kWord * static_cast<std::size_t>(kinds);
    std::int64_t atomTotal = 0, bondTotal = 0, placed = 0;
    for (std::int32_t k = 0; k < kinds; ++k) {
        const std::size_t at = kWord * static_cast<std::size_t>(k);
        const std::int32_t molecules = r.Int(molOff + at);
        const std::int32_t m = r.Int(atomOff + at);
        const std::int32_t s = r.Int(bondOff + at);
        Require(molecules >= 0, "negative molecule count", molOff + at);
        Require(m >= 0, "negative atoms per molecule", atomOff + at);
        Require(s >= 0, "negative bonds per molecule", bondOff + at);
        atomTotal += m;
        bondTotal += s;
        // Before this step placed is at most atoms, below 2^31, and a product of two non-negative
        // 32-bit counts is below 2^62, so one addition fits before the test can stop it.
        placed += static_cast<std::int64_t>(molecules) * m;
        // Checked as it grows, so that the sum cannot overflow.
        Require(placed <= atoms, "atom count differs from the molecules' atoms", 24);
    }
    // The loop catches an excess; a shortfall, such as 5 atoms placed for a header count of 6,
    // shows up here. With no kinds the atom count has to be zero.
    Require(placed == atoms, "atom count differs from the molecules' atoms", 24);

    const LiveLayout l = LayoutOf(kinds, atoms, atomTotal, bondTotal, current);
    // Equality also refuses trailing bytes. The current step feeds into the length through the
    // tail, so it too has to agree with the size.
    Require(size == l.length, size < l.length ? "block shorter than its counts" : "block longer than its counts",
            bytes.size());

    if (bondTotal > 0) {
        std::size_t first = static_cast<std::size_t>(l.bonds);
        std::size_t second = first + kWord * static_cast<std::size_t>(bondTotal);
        for (std::int32_t k = 0; k < kinds; ++k) {
            const std::int32_t m = r.Int(atomOff + kWord * static_cast<std::size_t>(k));
            const std::int32_t s = r.Int(bondOff + kWord * static_cast<std::size_t>(k));
            for (std::int32_t b = 0; b < s; ++b, first += kWord, second += kWord) {
                const std::int32_t a1 = r.Int(first), a2 = r.Int(second);
                // Bond atoms count from zero within one molecule of their kind: with m = 3, the
                // values 0 to 2 pass.
                Require(a1 >= 0 && a1 < m, "bond atom outside its molecule", first);
                Require(a2 >= 0 && a2 < m, "bond atom outside its molecule", second);
            }
        }
    }
    return l;
}

// Throws before building anything if the check fails; after it, the casts of counts and offsets to
// size_t cannot meet a negative value. The result holds its own copies, so the bytes may go once
// this returns.
LiveSnapshot ReadLiveBlock(std::span<const std::uint8_t> bytes)
{
    const LiveLayout l = CheckLiveBlock(bytes);
    const LittleReader r(bytes);
    LiveSnapshot s;
    for (std::size_t i = 0; i < 3; ++i)
        s.wrap[i] = r.Int(4 * i);
    s.stepCount = r.Int(12);
    s.currentStep = r.Int(16);
    s.timeStep = r.Float(20);

    const auto kinds = static_cast<std::size_t>(l.kinds);
    s.kinds.resize(kinds);
    // names, masses and bondAt are not reset per kind, because the tables of successive kinds
    // follow one another directly.
    std::size_t names = static_cast<std::size_t>(l.atomNames);
    std::size_t masses = static_cast<std::size_t>(l.masses);
    const std::size_t bonds = static_cast<std::size_t>(l.bonds);
    const auto bondTotal = static_cast<std::size_t>(l.bondTotal);
    std::size_t bondAt = 0;
    for (std::size_t k = 0; k < kinds; ++k) {
        LiveKind& kind = s.kinds[k];
        kind.name = r.Text(kHeaderBytes + kKindName * k, kKindName);
        const std::size_t counts = kHeaderBytes + kKindName * kinds + kWord * k;
        kind.molecules = r.Int(counts);
        const auto m = static_cast<std::size_t>(r.Int(counts + kWord * kinds));
        const auto b = static_cast<std::size_t>(r.Int(counts + 2 * kWord * kinds));
        for (std::size_t a = 0; a < m; ++a, names += kAtomName)
            kind.atomNames.push_back(r.Text(names, kAtomName));
        r.Floats(masses, m, kind.masses);
        masses += kWord * m;
        for (std::size_t i = 0; i < b; ++i, ++bondAt) {
            kind.bond1.push_back(r.Int(bonds + kWord * bondAt));
            kind.bond2.push_back(r.Int(bonds + kWord * (bondTotal + bondAt)));
            // The bond section holds the first atoms, then the second atoms, then the types. With
            // bondTotal = 2, bond 1 has its first atom 4 bytes into the section, its second at 12
            // and its type at 20.
            kind.bondTypes.push_back(r.Text(bonds + 8 * bondTotal + kBondType * bondAt, kBondType));
        }
    }
    for (std::size_t i = 0; i < 9; ++i)
        s.cell[i] = r.Float(static_cast<std::size_t>(l.cell) + kWord * i);
    const auto n = static_cast<std::size_t>(l.atoms);
    const auto x = static_cast<std::size_t>(l.x);
    r.Floats(x, n, s.x);
    r.Floats(x + kWord * n, n, s.y);
    r.Floats(x + 2 * kWord * n, n, s.z);
    const auto c = static_cast<std::size_t>(l.tailSamples);
    std::size_t at = static_cast<std::size_t>(l.tail);
    for (auto& series : s.series) {
        r.Floats(at, c, series);
        at += kWord * c;
    }
    r.Floats(at, 9 * c, s.cells);
    return s;
}

// Throws std::invalid_argument on tables that disagree, before the block is allocated. The writer
// has no bounds test, so these length checks are what keep the bytes written equal to the length
// LayoutOf gives.
std::vector<std::uint8_t> WriteLiveBlock(const LiveSnapshot& s)
{
    const std::size_t n = s.x.size();
    if (s.y.size() != n || s.z.size() != n || n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::invalid_argument("live block: x, y and z differ in length");
    std::int64_t atomTotal = 0, bondTotal = 0, placed = 0;
    for (const LiveKind& k : s.kinds) {
        const std::size_t m = k.atomNames.size(), b = k.bond1.size();
        if (k.masses.size() != m || k.bond2.size() != b || k.bondTypes.size() != b)
            throw std::invalid_argument("live block: tables of kind " + k.name + " differ in length");
        for (std::size_t i = 0; i < b; ++i)
            if (k.bond1[i] < 0 || k.bond2[i] < 0 || std::size_t(k.bond1[i]) >= m || std::size_t(k.bond2[i]) >= m)
                throw std::invalid_argument("live block: bond atom outside its molecule in kind " + k.name);
        atomTotal += static_cast<std::int64_t>(m);
        bondTotal += static_cast<std::int64_t>(b);
        placed += static_cast<std::int64_t>(k.molecules) * static_cast<std::int64_t>(m);
    }
    if (placed != static_cast<std::int64_t>(n))
        throw std::invalid_argument("live block: atom count differs from the molecules' atoms");
    const auto c = static_cast<std::size_t>(TailSamples(s.currentStep));
    for (const auto& series : s.series)
        if (series.size() != c)
            throw std::invalid_argument("live block: a monitored series differs from the tail length");
    if (s.cells.size() != 9 * c)
        throw std::invalid_argument("live block: the tail's cells differ from the tail length");

    const LiveLayout l = LayoutOf(static_cast<std::int32_t>(s.kinds.size()), static_cast<std::int32_t>(n), atomTotal,
                                  bondTotal, s.currentStep);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(l.length));
    LittleWriter w(out.data());
    for (std::int32_t v : s.wrap)
        w.Int(v);
    w.Int(s.stepCount);
    w.Int(s.currentStep);
    w.Float(s.timeStep);
    w.Int(static_cast<std::int32_t>(n));
    w.Int(static_cast<std::int32_t>(s.kinds.size()));
    // One loop per column, not one per kind: merging these loops would interleave names with
    // counts and break the offsets the reader computes.
    for (const auto& k : s.kinds)
        w.Text(k.name, kKindName);
    for (const auto& k : s.kinds)
        w.Int(k.molecules);
    for (const auto& k : s.kinds)
        w.Int(static_cast<std::int32_t>(k.atomNames.size()));
    for (const auto& k : s.kinds)
        w.Int(static_cast<std::int32_t>(k.bond1.size()));
    for (const auto& k : s.kinds)
        for (const auto& a : k.atomNames)
            w.Text(a, kAtomName);
    for (const auto& k : s.kinds)
        w.Floats(k.masses.data(), k.masses.size());
    if (bondTotal > 0) {
        for (const auto& k : s.kinds)
            for (std::int32_t b : k.bond1)
                w.Int(b);
        for (const auto& k : s.kinds)
            for (std::int32_t b : k.bond2)
                w.Int(b);
        for (const auto& k : s.kinds)
            for (const auto& t : k.bondTypes)
                w.Text(t, kBondType);
    }
    w.Floats(s.cell.data(), s.cell.size());
    w.Floats(s.x.data(), n);
    w.Floats(s.y.data(), n);
    w.Floats(s.z.data(), n);
    for (const auto& series : s.series)
        w.Floats(series.data(), c);
    w.Floats(s.cells.data(), 9 * c);
    return out;
}

} // namespace velt::db
