// Reads every step of a 100,000-atom, 200-step trajectory through the
// reader and compares the time with a plain read of the same file's bytes:
// the reader as it runs, with every array read and swapped on the reading
// thread alone, and with two helper threads beside it.
//
//   TrajectoryReadBench [folder]   (the trajectory is written there and removed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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

double PlainRead(const std::string& path, std::size_t& bytes)
{
    std::vector<char> block(std::size_t(4) << 20);
    const auto start = Clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    bytes = 0;
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;)
        bytes += std::size_t(got);
    ::close(fd);
    return Seconds(start);
}

// The whole read, and in head the part of it that opening took.
double ReaderRead(const std::string& path, double& checksum, double& head)
{
    const auto start = Clock::now();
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
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    const std::string path = folder + "/velt-bench-" + std::to_string(::getpid()) + ".sim";
    auto start = Clock::now();
    WriteTrajectory(path);
    std::printf("wrote %s: %d atoms, %d steps in %.2f s\n", path.c_str(), 4 * kMolecules, kSteps, Seconds(start));

    std::size_t bytes = 0;
    double checksum = 0.0;
    PlainRead(path, bytes); // into the page cache
    double load[1] = {0.0};
    ::getloadavg(load, 1);
    std::printf("load average %.2f on %u cores\n", load[0], std::thread::hardware_concurrency());
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // Alternating runs, so that both see the same state of the machine;
    // the ratio of each pair, and the median of the ratios. The reader as
    // it runs (helpers while cores are spare), then on the reading thread
    // alone, and with two helpers always.
    const struct {
        int mode;
        const char* what;
    } modes[] = {{1, "reader / plain "}, {0, "  one thread    "}, {2, "  three threads "}};
    for (const auto& m : modes) {
        KesDbSim::SetReadHelpers(m.mode);
        std::vector<double> plain, reader, heads, ratio;
        for (int r = 0; r < kRounds; ++r) {
            double head = 0.0;
            plain.push_back(PlainRead(path, bytes));
            reader.push_back(ReaderRead(path, checksum, head));
            heads.push_back(head);
            ratio.push_back(reader.back() / plain.back());
        }
        if (m.mode == 1) {
            const double p = median(plain), q = median(reader);
            std::printf("file            %.1f MB, %d alternating runs\n", double(bytes) / 1e6, kRounds);
            std::printf("plain read      %.3f s  (%.2f GB/s) median\n", p, double(bytes) / p / 1e9);
            std::printf("ReadHead+steps  %.3f s  (%.2f GB/s) median  checksum %.6g\n", q, double(bytes) / q / 1e9,
                        checksum);
            std::printf("  of it ReadHead %.2f ms median\n", median(heads) * 1e3);
        }
        std::sort(ratio.begin(), ratio.end());
        std::printf("%s %.2f min  %.2f median  %.2f max\n", m.what, ratio.front(), median(ratio), ratio.back());
    }
    KesDbSim::SetReadHelpers(1);
    ::unlink(path.c_str());
    return 0;
}
