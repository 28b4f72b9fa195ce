#include "EngineHarness.h"
#include "VeltBS/ByteCodec.h"
#include "VeltDB/MagicNo.h"

#include "platform/GlobalMemory.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace velt::base;

namespace engine_test {

namespace {
// LAMMPS opened in this process as an oracle starts MPI here, whose hardware
// discovery would open the X displays :0 to :9: a display server of another
// test that ends meanwhile would end this one through Xlib.
const bool kNoDisplayDiscovery = ::setenv("HWLOC_COMPONENTS", "-gl", 0) == 0;
} // namespace

HarnessLog& Harness()
{
    static HarnessLog log;
    return log;
}

void ResetHarness()
{
    Harness() = HarnessLog {};
}

extern "C" {
int setmaxstep(int step)
{
    Harness().maxStep = step;
    return step;
}
int setcurrstep(int step)
{
    Harness().steps.push_back(step);
    if (Harness().onStep)
        Harness().onStep(step);
    return step;
}
int iscanceled()
{
    auto& h = Harness();
    ++h.polls;
    if (h.cancelWhen && h.cancelWhen())
        return h.cancelAnswer;
    return h.cancelAtStep >= 0 && !h.steps.empty() && h.steps.back() >= h.cancelAtStep ? h.cancelAnswer : 0;
}
int isdisplayed()
{
    return Harness().displayed;
}
std::int32_t ondatachange(HGLOBAL block)
{
    const auto* p = static_cast<const unsigned char*>(GlobalLock(block));
    Harness().blocks.emplace_back(p, p + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return 0;
}
void ondataremain()
{
    ++Harness().remainCalls;
}
void onfailure(const char* why)
{
    Harness().failure = why ? why : "";
    ++Harness().failureCalls;
}
}

int WorkerProcess()
{
    const std::string self = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state, parent;
        if (stat >> pid >> comm >> state >> parent && comm == "(DynacoreRun)" && parent == self)
            return std::stoi(pid);
    }
    return -1;
}

namespace {

class Cursor {
public:
    explicit Cursor(std::string bytes) : b(std::move(bytes)) { }
    std::int64_t Open()
    {
        const auto l = static_cast<std::int32_t>(Word());
        if (l < 0 || pos + static_cast<std::size_t>(l) + 4 > b.size())
            throw std::runtime_error("record runs past the end at " + std::to_string(pos));
        end = pos + static_cast<std::size_t>(l);
        len = l;
        return l;
    }
    void Close()
    {
        if (pos != end)
            throw std::runtime_error("record not read to its end at " + std::to_string(pos));
        if (static_cast<std::int32_t>(Word()) != len)
            throw std::runtime_error("closing length differs at " + std::to_string(pos));
    }
    std::uint32_t Word()
    {
        if (pos + 4 > b.size())
            throw std::runtime_error("file ends at " + std::to_string(pos));
        const std::uint32_t w = velt::base::LoadBig32(b.data() + pos);
        pos += 4;
        return w;
    }
    std::int32_t Int() { return static_cast<std::int32_t>(Word()); }
    float Float() { return std::bit_cast<float>(Word()); }
    std::string Text(std::size_t n)
    {
        std::string s = b.substr(pos, n);
        pos += n;
        return s;
    }
    std::vector<float> Floats(std::size_t n)
    {
        std::vector<float> v(n);
        for (auto& x : v)
            x = Float();
        return v;
    }
    std::size_t pos = 0, end = 0;
    std::int32_t len = 0;
    std::string b;
};

} // namespace

std::string ReadText(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool Exists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

SimFile ReadSim(const std::string& path)
{
    Cursor c(ReadText(path));
    SimFile s;
    s.fileSize = static_cast<std::int64_t>(c.b.size());
    if (c.Open() != 4)
        throw std::runtime_error("no magic record");
    s.magic = c.Int();
    c.Close();
    s.title = c.Text(static_cast<std::size_t>(c.Open()));
    c.Close();
    if (c.Open() != 46)
        throw std::runtime_error("text 46");
    c.Text(46);
    c.Close();
    if (c.Open() != 80)
        throw std::runtime_error("text 80");
    c.Text(80);
    c.Close();
    const auto rangeLength = c.Open();
    if (rangeLength == 20)
        s.rangeWord = c.Int();
    s.totalSteps = c.Int();
    s.firstStep = c.Int();
    s.lastStep = c.Int();
    s.interval = c.Int();
    c.Close();
    if (c.Open() != 24)
        throw std::runtime_error("run values");
    s.timeStep = c.Float();
    c.Int();
    c.Int();
    c.Int();
    c.Int();
    s.pairRadius = c.Float();
    c.Close();
    if (c.Open() != 24)
        throw std::runtime_error("counts");
    s.atoms = c.Int();
    s.kinds = c.Int();
    s.ne = c.Int();
    s.nx = c.Int();
    s.ny = c.Int();
    s.nz = c.Int();
    c.Close();
    const auto k = static_cast<std::size_t>(s.kinds);
    c.Open();
    for (std::size_t i = 0; i < k; ++i)
        s.kindNames.push_back(c.Text(16));
    for (std::size_t i = 0; i < k; ++i)
        c.Int();
    for (std::size_t i = 0; i < k; ++i)
        s.molecules.push_back(c.Int());
    for (std::size_t i = 0; i < k; ++i)
        s.atomsPerMolecule.push_back(c.Int());
    for (std::size_t i = 0; i < k; ++i)
        s.bondsPerMolecule.push_back(c.Int());
    for (std::size_t i = 0; i < k; ++i)
        c.Int();
    c.Close();
    std::size_t sumM = 0, sumS = 0;
    for (std::size_t i = 0; i < k; ++i) {
        sumM += static_cast<std::size_t>(s.atomsPerMolecule[i]);
        sumS += static_cast<std::size_t>(s.bondsPerMolecule[i]);
    }
    c.Open();
    for (std::size_t i = 0; i < sumM; ++i)
        c.Int();
    c.Text(4 * sumM);
    s.masses = c.Floats(sumM);
    c.Floats(sumM);
    c.Close();
    if (sumS > 0) {
        c.Open();
        for (std::size_t i = 0; i < sumS; ++i)
            s.bond1.push_back(c.Int());
        for (std::size_t i = 0; i < sumS; ++i)
            s.bond2.push_back(c.Int());
        c.Text(4 * sumS);
        c.Close();
    }
    const auto atoms = static_cast<std::size_t>(s.atoms);
    const std::size_t n = atoms;
    c.Open();
    s.initX = c.Floats(n);
    s.initY = c.Floats(n);
    s.initZ = c.Floats(n);
    c.Close();
    c.Open();
    for (auto& v : s.initCell)
        v = c.Float();
    c.Close();
    s.headerSize = static_cast<std::int64_t>(c.pos);
    while (c.pos < c.b.size()) {
        const std::size_t start = c.pos;
        SimFrame f;
        c.Open();
        for (auto& v : f.monitor)
            v = c.Float();
        c.Close();
        c.Open();
        for (auto& v : f.extra)
            v = c.Float();
        c.Close();
        c.Open();
        for (auto& v : f.cell)
            v = c.Float();
        c.Close();
        std::size_t n = atoms;
        if (velt::db::MagicNo::IsSimSp(s.magic)) {
            c.Open();
            f.atoms = c.Int();
            c.Close();
            c.Open();
            for (std::size_t i = 0; i < k; ++i)
                f.molecules.push_back(c.Int());
            c.Close();
            n = static_cast<std::size_t>(f.atoms);
        }
        c.Open();
        f.x = c.Floats(n);
        f.y = c.Floats(n);
        f.z = c.Floats(n);
        c.Close();
        c.Open();
        f.vx = c.Floats(n);
        f.vy = c.Floats(n);
        f.vz = c.Floats(n);
        c.Close();
        c.Open();
        f.energy = c.Floats(n);
        c.Close();
        if (s.frames.empty())
            s.stepSize = static_cast<std::int64_t>(c.pos - start);
        s.frames.push_back(std::move(f));
    }
    return s;
}

std::array<double, 3> Cartesian(const SimFrame& f, std::size_t i)
{
    const double s[3] = {f.x[i] + 0.5, f.y[i] + 0.5, f.z[i] + 0.5};
    std::array<double, 3> r {};
    for (int d = 0; d < 3; ++d)
        r[static_cast<std::size_t>(d)] = f.cell[static_cast<std::size_t>(d)] * s[0] +
            f.cell[static_cast<std::size_t>(3 + d)] * s[1] + f.cell[static_cast<std::size_t>(6 + d)] * s[2];
    return r;
}

std::vector<double> InChildProcess(const std::function<std::vector<double>()>& f)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::vector<double> answer;
        try {
            answer = f();
        } catch (...) {
        }
        const auto* bytes = reinterpret_cast<const char*>(answer.data());
        for (std::size_t done = 0, size = answer.size() * sizeof(double); done < size;) {
            const ssize_t n = ::write(pipeEnds[1], bytes + done, size - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        // No exit handlers: they would report MPI's allocations.
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, std::size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<double> answer(bytes.size() / sizeof(double));
    if (!answer.empty())
        std::memcpy(answer.data(), bytes.data(), answer.size() * sizeof(double));
    return answer;
}

} // namespace engine_test
