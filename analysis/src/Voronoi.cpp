#include "analysis/Voronoi.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace velt::analysis {

namespace voronoi {

namespace {

// std::trunc through an integer conversion where that is exact: the same
// value, without a library call on the hot path.
double Trunc(double x)
{
    return std::fabs(x) < 4.0e15 ? static_cast<double>(static_cast<std::int64_t>(x)) : std::trunc(x);
}

} // namespace

double Fold(double x)
{
    x -= Trunc(x);
    return x - Trunc(2.0 * x);
}

Vec3 NeighbourImage(const Mat3& cell, const double* fc, const double* fj)
{
    Vec3 image;
    double f[3];
    for (int i = 0; i < 3; ++i) {
        double d = fc[i] - fj[i];
        d -= Trunc(2.0 * d);
        f[i] = fc[i] - d;
    }
    cell.Transform(image, Vec3 {f[0], f[1], f[2]});
    return image;
}

double Distance(const Vec3& a, const Vec3& b)
{
    const double x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

bool TripleVertex(const Vec3& c, const Vec3& pl, const Vec3& pm, const Vec3& pk, Vec3& v)
{
    auto norm2 = [](const Vec3& p) { return p.x * p.x + p.y * p.y + p.z * p.z; };
    Mat3 a;
    const Vec3* rows[3] = {&pl, &pm, &pk};
    double b[3];
    for (int r = 0; r < 3; ++r) {
        a.At(r, 0) = rows[r]->x - c.x;
        a.At(r, 1) = rows[r]->y - c.y;
        a.At(r, 2) = rows[r]->z - c.z;
        b[r] = norm2(*rows[r]) - norm2(c);
    }
    const long double det = a.Determinant();
    if (det > -1e-15L && det < 1e-15L)
        return false;
    Vec3 x;
    a.Solve(x, b[0], b[1], b[2]);
    v = Vec3 {0.5 * x.x, 0.5 * x.y, 0.5 * x.z};
    // A solve that overflows gives no vertex: it would corrupt its faces.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string CompositionText(const std::array<int, 21>& histogram)
{
    int more = 0;
    for (int w = 7; w <= 20; ++w)
        more += histogram[std::size_t(w)];
    std::string text = "( ";
    for (int n : {histogram[3], histogram[4], histogram[5], histogram[6], more})
        text += std::to_string(n) + " ";
    return text + ")";
}

} // namespace voronoi

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vec3& a)
{
    return std::sqrt(Dot(a, a));
}

} // namespace

void VoronoiFace::OrderVertices(const Vec3& c)
{
    const int n = Count();
    if (n <= 3)
        return;
    Vec3 mean;
    for (const Vec3& v : vertices) {
        mean.x += v.x;
        mean.y += v.y;
        mean.z += v.z;
    }
    mean = Vec3 {mean.x / n, mean.y / n, mean.z / n};
    // The turning angle of each vertex about the mean, from vertex 0 and
    // seen from outside, and then the angle at vertex 0 from vertex 1, are
    // compared through keys that rise with them (no arc cosines): a
    // clamped cosine, and for turning angles past π, 2π − the angle as
    // 3 + cosine against 1 − cosine below it. A NaN key, as a NaN angle,
    // compares as neither smaller nor larger.
    const Vec3 u = Sub(vertices[0], mean);
    const Vec3 out = Sub(vertices[0], c);
    const double lu = Length(u);
    std::array<double, 64> small;
    std::vector<double> large;
    double* a = small.data();
    if (n > int(small.size())) {
        large.resize(std::size_t(n));
        a = large.data();
    }
    int smallest = 1;
    for (int k = 1; k < n; ++k) {
        const Vec3 w = Sub(vertices[std::size_t(k)], mean);
        const double cosine = std::clamp(Dot(u, w) / (lu * Length(w)), -1.0, 1.0);
        a[k] = Dot(Cross(u, w), out) < 0.0 ? 3.0 + cosine : 1.0 - cosine;
        if (a[k] < a[smallest])
            smallest = k;
    }
    if (smallest != 1)
        std::swap(vertices[1], vertices[std::size_t(smallest)]);
    const Vec3 first = Sub(vertices[1], vertices[0]);
    const double lf = Length(first);
    for (int k = 2; k < n; ++k) {
        const Vec3 w = Sub(vertices[std::size_t(k)], vertices[0]);
        a[k] = -std::clamp(Dot(w, first) / (Length(w) * lf), -1.0, 1.0);
    }
    for (int i = 2; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j)
            if (a[i] > a[j]) {
                std::swap(vertices[std::size_t(i)], vertices[std::size_t(j)]);
                std::swap(a[i], a[j]);
            }
}

