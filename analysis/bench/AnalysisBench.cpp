// Times of the pair correlation kernel on a 100,000-atom liquid of 10
// frames (Rmax 12 Å, Δr 0.05 Å) on one thread against the kernel the
// analysis had before (frame by frame, in alternating pairs), its
// histograms against that kernel's and the plain double loop's, the kernel
// on all cores and the whole pair-correlation run; and of the FFT path of
// the mean square displacement against the direct sums (n₀ = W = 1,000 over
// 1,000 atoms). The trajectory is also written as a text dump, for
// comparisons with other programs on the same frames.
//
//   AnalysisBench [folder]   (default: a temporary folder, removed after)
//   AnalysisBench msd        (the mean square displacement part only)
#include "VeltDB/TrajectoryWriter.h"
#include "analysis/AnalysisRun.h"
#include "analysis/Msd.h"
#include "analysis/PairCorrelation.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace velt::analysis;
using namespace velt::db;

using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

constexpr int kAtoms = 100000;
constexpr int kFrames = 10;
constexpr double kRmax = 12.0, kDr = 0.05;
// Liquid argon near its triple point: 0.0213 atoms per Å³.
const double kSide = std::cbrt(kAtoms / 0.0213);

// A liquid-like configuration: a jittered simple cubic lattice, so no two
// atoms come closer than about 2.3 Å, moved a little from frame to frame.
std::vector<std::vector<float>> MakeFrames()
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> jitter(-0.15f, 0.15f);
    const int perSide = static_cast<int>(std::ceil(std::cbrt(double(kAtoms))));
    std::vector<std::vector<float>> frames(kFrames, std::vector<float>(3 * kAtoms));
    for (int i = 0; i < kAtoms; ++i) {
        const int ix = i % perSide, iy = (i / perSide) % perSide, iz = i / (perSide * perSide);
        float base[3] = {(ix + 0.5f) / perSide - 0.5f, (iy + 0.5f) / perSide - 0.5f, (iz + 0.5f) / perSide - 0.5f};
        for (int f = 0; f < kFrames; ++f)
            for (int c = 0; c < 3; ++c)
                frames[std::size_t(f)][std::size_t(3 * i + c)] = base[c] + jitter(rng) / perSide;
    }
    return frames;
}

void WriteTrajectory(const std::string& path, const std::vector<std::vector<float>>& frames)
{
    TrajectoryHeader h;
    h.title = "benchmark liquid";
    TrajectoryKind k;
    k.name = "Argon";
    k.molecules = kAtoms;
    k.atomNames = {"Ar"};
    k.masses = {39.948f};
    k.charges = {0.0f};
    k.atomValue = {0};
    k.distinctNames = 1;
    h.kinds = {k};
    h.timeStep = 2.0f;
    h.totalSteps = h.lastStep = kFrames;
    h.firstStep = h.interval = 1;
    std::vector<float> x(kAtoms), y(kAtoms), z(kAtoms), zero(kAtoms, 0.0f);
    const auto side = static_cast<float>(kSide);
    h.initCell = {side, 0, 0, 0, side, 0, 0, 0, side};
    auto split = [&](const std::vector<float>& f) {
        for (int i = 0; i < kAtoms; ++i) {
            x[std::size_t(i)] = f[std::size_t(3 * i)];
            y[std::size_t(i)] = f[std::size_t(3 * i + 1)];
            z[std::size_t(i)] = f[std::size_t(3 * i + 2)];
        }
    };
    split(frames[0]);
    h.initX = x;
    h.initY = y;
    h.initZ = z;
    TrajectoryWriter w(path);
    w.WriteHeader(h);
    for (const auto& f : frames) {
        split(f);
        TrajectoryStep s;
        s.cell = h.initCell;
        s.x = x.data();
        s.y = y.data();
        s.z = z.data();
        s.vx = s.vy = s.vz = s.energy = zero.data();
        w.WriteStep(s);
    }
    w.Close();
}

