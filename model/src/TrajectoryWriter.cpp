#include "VeltDB/TrajectoryWriter.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Appends big-endian values and length-framed records to a byte buffer.
class RecordBuffer {
public:
    explicit RecordBuffer(std::vector<unsigned char>& out) : out(out) {}

    void Begin()
    {
        start = out.size();
        PutInt(0);
    }
    void End()
    {
        const std::size_t length = out.size() - start - 4;
        const auto l = static_cast<std::uint32_t>(length);
        Patch(start, l);
        PutInt(static_cast<std::int32_t>(l));
    }
    void PutInt(std::int32_t v) { PutWord(static_cast<std::uint32_t>(v)); }
    void PutFloat(float v) { PutWord(std::bit_cast<std::uint32_t>(v)); }
    void PutFloats(const float* v, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            PutFloat(v[i]);
    }
    void PutText(const std::string& s, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i)
            out.push_back(i < s.size() ? static_cast<unsigned char>(s[i]) : 0);
    }
    void PutWord(std::uint32_t w)
    {
        out.push_back(static_cast<unsigned char>(w >> 24));
        out.push_back(static_cast<unsigned char>(w >> 16));
        out.push_back(static_cast<unsigned char>(w >> 8));
        out.push_back(static_cast<unsigned char>(w));
    }

private:
    void Patch(std::size_t at, std::uint32_t w)
    {
        out[at] = static_cast<unsigned char>(w >> 24);
        out[at + 1] = static_cast<unsigned char>(w >> 16);
        out[at + 2] = static_cast<unsigned char>(w >> 8);
        out[at + 3] = static_cast<unsigned char>(w);
    }

    std::vector<unsigned char>& out;
    std::size_t start = 0;
};

} // namespace

std::int32_t TrajectoryHeader::AtomCount() const
{
    std::int64_t n = 0;
    for (const auto& k : kinds)
        n += static_cast<std::int64_t>(k.molecules) * static_cast<std::int64_t>(k.masses.size());
    return static_cast<std::int32_t>(n);
}

TrajectoryWriter::TrajectoryWriter(const std::string& path) : path(path)
{
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw TrajectoryWriteError("Cannot create " + path + ": " + std::strerror(errno));
}

TrajectoryWriter::~TrajectoryWriter()
{
    if (fd >= 0)
        ::close(fd);
}

