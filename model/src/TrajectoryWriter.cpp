/*
 * Writes a trajectory: the header once, then steps appended behind it. WriteHeader checks and
 * encodes the header and stores the atom count, kind count and changing-count flag that WriteStep
 * relies on, so it must come first. Header and steps are built whole in memory and go out through
 * WriteAll, which cuts the file back to the last complete part if a write fails. The byte counters
 * it uses for that advance only after a successful write. Records follow the order in which
 * ReadTrajectoryHeader and FrameRecords expect them.
 */
#include "VeltDB/TrajectoryWriter.h"

#include "VeltDB/TrajectoryFrame.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace velt::base;

namespace velt::db {

// The length of a kind's mass table stands for its atoms per molecule, so masses must be filled
// before this is called.
std::int32_t TrajectoryHeader::AtomCount() const
{
    std::int64_t n = 0;
    for (const auto& k : kinds)
        n += static_cast<std::int64_t>(k.molecules) * static_cast<std::int64_t>(k.masses.size());
    return static_cast<std::int32_t>(n);
}

// An existing file at this path is emptied at once, before the header has been checked.
TrajectoryWriter::TrajectoryWriter(const std::string& path) : path(path)
{
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw TrajectoryWriteError("Cannot create " + path + ": " + std::strerror(errno));
}

// Ignores the result of the close; a caller who needs to learn of a failure must call Close first.
TrajectoryWriter::~TrajectoryWriter()
{
    if (fd >= 0)
        ::close(fd);
}

// Loops because write may take only part of the data, and starts again when a signal interrupts
// it.
void TrajectoryWriter::WriteAll(const std::vector<unsigned char>& bytes)
{
    if (fd < 0)
        throw TrajectoryWriteError("Trajectory " + path + " is closed");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // With a header of 1000 bytes and two steps of 500 written, a failed third step cuts the
        // file to 2000 and sets the position there. A failed header cuts it to headerBytes alone.
        if (n <= 0) {
            // Cut back to the last whole step so that no reader meets half a step.
            const off_t keep = static_cast<off_t>(headerBytes + (headerWritten ? stepBytesWritten : 0));
            if (::ftruncate(fd, keep) == 0)
                ::lseek(fd, keep, SEEK_SET);
            throw TrajectoryWriteError("Cannot write " + path + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

void TrajectoryWriter::WriteHeader(const TrajectoryHeader& h)
{
    if (headerWritten)
        throw TrajectoryWriteError("Trajectory header written twice");
    // WriteStep writes a fixed set of records, so a header announcing another layout would make
    // readers misplace the steps.
    if (h.stepLayout !=
        std::array<std::int32_t, 4> {TrajectoryHeader::kMonitorCount, TrajectoryHeader::kExtraCount, 0, 3})
        throw TrajectoryWriteError("The writer's steps hold the engine's layout only");
    // Encoding finishes, with its checks, before the first byte is written, so a header that is
    // refused leaves the file empty.
    buffer.Bytes() = EncodeHeader(h);
    WriteAll(buffer.Bytes());
    headerWritten = true;
    headerBytes = static_cast<std::int64_t>(buffer.Size());
    atomCount = h.AtomCount();
    kindCount = static_cast<std::int32_t>(h.kinds.size());
    // Decides for the rest of the file whether steps carry their own atom and molecule counts.
    changingCount = MagicNo::IsSimSp(h.magic) != 0;
}

// Turns the header into its framed records. The 256-byte title and 24-byte counts record belong to
// the current layout, so the magic must be one that IsCurrentTrajectoryLayout accepts for the
// result to be read back.
std::vector<unsigned char> TrajectoryWriter::EncodeHeader(const TrajectoryHeader& h)
{
    const std::int32_t na = h.AtomCount();
    if (h.kinds.empty() || na <= 0)
        throw TrajectoryWriteError("Trajectory without atoms");
    if (h.initX.size() != static_cast<std::size_t>(na) || h.initY.size() != h.initX.size() ||
        h.initZ.size() != h.initX.size())
        throw TrajectoryWriteError("Initial coordinates do not match the atom count");
    std::int64_t bondTotal = 0;
    // The counts written below come from masses and bond1 alone. Tables of another length would
    // shift every column after them, so they are refused here.
    for (const auto& k : h.kinds) {
        const std::size_t m = k.masses.size();
        if (k.atomValue.size() != m || k.atomNames.size() != m || k.charges.size() != m)
            throw TrajectoryWriteError("Atom tables of kind " + k.name + " differ in length");
        if (k.bond1.size() != k.bond2.size() || k.bondTypes.size() != k.bond1.size())
            throw TrajectoryWriteError("Bond tables of kind " + k.name + " differ in length");
        bondTotal += static_cast<std::int64_t>(k.bond1.size());
    }

    velt::base::ByteWriter r;
    r.BeginRecord();
    r.Int(h.magic);
    r.EndRecord();
    r.BeginRecord();
    r.Text(h.title, 256);
    r.EndRecord();
    r.BeginRecord();
    r.Text(h.text46, 46);
    r.EndRecord();
    r.BeginRecord();
    r.Text(h.text80, 80);
    r.EndRecord();
    r.BeginRecord();
    r.Int(h.rangeWord);
    r.Int(h.totalSteps);
    r.Int(h.firstStep);
    r.Int(h.lastStep);
    r.Int(h.interval);
    r.EndRecord();
    r.BeginRecord();
    r.Float(h.timeStep);
    // Fills the word that the reader skips; it keeps the record at 24 bytes.
    r.Int(0);
    r.Int(h.runInt1);
    r.Int(h.runInt2);
    r.Int(h.runInt3);
    r.Float(h.runFloat);
    r.EndRecord();
    r.BeginRecord();
    r.Int(na);
    r.Int(static_cast<std::int32_t>(h.kinds.size()));
    for (std::int32_t count : h.stepLayout)
        r.Int(count);
    r.EndRecord();

    // Written by column over all kinds, as the reader takes it: one loop per field. Merging the
    // loops would change the format.
    r.BeginRecord();
    for (const auto& k : h.kinds)
        r.Text(k.name, 16);
    for (const auto& k : h.kinds)
        r.Int(k.value);
    for (const auto& k : h.kinds)
        r.Int(k.molecules);
    for (const auto& k : h.kinds)
        r.Int(static_cast<std::int32_t>(k.masses.size()));
    for (const auto& k : h.kinds)
        r.Int(static_cast<std::int32_t>(k.bond1.size()));
    for (const auto& k : h.kinds)
        r.Int(k.distinctNames);
    r.EndRecord();

    r.BeginRecord();
    for (const auto& k : h.kinds)
        for (auto v : k.atomValue)
            r.Int(v);
    for (const auto& k : h.kinds)
        for (const auto& n : k.atomNames)
            r.Text(n, 4);
    for (const auto& k : h.kinds)
        r.Floats(std::span<const float>(k.masses.data(), k.masses.size()));
    for (const auto& k : h.kinds)
        r.Floats(std::span<const float>(k.charges.data(), k.charges.size()));
    r.EndRecord();

    // The reader expects no record here when the bond total is 0, so an empty one must not be
    // written.
    if (bondTotal > 0) {
        r.BeginRecord();
        for (const auto& k : h.kinds)
            for (auto v : k.bond1)
                r.Int(v);
        for (const auto& k : h.kinds)
            for (auto v : k.bond2)
                r.Int(v);
        for (const auto& k : h.kinds)
            for (const auto& t : k.bondTypes)
                r.Text(t, 4);
        r.EndRecord();
    }

    r.BeginRecord();
    r.Floats(std::span<const float>(h.initX.data(), h.initX.size()));
    r.Floats(std::span<const float>(h.initY.data(), h.initY.size()));
    r.Floats(std::span<const float>(h.initZ.data(), h.initZ.size()));
    r.EndRecord();
    r.BeginRecord();
    r.Floats(std::span<const float>(h.initCell.data(), 9));
    r.EndRecord();
    // Bytes() gives a reference, so without the move the whole header would be copied. r is local
    // and not used again.
    return std::move(r.Bytes());
}

// The record list is built once and kept; the atom count is applied per call, so the result is
// meaningful only after WriteHeader.
std::int64_t TrajectoryWriter::StepBytes() const
{
    // The steps WriteStep writes: the writer's own layout.
    static const std::vector<FrameRecord> records =
        FrameRecords(TrajectoryHeader {}.stepLayout, false, 0, ExtraRule::CountOfValues);
    return LeastFrameBytes(records, atomCount);
}

// Appends one step. The coordinate, velocity and energy arrays must each hold as many floats as
// the step has atoms, and moleculeCounts one entry per kind if the count may change. The pointers
// are tested for null, but their lengths cannot be checked here.
void TrajectoryWriter::WriteStep(const TrajectoryStep& s)
{
    if (!headerWritten)
        throw TrajectoryWriteError("Trajectory step written before the header");
    if (!s.x || !s.y || !s.z || !s.vx || !s.vy || !s.vz || !s.energy)
        throw TrajectoryWriteError("Trajectory step without atom data");
    std::int32_t atoms = atomCount;
    // With a changing count, a negative s.atoms means the header's count. With a fixed count,
    // s.atoms may be negative or equal to the header's count; another number is refused, since
    // readers compute step sizes from it.
    if (changingCount) {
        if (!s.moleculeCounts)
            throw TrajectoryWriteError("Trajectory step without its molecule counts");
        if (s.atoms >= 0)
            atoms = s.atoms;
    } else if (s.atoms >= 0 && s.atoms != atomCount) {
        throw TrajectoryWriteError("The atom count of this trajectory cannot change");
    }
    const auto n = static_cast<std::size_t>(atoms);
    // Clearing a vector keeps its memory, so steps after the first seldom need a new allocation.
    buffer.Bytes().clear();
    velt::base::ByteWriter& r = buffer;
    r.BeginRecord();
    r.Floats(std::span<const float>(s.monitor.data(), s.monitor.size()));
    r.EndRecord();
    r.BeginRecord();
    r.Floats(std::span<const float>(s.extra.data(), s.extra.size()));
    r.EndRecord();
    // No record comes between the extra values and the cell, because the third layout word is 0 in
    // the layout WriteHeader insists on.
    r.BeginRecord();
    r.Floats(std::span<const float>(s.cell.data(), 9));
    r.EndRecord();
    if (changingCount) {
        r.BeginRecord();
        r.Int(atoms);
        r.EndRecord();
        r.BeginRecord();
        for (std::int32_t k = 0; k < kindCount; ++k)
            r.Int(s.moleculeCounts[k]);
        r.EndRecord();
    }
    r.BeginRecord();
    r.Floats(std::span<const float>(s.x, n));
    r.Floats(std::span<const float>(s.y, n));
    r.Floats(std::span<const float>(s.z, n));
    r.EndRecord();
    r.BeginRecord();
    r.Floats(std::span<const float>(s.vx, n));
    r.Floats(std::span<const float>(s.vy, n));
    r.Floats(std::span<const float>(s.vz, n));
    r.EndRecord();
    r.BeginRecord();
    r.Floats(std::span<const float>(s.energy, n));
    r.EndRecord();
    WriteAll(buffer.Bytes());
    // Reached only when the whole step is in the file, so a failed step is not counted and the cut
    // in WriteAll finds the right end.
    stepBytesWritten += static_cast<std::int64_t>(buffer.Size());
    ++stepsWritten;
}

// Asks the system to bring the written data to the storage device. Failure is reported by the
// result and, if why is given, its text, not by an exception. A closed writer gives true.
bool TrajectoryWriter::Sync(std::string* why)
{
    if (fd >= 0 && ::fdatasync(fd) != 0) {
        if (why)
            *why = std::strerror(errno);
        return false;
    }
    return true;
}

void TrajectoryWriter::Close()
{
    if (fd >= 0) {
        const int rc = ::close(fd);
        // Cleared before the result is tested, so that after a throw neither the destructor nor a
        // second Close closes the same number again.
        fd = -1;
        if (rc != 0)
            throw TrajectoryWriteError("Cannot close " + path + ": " + std::strerror(errno));
    }
}

} // namespace velt::db
