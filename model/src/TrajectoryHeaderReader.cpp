/*
 * Reads a trajectory's header, record by record, into a TrajectoryHeader and refuses counts that
 * contradict each other. TrajectoryFileRecords supplies the records from a file: PeekLength looks
 * at the next length, Record checks it, reads the record and moves on. ReadTrajectoryHeader takes
 * any such source; it picks the layout from the first record and the magic, then uses the counts
 * it has read to predict the length of later records. The order of the reads is therefore the file
 * format itself. The overloads for a path or a descriptor return the position just after the
 * header.
 */
#include "VeltDB/TrajectoryHeaderReader.h"

#include "VeltDB/MagicNo.h"
#include "VeltBS/CFile64.h"
#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velt::db {

namespace {

// Per-atom records of a step (coordinates, velocities, energies and any
// further ones). Each takes at least its two length words in every step.
constexpr std::int32_t kMaxAtomRecords = 1 << 16;

} // namespace

TrajectoryFileRecords::TrajectoryFileRecords(std::string path) : m_path(std::move(path))
{
    CFileException error;
    m_fd = platform::OpenRegularFile(m_path, O_RDONLY, &error);
    if (m_fd < 0)
        throw base::ByteReadError(error.Describe().str() + ".", 0, 0);
    struct stat st { };
    // A constructor that throws gets no destructor call, so the descriptor must be closed here by
    // hand.
    if (::fstat(m_fd, &st) != 0) {
        ::close(m_fd);
        throw base::ByteReadError(m_path + ": cannot be read.", 0, 0);
    }
    m_length = static_cast<std::int64_t>(st.st_size);
}

// Works on a descriptor that stays the caller's: m_ownsFd is false, so neither the destructor nor
// a failure here closes it.
TrajectoryFileRecords::TrajectoryFileRecords(int fd, std::string name) : m_fd(fd), m_ownsFd(false), m_path(std::move(name))
{
    struct stat st { };
    if (::fstat(m_fd, &st) != 0)
        throw base::ByteReadError(m_path + ": cannot be read.", 0, 0);
    m_length = static_cast<std::int64_t>(st.st_size);
}

TrajectoryFileRecords::~TrajectoryFileRecords()
{
    if (m_ownsFd)
        ::close(m_fd);
}

// Leaves m_position alone, so the next Record call still reads the same record. This lets the
// header reader choose a layout by length first.
std::int32_t TrajectoryFileRecords::PeekLength(const char* what)
{
    unsigned char word[4];
    Read(word, 4, m_position, what);
    return base::LoadBigInt(word);
}

// Takes the next record, which must have exactly the expected length, and moves m_position past
// it. On a length that does not match or a file that is too short it throws before the position
// changes.
base::ByteReader TrajectoryFileRecords::Record(std::int64_t expected, const char* what)
{
    const std::int32_t length = PeekLength(what);
    // The length is checked before anything is sized by it.
    if (length != expected || length < 0)
        throw base::ByteReadError(m_path + ": byte " + std::to_string(m_position) + ": " + what + " holds " +
                                      std::to_string(length) + " bytes, not " + std::to_string(expected) + ".",
                                  m_position, 0);
    // The 8 covers the leading and trailing length words. A 256-byte title at byte 12 needs 12 + 8
    // + 256 = 276 bytes of file. The test comes before the resize, so a length beyond the file
    // costs no memory.
    if (m_position + 8 + length > m_length)
        throw base::ByteReadError(m_path + ": byte " + std::to_string(m_position) + ": the file ends inside " + what +
                                      " (" + std::to_string(length) + " bytes).",
                                  m_position, 0);
    // Each call takes a buffer of its own, so a later record does not overwrite the bytes of an
    // earlier one whose reader is still in use.
    if (m_used == m_records.size())
        m_records.emplace_back();
    auto& bytes = m_records[m_used++];
    // Both length words are kept in the buffer because the ByteReader below goes through the
    // framing itself.
    bytes.resize(static_cast<std::size_t>(length) + 8);
    Read(bytes.data(), bytes.size(), m_position, what);
    m_position += static_cast<std::int64_t>(bytes.size());
    base::ByteReader framed(bytes, m_path);
    return framed.Record(expected);
}

void TrajectoryFileRecords::Read(unsigned char* p, std::size_t n, std::int64_t at, const char* what) const
{
    if (!base::ReadFileAt(m_fd, p, n, at))
        throw base::ByteReadError(m_path + ": byte " + std::to_string(at) + ": the file ends before " + what + ".",
                                  at, 0);
}

bool IsCurrentTrajectoryLayout(std::int32_t magic)
{
    return MagicNo::IsSimV4OrAfter(magic) != 0;
}

