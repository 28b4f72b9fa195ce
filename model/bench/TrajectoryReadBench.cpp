// Reads every step of a 100,000-atom, 200-step trajectory through the
// reader and compares the time with a plain read of the same file's bytes,
// in alternating pairs: the reader as it runs, with every array read and
// swapped on the reading thread alone, and with two helper threads beside
// it. Pinned to one core (taskset -c N), the last shows the helpers not
// scheduled beside the reader.
//
//   TrajectoryReadBench [folder]   (the trajectory is written there and removed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "VeltBS/CFile64.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/TrajectoryWriter.h"

using namespace velt::base;
using namespace velt::db;

namespace {

constexpr int kMolecules = 25000; // four atoms each
constexpr int kSteps = 200;
constexpr int kRounds = 11;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of the whole process (every thread, user and system), s.
double CpuSeconds()
{
    timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void WriteTrajectory(const std::string& path)
{
    TrajectoryHeader h;
    h.title = "benchmark";
    h.totalSteps = kSteps;
    h.firstStep = 1;
    h.lastStep = kSteps;
    h.interval = 1;
    h.timeStep = 1.0f;
    TrajectoryKind kind;
    kind.name = "Methane";
    kind.molecules = kMolecules;
    kind.distinctNames = 2;
    kind.atomValue = {0, 0, 0, 0};
    kind.atomNames = {"C", "H", "H", "H"};
    kind.masses = {12.011f, 1.008f, 1.008f, 1.008f};
    kind.charges = {-0.3f, 0.1f, 0.1f, 0.1f};
    kind.bond1 = {1, 1, 1};
    kind.bond2 = {2, 3, 4};
    kind.bondTypes = {"1", "1", "1"};
    h.kinds = {kind};
    const int n = h.AtomCount();
    h.initX.assign(std::size_t(n), 0.1f);
    h.initY.assign(std::size_t(n), 0.2f);
    h.initZ.assign(std::size_t(n), 0.3f);
    h.initCell = {100, 0, 0, 0, 100, 0, 0, 0, 100};
    std::vector<float> data(std::size_t(7 * n));
    TrajectoryWriter writer(path);
    writer.WriteHeader(h);
    for (int s = 0; s < kSteps; ++s) {
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = float((i * 7919 + std::size_t(s)) % 1000) * 1e-3f - 0.5f;
        TrajectoryStep st;
        st.monitor[2] = 1e6f;
        st.cell = h.initCell;
        const float* p = data.data();
        st.x = p, st.y = p + n, st.z = p + 2 * n, st.vx = p + 3 * n, st.vy = p + 4 * n, st.vz = p + 5 * n;
        st.energy = p + 6 * n;
        writer.WriteStep(st);
    }
    writer.Close();
}

// Wall and processor time of one timed read.
struct Timing {
    double wall = 0.0;
    double cpu = 0.0;
};

Timing PlainRead(const std::string& path, std::size_t& bytes)
{
    std::vector<char> block(std::size_t(4) << 20);
    const auto start = Clock::now();
    const double cpu = CpuSeconds();
    const int fd = ::open(path.c_str(), O_RDONLY);
    bytes = 0;
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;)
        bytes += std::size_t(got);
    ::close(fd);
    return {Seconds(start), CpuSeconds() - cpu};
}

// The whole read, and in head the part of it that opening took.
Timing ReaderRead(const std::string& path, double& checksum, double& head)
{
    const auto start = Clock::now();
    const double cpu = CpuSeconds();
    CFile64 file;
    file.Open(path.c_str(), CFile::modeRead);
    KesDbSim sim;
    sim.ReadHead(&file);
    head = Seconds(start);
    checksum = 0.0;
    for (int s = 1; s <= sim.storedSteps; ++s) {
        sim.ReadStep(&file, s);
        checksum += sim.x[0] + sim.energy[std::size_t(sim.curAtoms - 1)];
    }
    return {Seconds(start), CpuSeconds() - cpu};
}

// Whether every value of every step reads back as WriteTrajectory wrote it
// (outside the timed runs).
bool ReadsBackEveryValue(const std::string& path)
{
    CFile64 file;
    file.Open(path.c_str(), CFile::modeRead);
    KesDbSim sim;
    sim.ReadHead(&file);
    if (sim.storedSteps != kSteps)
        return false;
    const auto n = std::size_t(sim.curAtoms);
    for (int s = 1; s <= kSteps; ++s) {
        sim.ReadStep(&file, s);
        const std::vector<float>* arrays[] = {&sim.x, &sim.y, &sim.z, &sim.vx, &sim.vy, &sim.vz, &sim.energy};
        for (std::size_t a = 0; a < 7; ++a)
            for (std::size_t i = 0; i < n; ++i)
                if ((*arrays[a])[i] != float(((a * n + i) * 7919 + std::size_t(s - 1)) % 1000) * 1e-3f - 0.5f)
                    return false;
    }
    return true;
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    const std::string path = folder + "/velt-bench-" + std::to_string(::getpid()) + ".sim";
    double load[3] = {0.0, 0.0, 0.0};
    ::getloadavg(load, 3);
    cpu_set_t allowed;
    const int usable = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    std::printf("load average %.2f %.2f %.2f at the start; %u cores, %d of them for this process\n", load[0], load[1],
                load[2], std::thread::hardware_concurrency(), usable);
    auto start = Clock::now();
    WriteTrajectory(path);
    std::printf("wrote %s: %d atoms, %d steps in %.2f s\n", path.c_str(), 4 * kMolecules, kSteps, Seconds(start));

    std::size_t bytes = 0;
    double checksum = 0.0;
    PlainRead(path, bytes); // into the page cache
    std::printf("file %.1f MB; %d alternating pairs of a plain read and the reader for each way of reading;\n"
                "ratios reader / plain of each pair (wall time, and processor time of all threads)\n",
                double(bytes) / 1e6, kRounds);
    const struct {
        int mode;
        const char* what;
    } modes[] = {{1, "as it runs (helpers while cores are spare)"},
                 {0, "one thread"},
                 {2, "two helpers always"}};
    for (const auto& m : modes) {
        KesDbSim::SetReadHelpers(m.mode);
        std::vector<double> plain, reader, heads, wall, cpu;
        for (int r = 0; r < kRounds; ++r) {
            double head = 0.0;
            const Timing p = PlainRead(path, bytes);
            const Timing q = ReaderRead(path, checksum, head);
            plain.push_back(p.wall);
            reader.push_back(q.wall);
            heads.push_back(head);
            wall.push_back(q.wall / p.wall);
            cpu.push_back(q.cpu / p.cpu);
        }
        const Spread p = SpreadOf(plain), q = SpreadOf(reader), w = SpreadOf(wall), c = SpreadOf(cpu);
        std::printf("%s:\n", m.what);
        std::printf("  plain read %.3f s median (%.2f GB/s); reader %.3f s median (%.2f GB/s), of it ReadHead %.2f ms\n",
                    p.median, double(bytes) / p.median / 1e9, q.median, double(bytes) / q.median / 1e9,
                    SpreadOf(heads).median * 1e3);
        std::printf("  wall      %.2f min  %.2f median  %.2f max\n", w.min, w.median, w.max);
        std::printf("  processor %.2f min  %.2f median  %.2f max\n", c.min, c.median, c.max);
        std::printf("  checksum %.6g; every value as written: %s\n", checksum, ReadsBackEveryValue(path) ? "yes" : "NO");
    }
    KesDbSim::SetReadHelpers(1);
    ::unlink(path.c_str());
    return 0;
}