// Cartesian coordinates frame by frame: a plain text dump other analysis
// programs read.
void WriteTextDump(const std::string& path, const std::vector<std::vector<float>>& frames)
{
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out)
        return;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        std::fprintf(out, "ITEM: TIMESTEP\n%zu\nITEM: NUMBER OF ATOMS\n%d\nITEM: BOX BOUNDS pp pp pp\n", f, kAtoms);
        for (int c = 0; c < 3; ++c)
            std::fprintf(out, "%.6f %.6f\n", -kSide / 2, kSide / 2);
        std::fprintf(out, "ITEM: ATOMS id type x y z\n");
        for (int i = 0; i < kAtoms; ++i)
            std::fprintf(out, "%d 1 %.6f %.6f %.6f\n", i + 1, frames[f][std::size_t(3 * i)] * kSide,
                         frames[f][std::size_t(3 * i + 1)] * kSide, frames[f][std::size_t(3 * i + 2)] * kSide);
    }
    std::fclose(out);
}

// The kernel that the analysis had before, kept as the reference of the
// timing (the case benchmarked: one set, periodic, one thread): for every
// atom every cell within reach of its own, the pairs j ≤ i dropped by
// index, and a square root and a divide for each candidate.
void PreviousKernel(double dr, int bins, int n, const double* a, const double h[9], std::int64_t* hist)
{
    auto fold = [](double d) {
        d = d - std::trunc(d);
        return d - std::trunc(2.0 * d);
    };
    // The cube's reach: |row of H⁻¹| = 1 / side.
    const double width = bins * dr / h[0] * (1.0 + 1e-6) + 1e-12;
    int cells = std::clamp(static_cast<int>(std::floor(2.0 / width)), 1, 4096);
    while (std::int64_t(cells) * cells * cells > 8 * std::int64_t(n) + 64)
        cells = std::max(1, cells * 3 / 4);
    const int reach = static_cast<int>(std::ceil(width * cells));
    auto axis = [&](double u) {
        return static_cast<int>(std::clamp(std::floor((u - std::floor(u)) * cells), 0.0, double(cells - 1)));
    };
    auto cellOf = [&](const double* q) { return (axis(q[0]) * cells + axis(q[1])) * cells + axis(q[2]); };
    std::vector<int> start(std::size_t(cells) * cells * cells + 1, 0), index(static_cast<std::size_t>(n));
    std::vector<double> coords(static_cast<std::size_t>(n) * 3);
    for (int i = 0; i < n; ++i)
        ++start[std::size_t(cellOf(a + 3 * i)) + 1];
    for (std::size_t c = 1; c < start.size(); ++c)
        start[c] += start[c - 1];
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < n; ++i) {
        const int at = fill[std::size_t(cellOf(a + 3 * i))]++;
        index[std::size_t(at)] = i;
        std::copy(a + 3 * i, a + 3 * i + 3, coords.begin() + 3 * at);
    }
    auto neighbours = [&](int c, std::vector<int>& out) {
        out.clear();
        if (2 * reach + 1 >= cells) {
            for (int i = 0; i < cells; ++i)
                out.push_back(i);
            return;
        }
        for (int o = -reach; o <= reach; ++o)
            out.push_back(((c + o) % cells + cells) % cells);
    };
    std::vector<int> nx, ny, nz;
    for (int i = 0; i < n; ++i) {
        const double* p = a + 3 * i;
        neighbours(axis(p[0]), nx);
        neighbours(axis(p[1]), ny);
        neighbours(axis(p[2]), nz);
        for (int cx : nx)
            for (int cy : ny)
                for (int cz : nz) {
                    const int cell = (cx * cells + cy) * cells + cz;
                    for (int at = start[std::size_t(cell)]; at < start[std::size_t(cell) + 1]; ++at) {
                        if (index[std::size_t(at)] <= i)
                            continue;
                        const double* q = coords.data() + 3 * at;
                        const double dx = fold(p[0] - q[0]), dy = fold(p[1] - q[1]), dz = fold(p[2] - q[2]);
                        const double rx = h[0] * dx + h[1] * dy + h[2] * dz;
                        const double ry = h[3] * dx + h[4] * dy + h[5] * dz;
                        const double rz = h[6] * dx + h[7] * dy + h[8] * dz;
                        const double v = std::sqrt(rx * rx + ry * ry + rz * rz) / dr;
                        if (v < bins)
                            ++hist[static_cast<int>(v)];
                    }
                }
    }
}