// --- the tessellation ---

namespace {

// Neighbours are looked for this many bins either side of the centre's.
constexpr int kSpan = 2;

// The planes through a vertex of the clipped cell: bit i for neighbour i,
// bits n .. n + 5 for the sides of the starting cube.
struct PlaneSet {
    static constexpr int kBits = 128;
    std::uint64_t w[2] {0, 0};
    void Set(int i) { w[i >> 6] |= std::uint64_t(1) << (i & 63); }
    // At least two planes: a word with two bits, or a bit in each word.
    bool AtLeastTwo() const { return (w[0] & (w[0] - 1)) != 0 || (w[1] & (w[1] - 1)) != 0 || (w[0] && w[1]); }
    PlaneSet operator&(const PlaneSet& o) const
    {
        PlaneSet r;
        r.w[0] = w[0] & o.w[0];
        r.w[1] = w[1] & o.w[1];
        return r;
    }
};

struct CellVertex {
    Vec3 y; // relative to the centre
    PlaneSet planes;
    double side = 0.0; // against the plane being applied
};

// Blocks of memory for the polyhedra: taken from a process-wide store and
// given back to it, so that a tessellation per frame reuses the memory (and
// its mapped pages) of the one before instead of many small heap blocks.
class BlockStore {
public:
    static constexpr std::size_t kBlock = std::size_t(1) << 20;
    static constexpr std::size_t kKept = 512; // at most 512 MiB kept idle

    static BlockStore& Instance()
    {
        static BlockStore store;
        return store;
    }
    void* Take()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_free.empty()) {
                void* p = m_free.back();
                m_free.pop_back();
                return p;
            }
        }
        return ::operator new(kBlock);
    }
    void Give(const std::vector<void*>& blocks)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (void* p : blocks)
            if (m_free.size() < kKept)
                m_free.push_back(p);
            else
                ::operator delete(p);
    }
    ~BlockStore()
    {
        for (void* p : m_free)
            ::operator delete(p);
    }

private:
    std::mutex m_mutex;
    std::vector<void*> m_free;
};

// One thread's arena: bump allocation in store blocks, nothing freed until
// the arena goes; requests of over a quarter block, or aligned beyond what
// a block's start is, go to the heap.
class Arena final : public std::pmr::memory_resource {
public:
    ~Arena() override
    {
        BlockStore::Instance().Give(m_blocks);
        for (const auto& [p, bytes, alignment] : m_large)
            ::operator delete(p, bytes, std::align_val_t(alignment));
    }

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        if (bytes > BlockStore::kBlock / 4 || alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            void* p = ::operator new(bytes, std::align_val_t(alignment));
            m_large.push_back({p, bytes, alignment});
            return p;
        }
        std::size_t at = (m_used + alignment - 1) & ~(alignment - 1);
        if (m_blocks.empty() || at + bytes > BlockStore::kBlock) {
            m_blocks.push_back(BlockStore::Instance().Take());
            at = 0;
        }
        m_used = at + bytes;
        return static_cast<char*>(m_blocks.back()) + at;
    }
    void do_deallocate(void*, std::size_t, std::size_t) override { }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    struct Large {
        void* p;
        std::size_t bytes, alignment;
    };
    std::vector<void*> m_blocks;
    std::vector<Large> m_large;
    std::size_t m_used = 0;
};

} // namespace

