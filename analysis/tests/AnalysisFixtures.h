#pragma once
// Small trajectories and condition files for the analysis tests: whole
// files through the model's trajectory writer, odd layouts through a
// big-endian record builder.
#include "VeltBS/ByteCodec.h"
#include "VeltDB/TrajectoryWriter.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

namespace fixtures {

struct Frame {
    std::array<float, 9> cell {}; // vectors a, b, c one after another
    std::vector<float> x, y, z, vx, vy, vz, energy;
    std::array<float, velt::db::TrajectoryHeader::kMonitorCount> values {}; // the step values; value 3 the volume
};

inline velt::db::TrajectoryKind Kind(const std::string& name, int molecules, std::vector<std::string> atoms,
                                     std::vector<float> masses, std::vector<std::array<int, 2>> bonds = {})
{
    velt::db::TrajectoryKind k;
    k.name = name;
    k.molecules = molecules;
    k.atomNames = atoms;
    k.masses = masses;
    k.atomValue.assign(atoms.size(), 0);
    k.charges.assign(atoms.size(), 0.0f);
    for (const auto& b : bonds) {
        k.bond1.push_back(b[0]);
        k.bond2.push_back(b[1]);
        k.bondTypes.push_back("S ");
    }
    k.distinctNames = static_cast<int>(atoms.size());
    return k;
}

inline std::array<float, 9> Cube(float side)
{
    return {side, 0, 0, 0, side, 0, 0, 0, side};
}

inline Frame MakeFrame(const std::array<float, 9>& cell, std::vector<float> x, std::vector<float> y,
                       std::vector<float> z)
{
    Frame f;
    f.cell = cell;
    const std::size_t n = x.size();
    f.x = std::move(x);
    f.y = std::move(y);
    f.z = std::move(z);
    f.vx.assign(n, 0.0f);
    f.vy.assign(n, 0.0f);
    f.vz.assign(n, 0.0f);
    f.energy.assign(n, 0.0f);
    return f;
}

// Writes a trajectory of a header and its frames.
inline void WriteSim(const std::string& path, const velt::db::TrajectoryHeader& h, const std::vector<Frame>& frames)
{
    velt::db::TrajectoryWriter w(path);
    w.WriteHeader(h);
    for (const auto& f : frames) {
        velt::db::TrajectoryStep s;
        s.cell = f.cell;
        s.monitor = f.values;
        s.x = f.x.data();
        s.y = f.y.data();
        s.z = f.z.data();
        s.vx = f.vx.data();
        s.vy = f.vy.data();
        s.vz = f.vz.data();
        s.energy = f.energy.data();
        w.WriteStep(s);
    }
    w.Close();
}

// Writes a trajectory with one stored frame per storage interval.
inline void WriteSim(const std::string& path, const std::vector<velt::db::TrajectoryKind>& kinds,
                     const std::vector<Frame>& frames, float timeStep = 1.0f, int interval = 1)
{
    velt::db::TrajectoryHeader h;
    h.title = "fixture";
    h.kinds = kinds;
    h.timeStep = timeStep;
    h.interval = interval;
    h.totalSteps = static_cast<int>(frames.size()) * interval;
    h.firstStep = interval;
    h.lastStep = h.totalSteps;
    h.initX = frames.at(0).x;
    h.initY = frames.at(0).y;
    h.initZ = frames.at(0).z;
    h.initCell = frames.at(0).cell;
    WriteSim(path, h, frames);
}

// Big-endian framed records for layouts the writer does not make, through
// the base library's byte codec.
class Records {
public:
    Records() = default;
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    Records& Begin()
    {
        m_writer.BeginRecord();
        return *this;
    }
    Records& End()
    {
        m_writer.EndRecord();
        return *this;
    }
    Records& Int(std::int32_t v)
    {
        m_writer.Int(v);
        return *this;
    }
    Records& Float(float v)
    {
        m_writer.Float(v);
        return *this;
    }
    Records& Text(const std::string& s, std::size_t width)
    {
        m_writer.Text(s, width);
        return *this;
    }
    Records& Record(std::initializer_list<std::int32_t> ints)
    {
        Begin();
        for (auto v : ints)
            Int(v);
        return End();
    }

private:
    velt::base::ByteStringWriter m_writer;

public:
    std::string& bytes = m_writer.Bytes();
};

inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir()
    {
        std::string t = (std::filesystem::temp_directory_path() / "velt-analysis-XXXXXX").string();
        m_path = ::mkdtemp(t.data()) ? t : std::string();
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace fixtures