double ThreadSeconds()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

void PairBenchmark(const std::string& folder)
{
    std::printf("pair correlation: %d atoms, %d frames, cube %.2f A, Rmax %.1f A, dr %.2f A\n", kAtoms, kFrames, kSide,
                kRmax, kDr);
    const auto frames = MakeFrames();
    const std::string sim = folder + "/liquid.sim";
    WriteTrajectory(sim, frames);
    WriteTextDump(folder + "/liquid.dump", frames);
    std::printf("  trajectory %s and text dump %s written\n", sim.c_str(), (folder + "/liquid.dump").c_str());

    const int bins = static_cast<int>(kRmax / kDr);
    const double h[9] = {kSide, 0, 0, 0, kSide, 0, 0, 0, kSide};
    std::vector<std::vector<double>> coords;
    for (const auto& f : frames)
        coords.emplace_back(f.begin(), f.end());

    // One thread, frame by frame: the kernel and the previous kernel in
    // alternating pairs on the same frame; processor time of the thread
    // (what other programs' single-threaded g(r) is compared by) and wall.
    std::vector<double> cpuRatio, wallRatio, kernelCpu, previousCpu;
    bool sameAsPrevious = true;
    for (const auto& c : coords) {
        std::vector<std::int64_t> previous(std::size_t(bins), 0), kernel(previous);
        auto t0 = Clock::now();
        double c0 = ThreadSeconds();
        PreviousKernel(kDr, bins, kAtoms, c.data(), h, previous.data());
        const double previousWall = Seconds(t0), previousThread = ThreadSeconds() - c0;
        t0 = Clock::now();
        c0 = ThreadSeconds();
        PairCountsCellList(kDr, bins, kAtoms, 0, c.data(), nullptr, h, 3, kernel.data(), 1);
        const double kernelWall = Seconds(t0), kernelThread = ThreadSeconds() - c0;
        sameAsPrevious = sameAsPrevious && kernel == previous;
        cpuRatio.push_back(kernelThread / previousThread);
        wallRatio.push_back(kernelWall / previousWall);
        kernelCpu.push_back(kernelThread);
        previousCpu.push_back(previousThread);
    }
    const Spread k = SpreadOf(kernelCpu), p = SpreadOf(previousCpu), rc = SpreadOf(cpuRatio), rw = SpreadOf(wallRatio);
    std::printf("  one thread, %d alternating pairs (one a frame):\n", kFrames);
    std::printf("    kernel           %7.3f s processor time a frame (median; min %.3f, max %.3f)\n", k.median, k.min,
                k.max);
    std::printf("    previous kernel  %7.3f s processor time a frame (median; min %.3f, max %.3f)\n", p.median, p.min,
                p.max);
    std::printf("    kernel / previous, processor time: %.3f min  %.3f median  %.3f max  (goal 0.4 or less)\n", rc.min,
                rc.median, rc.max);
    std::printf("    kernel / previous, wall time:      %.3f min  %.3f median  %.3f max\n", rw.min, rw.median, rw.max);
    std::printf("    histograms of every frame equal to the previous kernel's: %s\n", sameAsPrevious ? "yes" : "NO");

    std::vector<std::int64_t> direct(std::size_t(bins), 0), first(direct), threaded(direct);
    auto t0 = Clock::now();
    PairCountsDirect(kDr, bins, kAtoms, 0, coords[0].data(), nullptr, h, 3, direct.data());
    const double directTime = Seconds(t0);
    PairCountsCellList(kDr, bins, kAtoms, 0, coords[0].data(), nullptr, h, 3, first.data(), 1);
    std::printf("  direct double loop (frame 1): %.3f s; histogram of frame 1 equal to it: %s\n", directTime,
                first == direct ? "yes" : "NO");
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    t0 = Clock::now();
    for (const auto& c : coords)
        PairCountsCellList(kDr, bins, kAtoms, 0, c.data(), nullptr, h, 3, threaded.data(), 0);
    std::printf("  kernel on %d threads: %.4f s a frame (wall)\n", cores, Seconds(t0) / kFrames);

    // The whole run as the program makes it: reading, folding, normalising.
    const std::string condition = folder + "/liquid.ipar";
    std::ofstream(condition) << "1\n"
                             << kFrames << "\n1\n"
                             << kRmax << "\n"
                             << kDr << "\n3\n"
                             << sim << "\n"
                             << folder << "/liquid.par\n"
                             << folder << "/liquid.rin\n";
    AnalysisRun run(FindAnalysisType(condition), condition);
    t0 = Clock::now();
    if (!run.Prepare()) {
        std::printf("  run: %s\n", run.Message().c_str());
        return;
    }
    const int rc2 = run.Execute();
    const bool written = run.WriteResults();
    std::printf("  whole run (%d frames, read, histogram, write): %.3f s  result %d%s\n", kFrames, Seconds(t0), rc2,
                written ? "" : " (not written)");
}