struct VoronoiTessellation::Scratch {
    std::vector<std::pair<int, Vec3>> found; // neighbours within rMax
    std::vector<int> ids; // neighbour point indices, in point order
    std::vector<Vec3> images; // their Cartesian images
    std::vector<Vec3> offsets; // images − centre
    std::vector<double> halfNorm2; // |offset|² / 2
    std::vector<VoronoiFace> faces;
    std::vector<CellVertex> cell, clipped;
    std::vector<int> inside, outside;
    std::vector<std::int64_t> triples;
    std::vector<int> order; // neighbours by distance
    std::pmr::memory_resource* memory = nullptr; // where the polyhedra go
};

VoronoiTessellation::VoronoiTessellation(double rMax, double tolerance, int count, const Mat3& cell,
                                         const double* points, int maxFaces, int maxVertices)
    : m_rMax(rMax), m_tolerance(tolerance), m_count(std::max(count, 0)), m_cell(cell),
      m_points(points, points + 3 * std::size_t(std::max(count, 0))), m_maxFaces(maxFaces), m_maxVertices(maxVertices),
      m_polyhedra(std::size_t(m_count)), m_faceHistogram(std::size_t(std::max(maxFaces, 0)), 0),
      m_vertexHistogram(std::size_t(std::max(maxVertices, 0)), 0), m_compositions(std::size_t(std::max(maxFaces, 0)))
{
    for (double& x : m_points)
        x = voronoi::Fold(x);

    // Bins at least half as wide as the fractional reach of rMax along
    // each axis (rMax × the norm of the row of the inverse cell), so that
    // every neighbour lies within kSpan bins of its centre's.
    Mat3 inverse;
    m_cell.Inverse(inverse);
    for (int i = 0; i < 3; ++i) {
        const double reach = m_rMax *
            std::sqrt(inverse.At(i, 0) * inverse.At(i, 0) + inverse.At(i, 1) * inverse.At(i, 1) +
                      inverse.At(i, 2) * inverse.At(i, 2));
        double n = reach > 0.0 && std::isfinite(reach) ? std::floor(kSpan / (reach * (1.0 + 1e-6))) : 1.0;
        n = std::clamp(n, 1.0, 256.0);
        // Never more bins than points need.
        while (n > 1.0 && n * n * n > 8.0 * m_count + 8.0 && n > 2.0 * kSpan + 1.0)
            n -= 1.0;
        m_bins[std::size_t(i)] = static_cast<int>(n);
    }
    const std::size_t binCount = std::size_t(m_bins[0]) * std::size_t(m_bins[1]) * std::size_t(m_bins[2]);
    m_binStart.assign(binCount + 1, 0);
    std::vector<int> binOf(static_cast<std::size_t>(m_count));
    for (int p = 0; p < m_count; ++p) {
        int b[3];
        for (int i = 0; i < 3; ++i) {
            const double f = m_points[3 * std::size_t(p) + std::size_t(i)] + 0.5;
            b[i] = std::clamp(static_cast<int>(std::floor(f * m_bins[std::size_t(i)])), 0, m_bins[std::size_t(i)] - 1);
        }
        binOf[std::size_t(p)] = (b[0] * m_bins[1] + b[1]) * m_bins[2] + b[2];
        ++m_binStart[std::size_t(binOf[std::size_t(p)]) + 1];
    }
    for (std::size_t b = 0; b < binCount; ++b)
        m_binStart[b + 1] += m_binStart[b];
    m_binPoints.resize(std::size_t(m_count));
    std::vector<int> fill(m_binStart.begin(), m_binStart.end() - 1);
    m_binCoords.resize(3 * std::size_t(m_count));
    for (int p = 0; p < m_count; ++p) { // in point order within each bin
        const std::size_t k = std::size_t(fill[std::size_t(binOf[std::size_t(p)])]++);
        m_binPoints[k] = p;
        for (std::size_t i = 0; i < 3; ++i)
            m_binCoords[3 * k + i] = m_points[3 * std::size_t(p) + i];
    }
}

VoronoiTessellation::~VoronoiTessellation()
{
    m_polyhedra.clear(); // before the arenas they live in
}

