// Time per point of the Voronoi tessellation of a periodic liquid box of
// 100,000 points: Build on one thread against an established Voronoi
// library (voro++, when the build found it) on the same points, in
// alternating pairs with min/median/max of each and of each pair's ratio
// (wall and processor time); a digest of every polyhedron Build made (equal
// digests, equal polyhedra to the bit); Build on all cores; and the plain
// all-triples method on a sample of centres (whose polyhedra are also
// compared with Build's). It starts by printing the load average; one
// warm-up pair is not counted. The library computes every cell and hands out its
// faces' vertex lists and vertex coordinates, which is what Build keeps.
// The points are also written as plain text ("id x y z", Å, box from 0 to L
// on each axis) for timing other programs on them.
//
//   VoronoiBench [folder]   (default: a temporary folder, removed after)
#include "VoronoiReference.h"
#include "analysis/Voronoi.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>

#ifdef VELT_HAVE_VORO
#include <voro++/voro++.hh>
#endif
#include <unistd.h>
#include <vector>

using namespace velt::analysis;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of the calling thread, seconds.
double ThreadSeconds()
{
    timespec t {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// FNV-1a over every face's vertex count and the bits of its vertices.
std::uint64_t Digest(const std::vector<VoronoiPolyhedron>& polyhedra)
{
    std::uint64_t h = 14695981039346656037ull;
    auto mix = [&](std::uint64_t x) { h = (h ^ x) * 1099511628211ull; };
    for (const auto& p : polyhedra) {
        mix(p.faces.size());
        for (const auto& f : p.faces) {
            mix(f.vertices.size());
            for (const Vec3& v : f.vertices)
                for (double c : {v.x, v.y, v.z}) {
                    std::uint64_t bits;
                    std::memcpy(&bits, &c, sizeof bits);
                    mix(bits);
                }
        }
    }
    return h;
}

constexpr int kPoints = 100000;
// Liquid argon near its triple point: 0.0213 atoms per Å³; no two atoms
// closer than 3 Å (a hard-sphere packing fraction of 0.30).
constexpr double kDensity = 0.0213, kCore = 3.0;
// rMax starts at 6.5 Å and is raised to the smallest value at which every
// cell lies within rMax / 2, as the analysis asks of a run: below it the
// cells are not the true ones and no comparison holds.
constexpr double kFirstRmax = 6.5, kTolerance = 0.01;
double s_rMax = kFirstRmax;
constexpr int kMaxFaces = 120, kMaxVertices = 30, kSample = 100;

// Random sequential addition in the periodic box: fractional coordinates.
std::vector<double> LiquidPoints(double side)
{
    std::mt19937_64 rng(11153);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int bins = static_cast<int>(side / kCore);
    std::vector<std::vector<int>> grid(std::size_t(bins) * bins * bins);
    std::vector<double> points;
    auto binOf = [&](double f) { return std::min(bins - 1, static_cast<int>(f * bins)); };
    const double core2 = (kCore / side) * (kCore / side);
    while (points.size() < 3 * std::size_t(kPoints)) {
        const double p[3] = {unit(rng), unit(rng), unit(rng)};
        const int b[3] = {binOf(p[0]), binOf(p[1]), binOf(p[2])};
        bool free = true;
        for (int dx = -1; dx <= 1 && free; ++dx)
            for (int dy = -1; dy <= 1 && free; ++dy)
                for (int dz = -1; dz <= 1 && free; ++dz) {
                    const auto& cell =
                        grid[std::size_t((((b[0] + dx + bins) % bins) * bins + (b[1] + dy + bins) % bins) * bins +
                                         (b[2] + dz + bins) % bins)];
                    for (int j : cell) {
                        double d2 = 0.0;
                        for (int c = 0; c < 3; ++c) {
                            double d = p[c] - points[3 * std::size_t(j) + std::size_t(c)];
                            d -= std::round(d);
                            d2 += d * d;
                        }
                        if (d2 < core2) {
                            free = false;
                            break;
                        }
                    }
                }
        if (!free)
            continue;
        grid[std::size_t((b[0] * bins + b[1]) * bins + b[2])].push_back(static_cast<int>(points.size() / 3));
        points.insert(points.end(), p, p + 3);
    }
    return points;
}

bool SamePolyhedra(const std::vector<VoronoiPolyhedron>& a, const std::vector<VoronoiPolyhedron>& b, int count)
{
    for (int p = 0; p < count; ++p) {
        const auto& fa = a[std::size_t(p)].faces;
        const auto& fb = b[std::size_t(p)].faces;
        if (fa.size() != fb.size())
            return false;
        for (std::size_t f = 0; f < fa.size(); ++f) {
            if (fa[f].vertices.size() != fb[f].vertices.size())
                return false;
            for (std::size_t v = 0; v < fa[f].vertices.size(); ++v)
                if (voronoi::Distance(fa[f].vertices[v], fb[f].vertices[v]) > 1e-9)
                    return false;
        }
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

void PrintSpread(const char* what, const Spread& s, const char* unit = "µs a point")
{
    std::printf("  %-34s min %7.2f  median %7.2f  max %7.2f %s\n", what, s.min, s.median, s.max, unit);
}

struct Times {
    double wall, cpu; // seconds
};

// One Build on one thread, with the binning of the points. The
// tessellation is made afresh each time, as the analysis does per frame.
// A wall time below 0: a point had too many neighbours.
Times TimeBuild(const Mat3& cell, const std::vector<double>& points, long& faces, std::uint64_t& digest,
                double* reach = nullptr)
{
    const auto t0 = Clock::now();
    const double c0 = ThreadSeconds();
    VoronoiTessellation t(s_rMax, kTolerance, kPoints, cell, points.data(), kMaxFaces, kMaxVertices);
    t.Build(1);
    const Times times {Seconds(t0), ThreadSeconds() - c0};
    faces = 0;
    for (const auto& p : t.Polyhedra())
        faces += p.FaceCount();
    digest = Digest(t.Polyhedra());
    if (reach)
        *reach = t.CellReach();
    return t.Failed() ? Times {-1.0, -1.0} : times;
}

#ifdef VELT_HAVE_VORO
// The library on the same points (periodic cube, one thread): every cell,
// its faces' vertex lists and vertex coordinates; the times, and the faces.
Times TimeLibrary(double side, const std::vector<double>& points, long& faces)
{
    const auto t0 = Clock::now();
    const double c0 = ThreadSeconds();
    const int blocks = std::max(1, static_cast<int>(std::lround(std::cbrt(kPoints / 5.0))));
    voro::container con(0.0, side, 0.0, side, 0.0, side, blocks, blocks, blocks, true, true, true, 8);
    for (int i = 0; i < kPoints; ++i)
        con.put(i, points[3 * std::size_t(i)] * side, points[3 * std::size_t(i) + 1] * side,
                points[3 * std::size_t(i) + 2] * side);
    voro::c_loop_all loop(con);
    voro::voronoicell cell;
    std::vector<int> faceVertices;
    std::vector<double> vertices;
    faces = 0;
    if (loop.start())
        do
            if (con.compute_cell(cell, loop)) {
                double x, y, z;
                loop.pos(x, y, z);
                cell.face_vertices(faceVertices);
                cell.vertices(x, y, z, vertices);
                faces += cell.number_of_faces();
            }
        while (loop.inc());
    return {Seconds(t0), ThreadSeconds() - c0};
}
#endif

} // namespace

int main(int argc, char** argv)
{
    double load[3] = {0.0, 0.0, 0.0};
    ::getloadavg(load, 3);
    std::printf("load average %.2f %.2f %.2f at the start; %u cores\n", load[0], load[1], load[2],
                std::thread::hardware_concurrency());
    namespace fs = std::filesystem;
    const bool keep = argc > 1;
    const fs::path dir =
        keep ? fs::path(argv[1]) : fs::temp_directory_path() / ("voronoi-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);

    const double side = std::cbrt(kPoints / kDensity);
    auto t0 = Clock::now();
    const std::vector<double> points = LiquidPoints(side);
    const double made = Seconds(t0);
    Mat3 cell;
    for (int i = 0; i < 3; ++i)
        cell.At(i, i) = side;
    {
        VoronoiTessellation first(kFirstRmax, kTolerance, kPoints, cell, points.data(), kMaxFaces, kMaxVertices);
        first.Build(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
        if (!first.IsRadiusSafe())
            s_rMax = SafeVoronoiRadius(kFirstRmax, first.CellReach(), kTolerance, kPoints, cell, points.data(),
                                       static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    }
    std::printf("%d points in a periodic cube of %.3f Å (made in %.1f s), rMax %.2f Å (the smallest safe; %.1f Å "
                "is%s)\n",
                kPoints, side, made, s_rMax, kFirstRmax, s_rMax > kFirstRmax ? " too small" : "");

    const fs::path text = dir / "liquid-points.txt";
    {
        std::ofstream out(text);
        char line[128];
        for (int i = 0; i < kPoints; ++i) {
            std::snprintf(line, sizeof line, "%d %.9f %.9f %.9f\n", i, points[3 * std::size_t(i)] * side,
                          points[3 * std::size_t(i) + 1] * side, points[3 * std::size_t(i) + 2] * side);
            out << line;
        }
    }
    std::printf("points written to %s\n", text.c_str());

    // Alternating pairs of Build and the library, each timed alone, after
    // one pair not counted (the first Build maps its memory afresh).
    constexpr int kRuns = 7;
    {
        long f = 0;
        std::uint64_t d = 0;
        TimeBuild(cell, points, f, d);
#ifdef VELT_HAVE_VORO
        TimeLibrary(side, points, f);
#endif
    }
    std::vector<double> ours, oursCpu, theirs, theirsCpu, ratio, ratioCpu;
    long faces = 0, libraryFaces = 0;
    std::uint64_t digest = 0;
    bool sameDigest = true;
    double reach = 0;
    for (int run = 0; run < kRuns; ++run) {
        std::uint64_t runDigest = 0;
        const Times t = TimeBuild(cell, points, faces, runDigest, &reach);
        if (t.wall < 0.0) {
            std::printf("a point has more than %d neighbours within rMax\n", kMaxFaces);
            return 1;
        }
        sameDigest = sameDigest && (run == 0 || runDigest == digest);
        digest = runDigest;
        ours.push_back(1e6 * t.wall / kPoints);
        oursCpu.push_back(1e6 * t.cpu / kPoints);
#ifdef VELT_HAVE_VORO
        const Times l = TimeLibrary(side, points, libraryFaces);
        theirs.push_back(1e6 * l.wall / kPoints);
        theirsCpu.push_back(1e6 * l.cpu / kPoints);
        ratio.push_back(t.wall / l.wall);
        ratioCpu.push_back(t.cpu / l.cpu);
#endif
    }
    std::printf("one thread, %d alternating pairs (%.2f faces a point; polyhedra digest %016llx%s):\n", kRuns,
                double(faces) / kPoints, static_cast<unsigned long long>(digest),
                sameDigest ? "" : ", NOT the same in every run");
    std::printf("  the cells reach %.2f Å from their points at most (%s rMax / 2)\n", reach,
                reach <= 0.5 * s_rMax ? "within" : "BEYOND");
    PrintSpread("Build", SpreadOf(ours));
    PrintSpread("Build, processor time", SpreadOf(oursCpu));
    if (!theirs.empty()) {
        PrintSpread("voro++ (cells, faces, vertices)", SpreadOf(theirs));
        PrintSpread("voro++, processor time", SpreadOf(theirsCpu));
        PrintSpread("Build / voro++, each pair", SpreadOf(ratio), "");
        PrintSpread("the same, processor time", SpreadOf(ratioCpu), "");
        std::printf("  voro++ finds %.2f faces a point\n", double(libraryFaces) / kPoints);
    } else {
        std::printf("  no Voronoi library was found when this was built: compare with one on %s\n", text.c_str());
    }

    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<VoronoiPolyhedron> built;
    {
        VoronoiTessellation t(s_rMax, kTolerance, kPoints, cell, points.data(), kMaxFaces, kMaxVertices);
        t0 = Clock::now();
        t.Build(cores);
        const double s = Seconds(t0);
        std::printf("Build, %d threads: %.3f s, %.2f µs a point\n", cores, s, 1e6 * s / kPoints);
        built = t.Polyhedra();
    }

    t0 = Clock::now();
    const auto plain = reference::Reference(s_rMax, kTolerance, cell, points, kMaxFaces, kMaxVertices, kSample);
    const double s = Seconds(t0);
    std::printf("plain method, one thread, %d centres: %.3f s, %.1f µs a point (%s polyhedra as Build)\n", kSample, s,
                1e6 * s / kSample, SamePolyhedra(built, plain, kSample) ? "the same" : "NOT the same");

    if (!keep)
        fs::remove_all(dir);
    return 0;
}