void TrajectoryWriter::WriteAll(const std::vector<unsigned char>& bytes)
{
    if (fd < 0)
        throw TrajectoryWriteError("Trajectory " + path + " is closed");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Cut back to the last whole step so that no reader meets half a step.
            const off_t keep = static_cast<off_t>(headerBytes + (headerWritten ? stepsWritten * StepBytes() : 0));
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
    const std::int32_t na = h.AtomCount();
    if (h.kinds.empty() || na <= 0)
        throw TrajectoryWriteError("Trajectory without atoms");
    if (h.initX.size() != static_cast<std::size_t>(na) || h.initY.size() != h.initX.size()
        || h.initZ.size() != h.initX.size())
        throw TrajectoryWriteError("Initial coordinates do not match the atom count");
    std::int64_t bondTotal = 0;
    for (const auto& k : h.kinds) {
        const std::size_t m = k.masses.size();
        if (k.atomValue.size() != m || k.atomNames.size() != m || k.charges.size() != m)
            throw TrajectoryWriteError("Atom tables of kind " + k.name + " differ in length");
        if (k.bond1.size() != k.bond2.size() || k.bondTypes.size() != k.bond1.size())
            throw TrajectoryWriteError("Bond tables of kind " + k.name + " differ in length");
        bondTotal += static_cast<std::int64_t>(k.bond1.size());
    }

    buffer.clear();
    RecordBuffer r(buffer);
    r.Begin(); r.PutInt(h.magic); r.End();
    r.Begin(); r.PutText(h.title, 256); r.End();
    r.Begin(); r.PutText(h.text46, 46); r.End();
    r.Begin(); r.PutText(h.text80, 80); r.End();
    r.Begin();
    r.PutInt(h.rangeWord); r.PutInt(h.totalSteps); r.PutInt(h.firstStep); r.PutInt(h.lastStep); r.PutInt(h.interval);
    r.End();
    r.Begin();
    r.PutFloat(h.timeStep); r.PutInt(0); r.PutInt(h.runInt1); r.PutInt(h.runInt2); r.PutInt(h.runInt3); r.PutFloat(h.runFloat);
    r.End();
    r.Begin();
    r.PutInt(na); r.PutInt(static_cast<std::int32_t>(h.kinds.size()));
    r.PutInt(TrajectoryHeader::kMonitorCount); r.PutInt(TrajectoryHeader::kExtraCount);
    r.PutInt(0); r.PutInt(3);
    r.End();

    r.Begin();
    for (const auto& k : h.kinds) r.PutText(k.name, 16);
    for (const auto& k : h.kinds) r.PutInt(k.value);
    for (const auto& k : h.kinds) r.PutInt(k.molecules);
    for (const auto& k : h.kinds) r.PutInt(static_cast<std::int32_t>(k.masses.size()));
    for (const auto& k : h.kinds) r.PutInt(static_cast<std::int32_t>(k.bond1.size()));
    for (const auto& k : h.kinds) r.PutInt(k.distinctNames);
    r.End();

    r.Begin();
    for (const auto& k : h.kinds) for (auto v : k.atomValue) r.PutInt(v);
    for (const auto& k : h.kinds) for (const auto& n : k.atomNames) r.PutText(n, 4);
    for (const auto& k : h.kinds) r.PutFloats(k.masses.data(), k.masses.size());
    for (const auto& k : h.kinds) r.PutFloats(k.charges.data(), k.charges.size());
    r.End();

    if (bondTotal > 0) {
        r.Begin();
        for (const auto& k : h.kinds) for (auto v : k.bond1) r.PutInt(v);
        for (const auto& k : h.kinds) for (auto v : k.bond2) r.PutInt(v);
        for (const auto& k : h.kinds) for (const auto& t : k.bondTypes) r.PutText(t, 4);
        r.End();
    }

    r.Begin();
    r.PutFloats(h.initX.data(), h.initX.size());
    r.PutFloats(h.initY.data(), h.initY.size());
    r.PutFloats(h.initZ.data(), h.initZ.size());
    r.End();
    r.Begin(); r.PutFloats(h.initCell.data(), 9); r.End();

    WriteAll(buffer);
    headerWritten = true;
    headerBytes = static_cast<std::int64_t>(buffer.size());
    atomCount = na;
}

std::int64_t TrajectoryWriter::StepBytes() const
{
    const std::int64_t n = atomCount;
    const std::int64_t frame = 8;
    return (4 * TrajectoryHeader::kMonitorCount + frame) + (4 * TrajectoryHeader::kExtraCount + frame)
        + (36 + frame) + 2 * (12 * n + frame) + (4 * n + frame);
}

void TrajectoryWriter::WriteStep(const TrajectoryStep& s)
{
    if (!headerWritten)
        throw TrajectoryWriteError("Trajectory step written before the header");
    if (!s.x || !s.y || !s.z || !s.vx || !s.vy || !s.vz || !s.energy)
        throw TrajectoryWriteError("Trajectory step without atom data");
    const auto n = static_cast<std::size_t>(atomCount);
    buffer.clear();
    RecordBuffer r(buffer);
    r.Begin(); r.PutFloats(s.monitor.data(), s.monitor.size()); r.End();
    r.Begin(); r.PutFloats(s.extra.data(), s.extra.size()); r.End();
    r.Begin(); r.PutFloats(s.cell.data(), 9); r.End();
    r.Begin(); r.PutFloats(s.x, n); r.PutFloats(s.y, n); r.PutFloats(s.z, n); r.End();
    r.Begin(); r.PutFloats(s.vx, n); r.PutFloats(s.vy, n); r.PutFloats(s.vz, n); r.End();
    r.Begin(); r.PutFloats(s.energy, n); r.End();
    WriteAll(buffer);
    ++stepsWritten;
}

void TrajectoryWriter::Close()
{
    if (fd >= 0) {
        const int rc = ::close(fd);
        fd = -1;
        if (rc != 0)
            throw TrajectoryWriteError("Cannot close " + path + ": " + std::strerror(errno));
    }
}