void VoronoiTessellation::FindNeighbours(int c, Scratch& s) const
{
    const double* fc = m_points.data() + 3 * std::size_t(c);
    Vec3 centre;
    m_cell.Transform(centre, Vec3 {fc[0], fc[1], fc[2]});
    // The bins to visit along each axis, each once (a small axis is
    // visited whole, so no point is seen through two images).
    constexpr int kWidth = 2 * kSpan + 1;
    int visit[3][kWidth], visits[3];
    for (int i = 0; i < 3; ++i) {
        const int n = m_bins[std::size_t(i)];
        visits[i] = std::min(n, kWidth);
        if (n <= kWidth) {
            for (int b = 0; b < n; ++b)
                visit[i][b] = b;
            continue;
        }
        const int b = std::clamp(static_cast<int>(std::floor((fc[i] + 0.5) * n)), 0, n - 1);
        for (int d = -kSpan; d <= kSpan; ++d)
            visit[i][d + kSpan] = (b + d + n) % n;
    }
    // The distance test is the plain one (sqrt against rMax); squares
    // decide only where they cannot disagree with it.
    const double below = m_rMax * m_rMax * (1.0 - 1e-12), above = m_rMax * m_rMax * (1.0 + 1e-12);
    double m[9], scale = 0.0;
    for (int i = 0; i < 9; ++i) {
        m[i] = m_cell.At(i / 3, i % 3);
        scale = std::max(scale, std::fabs(m[i]));
    }
    // Far above the rounding between the two ways to the offset.
    const double reach = m_rMax * (1.0 + 1e-6) + 1e-12 * scale;
    const double far = reach * reach;
    s.found.clear();
    // Bins along z follow each other in memory: runs of them are one range.
    int runs[kWidth][2], runCount = 0;
    for (int iz = 0; iz < visits[2]; ++iz) {
        if (runCount > 0 && runs[runCount - 1][1] + 1 == visit[2][iz])
            runs[runCount - 1][1] = visit[2][iz];
        else {
            runs[runCount][0] = runs[runCount][1] = visit[2][iz];
            ++runCount;
        }
    }
    for (int ix = 0; ix < visits[0]; ++ix)
        for (int iy = 0; iy < visits[1]; ++iy)
            for (int r = 0; r < runCount; ++r) {
                const std::size_t row = std::size_t(visit[0][ix] * m_bins[1] + visit[1][iy]) * std::size_t(m_bins[2]);
                const int end = m_binStart[row + std::size_t(runs[r][1]) + 1];
                for (int k = m_binStart[row + std::size_t(runs[r][0])]; k < end; ++k) {
                    const int j = m_binPoints[std::size_t(k)];
                    if (j == c)
                        continue;
                    // The offset to the image from its fractional difference
                    // rules out points well beyond rMax before the plain test.
                    const double* fj = m_binCoords.data() + 3 * std::size_t(k);
                    double d[3];
                    for (int i = 0; i < 3; ++i) {
                        d[i] = fc[i] - fj[i];
                        d[i] -= voronoi::Trunc(2.0 * d[i]);
                    }
                    const double ox = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
                    const double oy = m[3] * d[0] + m[4] * d[1] + m[5] * d[2];
                    const double oz = m[6] * d[0] + m[7] * d[1] + m[8] * d[2];
                    if (ox * ox + oy * oy + oz * oz > far)
                        continue;
                    const Vec3 p = voronoi::NeighbourImage(m_cell, fc, fj);
                    const double x = p.x - centre.x, y = p.y - centre.y, z = p.z - centre.z;
                    const double d2 = x * x + y * y + z * z;
                    if (d2 < below || (d2 <= above && std::sqrt(d2) <= m_rMax))
                        s.found.emplace_back(j, p);
                }
            }
    std::sort(s.found.begin(), s.found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    s.ids.clear();
    s.images.clear();
    for (const auto& [j, p] : s.found) {
        s.ids.push_back(j);
        s.images.push_back(p);
    }
}

namespace {

// The triples of neighbours that meet at a vertex of the cell: a cube
// around the centre (wider than rMax, so it holds every vertex the plain
// method keeps) is clipped by the bisector plane of each neighbour, nearest
// first, until the next plane lies beyond the cell's farthest vertex. Each
// vertex carries every plane through it (within a small slack, so that a
// vertex where more than three planes meet keeps them all); two vertices
// sharing two planes span an edge, which a plane separating them cuts.
// Every vertex the plain method keeps lies in the cell on three planes,
// hence on such a vertex. False when there are more planes than a vertex
// can list, or the cell grows beyond what a sound one can have (many
// coincident points): the caller then takes every triple.
bool CellTriples(int n, const std::vector<Vec3>& offsets, const std::vector<double>& halfNorm2, double rMax,
                 const std::vector<int>& order, std::vector<CellVertex>& cell, std::vector<CellVertex>& clipped,
                 std::vector<int>& inside, std::vector<int>& outside, std::vector<std::int64_t>& triples)
{
    triples.clear();
    if (n + 6 > PlaneSet::kBits)
        return false;
    const double half = rMax * 1.001 + 1e-9;
    cell.clear();
    for (int i = 0; i < 8; ++i) {
        CellVertex v;
        v.y = Vec3 {i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half};
        v.planes.Set(n + (i & 1 ? 0 : 1));
        v.planes.Set(n + (i & 2 ? 2 : 3));
        v.planes.Set(n + (i & 4 ? 4 : 5));
        cell.push_back(v);
    }
    double reach2 = 3.0 * half * half; // the farthest vertex, squared
    // A plane farther out than the cell reaches (with a margin far above
    // the slack) can neither cut nor touch it, nor can any later one.
    const double margin = 1e-6 * rMax;
    for (int m : order) {
        const double h = halfNorm2[std::size_t(m)];
        if (h == 0.0)
            continue; // a point on the centre: every triple with it is singular
        const double reach = std::sqrt(reach2);
        if (0.5 * h > (reach + margin) * (reach + margin))
            break;
        const Vec3& q = offsets[std::size_t(m)];
        const double slack = 1e-9 * std::sqrt(2.0 * h) * rMax;
        inside.clear();
        outside.clear();
        for (std::size_t i = 0; i < cell.size(); ++i) {
            CellVertex& v = cell[i];
            v.side = Dot(v.y, q) - h;
            if (v.side > slack)
                outside.push_back(int(i));
            else if (v.side < -slack)
                inside.push_back(int(i));
        }
        if (outside.empty()) {
            for (CellVertex& v : cell)
                if (v.side >= -slack)
                    v.planes.Set(m);
            continue;
        }
        // The vertices cut off are set aside; the rest close up in place,
        // and each edge from a kept vertex to a cut one gives a new vertex.
        clipped.clear();
        for (int ib : outside)
            clipped.push_back(cell[std::size_t(ib)]);
        inside.clear();
        reach2 = 0.0;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < cell.size(); ++i) {
            const double side = cell[i].side;
            if (side > slack)
                continue;
            if (kept != i)
                cell[kept] = cell[i];
            if (side >= -slack)
                cell[kept].planes.Set(m);
            else
                inside.push_back(int(kept));
            reach2 = std::max(reach2, Dot(cell[kept].y, cell[kept].y));
            ++kept;
        }
        cell.resize(kept);
        for (int ia : inside) {
            const CellVertex a = cell[std::size_t(ia)];
            for (const CellVertex& b : clipped) {
                const PlaneSet common = a.planes & b.planes;
                if (!common.AtLeastTwo())
                    continue;
                const double t = a.side / (a.side - b.side);
                CellVertex x;
                x.y = Vec3 {a.y.x + t * (b.y.x - a.y.x), a.y.y + t * (b.y.y - a.y.y), a.y.z + t * (b.y.z - a.y.z)};
                x.planes = common;
                x.planes.Set(m);
                reach2 = std::max(reach2, Dot(x.y, x.y));
                cell.push_back(x);
            }
        }
        if (cell.size() > 4096)
            return false;
    }
    const double limit = rMax * 1.0001 + 1e-9;
    int ids[PlaneSet::kBits];
    for (const CellVertex& v : cell) {
        if (Dot(v.y, v.y) > limit * limit)
            continue;
        int k = 0;
        for (int word = 0; word < 2; ++word)
            for (std::uint64_t bits = v.planes.w[word]; bits != 0; bits &= bits - 1) {
                const int id = word * 64 + std::countr_zero(bits);
                if (id < n)
                    ids[k++] = id;
            }
        for (int a = 0; a < k - 2; ++a)
            for (int b = a + 1; b < k - 1; ++b)
                for (int d = b + 1; d < k; ++d)
                    triples.push_back((std::int64_t(ids[a]) * n + ids[b]) * n + ids[d]);
    }
    std::sort(triples.begin(), triples.end());
    triples.erase(std::unique(triples.begin(), triples.end()), triples.end());
    return true;
}

} // namespace