void MsdBenchmark()
{
    const TimeOrigins origins {1000, 1, 1000};
    const int atoms = 1000;
    std::printf("mean square displacement: W = n0 = 1000, X = 1 (%lld frames), %d atoms\n",
                static_cast<long long>(origins.Total()), atoms);
    std::mt19937 rng(99);
    std::normal_distribution<double> step(0.0, 0.1);
    std::vector<double> positions(static_cast<std::size_t>(atoms) * 3, 0.0);
    std::vector<std::vector<double>> frames;
    for (std::int64_t c = 0; c < origins.Total(); ++c) {
        for (double& v : positions)
            v += step(rng);
        frames.push_back(positions);
    }
    const double u[3] = {1, 0, 0};
    double times[2] = {};
    std::vector<std::vector<double>> curves[2];
    for (int method : {MsdCorrelator::Direct, MsdCorrelator::Fft}) {
        const auto t0 = Clock::now();
        MsdCorrelator corr(origins, {atoms}, 1, u, static_cast<MsdCorrelator::Method>(method));
        for (std::int64_t c = 0; c < origins.Total(); ++c)
            corr.AddFrame(c, frames[static_cast<std::size_t>(c)].data());
        curves[method] = corr.Finish();
        times[method] = Seconds(t0);
    }
    double worst = 0, top = 0;
    for (std::size_t d = 0; d < curves[0][0].size(); ++d) {
        worst = std::max(worst, std::fabs(curves[0][0][d] - curves[1][0][d]));
        top = std::max(top, curves[0][0][d]);
    }
    std::printf("  direct sums: %8.3f s\n  FFT:         %8.3f s  (%.1f x faster)\n", times[0], times[1],
                times[0] / times[1]);
    std::printf("  largest difference %.3g of a curve maximum %.3g\n", worst, top);
    std::printf("  the analysis chooses: %s\n",
                MsdCorrelator::Choose(origins, atoms) == MsdCorrelator::Fft ? "FFT" : "direct");
}

} // namespace

int main(int argc, char** argv)
{
    double load[3] = {0.0, 0.0, 0.0};
    ::getloadavg(load, 3);
    std::printf("load average %.2f %.2f %.2f at the start; %u cores\n", load[0], load[1], load[2],
                std::thread::hardware_concurrency());
    std::string folder;
    bool temporary = false;
    if (argc > 1 && std::string(argv[1]) == "msd") {
        MsdBenchmark();
        return 0;
    }
    if (argc > 1) {
        folder = argv[1];
        std::filesystem::create_directories(folder);
    } else {
        std::string t = (std::filesystem::temp_directory_path() / "velt-analysis-bench-XXXXXX").string();
        if (!::mkdtemp(t.data()))
            return 1;
        folder = t;
        temporary = true;
    }
    PairBenchmark(folder);
    MsdBenchmark();
    if (temporary)
        std::filesystem::remove_all(folder);
    return 0;
}