void ReadTrajectoryHeader(TrajectoryRecords& in, TrajectoryHeader& h, const TrajectoryHeaderRules& rules)
{
    using base::ByteReader;
    // Clears what an earlier read left behind. Atom names and bond types are appended further down
    // and would otherwise pile up.
    h = TrajectoryHeader {};
    // The magic record, or the 20-character title of the oldest layout.
    const std::int32_t first = in.PeekLength("the first record");
    // The length was only peeked at, so this 20-byte record is still unread and becomes the title
    // below. The afterMagic hook is not called for this layout.
    if (first == 20) {
        h.magic = 0;
    } else if (first == 4) {
        h.magic = in.Record(4, "the magic record").Int();
        if (rules.afterMagic)
            rules.afterMagic(h);
    } else {
        throw TrajectoryHeaderError(TrajectoryHeaderError::kNotATrajectory,
                                    "not a trajectory (first record length " + std::to_string(first) + ").");
    }
    const bool current = IsCurrentTrajectoryLayout(h.magic);
    std::int32_t titleLength = current ? 256 : 20;
    if (rules.titleOfAnyLength && first == 4) {
        // A length beyond the range is asked for as 256 and so refused by
        // the record's own check.
        const std::int32_t stored = in.PeekLength("the title record");
        // A stored 80 is read as 80; a stored 300 becomes 256, which does not match the record and
        // makes Record throw.
        titleLength = stored >= 0 && stored <= 256 ? stored : 256;
    }
    h.title = in.Record(titleLength, "the title record").Text(static_cast<std::size_t>(titleLength), "title");
    h.text46 = in.Record(46, "the 46-character record").Text(46, "text");
    h.text80 = in.Record(80, "the 80-character record").Text(80, "text");

    // The step range: N, F, L, I, after a leading word in the 20-byte form.
    const std::int32_t rangeLength = in.PeekLength("the step-range record");
    // Any length other than 16 is asked for as 20, so a record of, say, 24 bytes is refused by
    // Record.
    ByteReader range = in.Record(rangeLength == 16 ? 16 : 20, "the step-range record");
    h.rangeWord = range.Size() == 20 ? range.Int() : 0;
    h.totalSteps = range.Int();
    h.firstStep = range.Int();
    h.lastStep = range.Int();
    h.interval = range.Int();

    ByteReader t = in.Record(24, "the time record");
    h.timeStep = t.Float();
    // Passes over a word that has no field in the header; TrajectoryWriter writes 0 there.
    t.Skip(4);
    h.runInt1 = t.Int();
    h.runInt2 = t.Int();
    h.runInt3 = t.Int();
    h.runFloat = t.Float();

    ByteReader c = in.Record(current ? 24 : 8, "the counts record");
    const std::int32_t atomCount = c.Int();
    const std::int32_t kindCount = c.Int();
    if (current) {
        for (std::int32_t& v : h.stepLayout)
            v = c.Int();
    } else {
        // Older steps: six values (eight with a changing atom count), no
        // second or third record, three per-atom records.
        h.stepLayout = {MagicNo::IsSimSp(h.magic) ? 8 : 6, 0, 0, 3};
    }
    // Runs before the counts are checked: the hook sees the step layout, while h.kinds is still
    // empty.
    if (rules.afterCounts)
        rules.afterCounts(h);
    if (atomCount < 0 || kindCount < 0)
        throw TrajectoryHeaderError(TrajectoryHeaderError::kImpossibleCounts, "negative atom or kind count.");
    // Every reader lays out a step record by record: a damaged count would
    // have it list billions of records before it reads a byte of a step.
    if (h.stepLayout[3] > kMaxAtomRecords)
        throw TrajectoryHeaderError(TrajectoryHeaderError::kImpossibleCounts,
                                    "impossible count of per-atom records " + std::to_string(h.stepLayout[3]) + ".");

    const auto nk = static_cast<std::size_t>(kindCount);
    // Per kind 16 bytes of name and five 4-byte integers, 36 in all. The product is formed in 64
    // bits, and the record is read before the vectors are sized, so a damaged kind count fails on
    // the length first.
    ByteReader k = in.Record(36 * std::int64_t(kindCount), "the kinds record");
    h.kinds.resize(nk);
    // The record is stored by column: the names of all kinds, then all values, then all molecule
    // counts and so on. Hence one loop per field instead of one per kind.
    for (auto& kind : h.kinds)
        kind.name = k.Text(16, "kind name");
    std::vector<std::int32_t> atoms(nk), bondCounts(nk);
    for (auto& kind : h.kinds)
        kind.value = k.Int("kind value");
    for (auto& kind : h.kinds)
        kind.molecules = k.Int("molecules per kind");
    k.Ints(atoms.data(), nk, "atoms per molecule");
    k.Ints(bondCounts.data(), nk, "bonds per molecule");
    for (auto& kind : h.kinds)
        kind.distinctNames = k.Int("types per kind");
    std::int64_t positions = 0, bonds = 0, total = 0;
    for (std::size_t i = 0; i < nk; ++i) {
        const TrajectoryKind& kind = h.kinds[i];
        // Besides negative counts this refuses more distinct names than atoms, and bonds in a kind
        // that has no atoms.
        if (kind.molecules < 0 || atoms[i] < 0 || bondCounts[i] < 0 || kind.distinctNames < 0 ||
            kind.distinctNames > atoms[i] || (bondCounts[i] > 0 && atoms[i] < 1))
            throw TrajectoryHeaderError(TrajectoryHeaderError::kImpossibleCounts,
                                        "impossible counts of kind " + std::to_string(i + 1) + ".");
        positions += atoms[i];
        bonds += bondCounts[i];
        total += std::int64_t(kind.molecules) * atoms[i];
        // Each product fits; stopping past the header's count keeps the sum
        // from overflowing.
        if (total > atomCount)
            break;
    }
    // Two kinds of 10 molecules with 3 atoms and 5 molecules with 1 atom need a header count of
    // 35. After an early break, positions and bonds are incomplete, but total then exceeds
    // atomCount and this throw keeps them from being used.
    if (total != atomCount)
        throw TrajectoryHeaderError(TrajectoryHeaderError::kImpossibleCounts,
                                    "the kinds hold " + std::to_string(total) + " atoms, the header says " +
                                        std::to_string(atomCount) + ".");

    // The record's length is checked before anything is sized by the counts.
    ByteReader p = in.Record(16 * positions, "the atom record");
    // Per atom of a molecule, not per atom of the system, the record has 16 bytes: type id,
    // 4-character name, mass and charge. Each of these is a column running over all kinds.
    for (std::size_t i = 0; i < nk; ++i) {
        h.kinds[i].atomValue.resize(static_cast<std::size_t>(atoms[i]));
        p.Ints(h.kinds[i].atomValue.data(), h.kinds[i].atomValue.size(), "type ids");
    }
    for (std::size_t i = 0; i < nk; ++i)
        for (std::int32_t l = 0; l < atoms[i]; ++l)
            h.kinds[i].atomNames.emplace_back(p.Raw(4, "atom name"));
    // The outer loop runs over the two fields, because the masses of all kinds come before the
    // first charge.
    for (auto member : {&TrajectoryKind::masses, &TrajectoryKind::charges})
        for (std::size_t i = 0; i < nk; ++i) {
            std::vector<float>& values = h.kinds[i].*member;
            values.resize(static_cast<std::size_t>(atoms[i]));
            p.Floats(values.data(), values.size(), "masses and second values");
        }

    // A file without bonds has no bond record at all, not an empty one. With bonds it takes 12
    // bytes each: two atom numbers and a 4-character type, again by column.
    if (bonds > 0) {
        ByteReader b = in.Record(12 * bonds, "the bond record");
        for (auto side : {&TrajectoryKind::bond1, &TrajectoryKind::bond2})
            for (std::size_t i = 0; i < nk; ++i) {
                std::vector<std::int32_t>& ends = h.kinds[i].*side;
                ends.resize(static_cast<std::size_t>(bondCounts[i]));
                b.Ints(ends.data(), ends.size(), "bond atoms");
            }
        for (std::size_t i = 0; i < nk; ++i)
            for (std::int32_t j = 0; j < bondCounts[i]; ++j)
                h.kinds[i].bondTypes.push_back(b.Text(4, "bond type"));
    }

    const auto n = static_cast<std::size_t>(atomCount);
    // All x come first, then all y, then all z, at 4 bytes each, which makes 12 bytes per atom of
    // the system.
    ByteReader a = in.Record(12 * std::int64_t(atomCount), "the starting coordinates");
    for (auto* v : {&h.initX, &h.initY, &h.initZ}) {
        v->resize(n);
        a.Floats(v->data(), n, "starting coordinates");
    }
    in.Record(36, "the starting cell").Floats(h.initCell.data(), 9, "cell");
}

// Returns the offset of the first byte after the header, where the steps begin. The file is closed
// again on return.
std::int64_t ReadTrajectoryHeader(const std::string& path, TrajectoryHeader& h)
{
    TrajectoryFileRecords records(path);
    ReadTrajectoryHeader(records, h);
    return records.Position();
}

// Like the overload for a path, but the descriptor stays open; name serves the error messages.
std::int64_t ReadTrajectoryHeader(int fd, const std::string& name, TrajectoryHeader& h)
{
    TrajectoryFileRecords records(fd, name);
    ReadTrajectoryHeader(records, h);
    return records.Position();
}

} // namespace velt::db