bool VoronoiTessellation::BuildPoint(int c, Scratch& s)
{
    FindNeighbours(c, s);
    const int n = static_cast<int>(s.ids.size());
    if (n > m_maxFaces)
        return false;
    const double* fc = m_points.data() + 3 * std::size_t(c);
    Vec3 centre;
    m_cell.Transform(centre, Vec3 {fc[0], fc[1], fc[2]});
    s.offsets.resize(std::size_t(n));
    s.halfNorm2.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        s.offsets[std::size_t(i)] = Sub(s.images[std::size_t(i)], centre);
        s.halfNorm2[std::size_t(i)] = 0.5 * Dot(s.offsets[std::size_t(i)], s.offsets[std::size_t(i)]);
    }
    s.order.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        s.order[std::size_t(i)] = i;
    std::sort(s.order.begin(), s.order.end(),
              [&](int a, int b) { return s.halfNorm2[std::size_t(a)] < s.halfNorm2[std::size_t(b)]; });
    if (!CellTriples(n, s.offsets, s.halfNorm2, m_rMax, s.order, s.cell, s.clipped, s.inside, s.outside, s.triples)) {
        // Too many planes or vertices for the cell: every triple, as the plain method.
        s.triples.clear();
        for (int l = 0; l < n - 2; ++l)
            for (int m = l + 1; m < n - 1; ++m)
                for (int k = m + 1; k < n; ++k)
                    s.triples.push_back((std::int64_t(l) * n + m) * n + k);
    }

    s.faces.resize(std::size_t(n));
    for (auto& f : s.faces)
        f.vertices.clear();
    const std::vector<Vec3>& p = s.images;
    for (std::int64_t key : s.triples) {
        const int k = int(key % n), m = int(key / n % n), l = int(key / n / n);
        Vec3 v;
        if (!voronoi::TripleVertex(centre, p[std::size_t(l)], p[std::size_t(m)], p[std::size_t(k)], v))
            continue;
        const double dc = voronoi::Distance(v, centre);
        if (dc > m_rMax)
            continue;
        // A neighbour closer to v than the centre is less than 2·dc from
        // the centre; farther ones (by a margin far above rounding) cannot be.
        const double reach2 = 4.0 * dc * dc * (1.0 + 1e-9);
        bool closer = false;
        // The plain test is dc > Distance(v, p): squares decide it where
        // they cannot disagree with the square roots.
        const double dc2 = dc * dc, surelyFarther = dc2 * (1.0 + 1e-12);
        for (int q : s.order) {
            if (2.0 * s.halfNorm2[std::size_t(q)] > reach2)
                break;
            if (q == l || q == m || q == k)
                continue;
            const Vec3& pq = p[std::size_t(q)];
            const double x = v.x - pq.x, y = v.y - pq.y, z = v.z - pq.z;
            const double d2 = x * x + y * y + z * z;
            if (d2 > surelyFarther)
                continue;
            if (dc > std::sqrt(d2)) {
                closer = true;
                break;
            }
        }
        if (closer)
            continue;
        // Merged as the plain test Distance(w, v) < tolerance has it, with
        // squares deciding where they cannot disagree.
        const double tolerance2 = m_tolerance * m_tolerance, surelyApart = tolerance2 * (1.0 + 1e-12);
        for (int f : {l, m, k}) {
            VoronoiFace& face = s.faces[std::size_t(f)];
            bool seen = false;
            for (const Vec3& w : face.vertices) {
                const double x = w.x - v.x, y = w.y - v.y, z = w.z - v.z;
                const double d2 = x * x + y * y + z * z;
                if (d2 <= surelyApart && std::sqrt(d2) < m_tolerance) {
                    seen = true;
                    break;
                }
            }
            if (!seen)
                face.Add(v);
        }
    }
    // The polyhedron is made anew in this thread's arena (an assigned array
    // would keep the memory it had), each array at its final size.
    VoronoiPolyhedron& poly = m_polyhedra[std::size_t(c)];
    std::destroy_at(&poly);
    std::construct_at(&poly, s.memory);
    int kept = 0;
    for (const VoronoiFace& face : s.faces)
        kept += face.Count() >= 3 && face.Count() <= m_maxVertices;
    poly.faces.reserve(std::size_t(kept));
    for (VoronoiFace& face : s.faces)
        if (face.Count() >= 3 && face.Count() <= m_maxVertices) {
            face.OrderVertices(centre);
            poly.faces.emplace_back(s.memory);
            poly.faces.back().vertices.assign(face.vertices.begin(), face.vertices.end());
        }
    return true;
}

void VoronoiTessellation::Build(int threads)
{
    m_failed = false;
    m_failedPoint = -1;
    // Points are handed out in small chunks; the first failure in point
    // order is the one reported, and the polyhedra from it on are emptied.
    std::atomic<int> next {0};
    std::atomic<int> failedAt {m_count};
    constexpr int kChunk = 64;
    threads = std::clamp(threads, 1, std::max(1, m_count / kChunk));
    // The polyhedra of an earlier Build go with the arenas they live in.
    for (auto& poly : m_polyhedra) {
        std::destroy_at(&poly);
        std::construct_at(&poly);
    }
    m_memory.clear();
    for (int t = 0; t < threads; ++t)
        m_memory.push_back(std::make_unique<Arena>());
    auto work = [&](int thread) {
        Scratch s;
        s.memory = m_memory[std::size_t(thread)].get();
        for (;;) {
            const int first = next.fetch_add(kChunk);
            if (first >= m_count)
                return;
            const int last = std::min(first + kChunk, m_count);
            // Points go bin by bin, so that neighbouring centres find their
            // neighbours still in the cache; a point past the first failure
            // so far is skipped.
            for (int i = first; i < last; ++i) {
                const int c = m_binPoints[std::size_t(i)];
                if (c > failedAt.load(std::memory_order_relaxed))
                    continue;
                if (!BuildPoint(c, s)) {
                    int seen = failedAt.load();
                    while (c < seen && !failedAt.compare_exchange_weak(seen, c)) { }
                }
            }
        }
    };
    if (threads == 1)
        work(0);
    else {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(work, t);
        for (auto& t : pool)
            t.join();
    }
    if (failedAt.load() < m_count) {
        m_failed = true;
        m_failedPoint = failedAt.load();
        for (std::size_t c = std::size_t(m_failedPoint); c < m_polyhedra.size(); ++c)
            m_polyhedra[c].faces.clear();
    }
}

void VoronoiTessellation::CountFaces()
{
    std::fill(m_faceHistogram.begin(), m_faceHistogram.end(), 0);
    std::fill(m_vertexHistogram.begin(), m_vertexHistogram.end(), 0);
    for (const auto& poly : m_polyhedra) {
        const int f = poly.FaceCount();
        if (f < 4 || f > m_maxFaces)
            continue;
        ++m_faceHistogram[std::size_t(f - 1)];
        for (const auto& face : poly.faces) {
            const int w = face.Count();
            if (w >= 3 && w <= m_maxVertices)
                ++m_vertexHistogram[std::size_t(w - 1)];
        }
    }
}

void VoronoiTessellation::CountCompositions()
{
    for (auto& table : m_compositions)
        table.clear();
    for (auto& poly : m_polyhedra) {
        const int f = poly.FaceCount();
        if (f < 1)
            continue;
        poly.histogram.fill(0);
        for (const auto& face : poly.faces) {
            const int w = face.Count();
            if (w >= 3 && w <= 20)
                ++poly.histogram[std::size_t(w)];
        }
        poly.composition = voronoi::CompositionText(poly.histogram);
        if (f <= m_maxFaces)
            ++m_compositions[std::size_t(f - 1)][poly.composition];
    }
}

} // namespace velt::analysis
