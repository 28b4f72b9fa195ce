#include "analysis/Voronoi.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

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

namespace {

double Norm2(const Vec3& p)
{
    return p.x * p.x + p.y * p.y + p.z * p.z;
}

// One neighbour's equation of a vertex: its offset from the centre c and
// |p|² − |c|².
struct TripleRow {
    double x, y, z, b;
};

TripleRow RowOf(const Vec3& c, double normC, const Vec3& p)
{
    return {p.x - c.x, p.y - c.y, p.z - c.z, Norm2(p) - normC};
}

// The vertex equidistant from the centre and the three neighbours of the
// rows, as TripleVertex gives it.
bool SolveRows(const TripleRow& r0, const TripleRow& r1, const TripleRow& r2, Vec3& v)
{
    double a[9] = {r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z};
    const double b[3] = {r0.b, r1.b, r2.b};
    // The singularity test is on the extended-precision determinant; the
    // double one decides alone when it lies clearly on one side (its error
    // is far below 1e-14 of the terms' magnitude).
    const double t[6] = {a[1] * a[5] * a[6], a[4] * a[0] * a[8], a[2] * a[3] * a[7],
                         a[7] * a[5] * a[0], a[8] * a[1] * a[3], a[6] * a[4] * a[2]};
    const double det = t[0] + t[1] + t[2] - t[3] - t[4] - t[5];
    double magnitude = 0.0;
    for (double term : t)
        magnitude += std::fabs(term);
    if (std::fabs(det) < 1e-15 + 1e-14 * magnitude) {
        Mat3 m;
        for (int i = 0; i < 9; ++i)
            m.m[i] = a[i];
        const long double exact = m.Determinant();
        if (exact > -1e-15L && exact < 1e-15L)
            return false;
    }
    // Mat3::Solve's elimination with row pivoting, step for step, the rows
    // exchanged through pointers (the same numbers, without moving them).
    double* row[3] = {a, a + 3, a + 6};
    int best = std::fabs(a[3]) > std::fabs(a[0]) ? 1 : 0;
    best = std::fabs(a[6]) > std::fabs(row[best][0]) ? 2 : best;
    const int p0 = best;
    int p1 = best == 1 ? 0 : 1, p2 = best == 2 ? 0 : 2;
    double* u0 = row[p0];
    double* u1 = row[p1];
    double* u2 = row[p2];
    for (double* r : {u1, u2}) {
        const double l = r[0] / u0[0];
        r[0] = l;
        r[1] -= l * u0[1];
        r[2] -= l * u0[2];
    }
    if (std::fabs(u2[1]) > std::fabs(u1[1])) {
        std::swap(u1, u2);
        std::swap(p1, p2);
    }
    {
        const double l = u2[1] / u1[1];
        u2[1] = l;
        u2[2] -= l * u1[2];
    }
    const double y0 = b[p0];
    const double y1 = b[p1] - y0 * u1[0];
    const double y2 = b[p2] - y0 * u2[0] - y1 * u2[1];
    const double z = y2 / u2[2];
    const double y = (y1 - z * u1[2]) / u1[1];
    const double x = (y0 - y * u0[1] - z * u0[2]) / u0[0];
    v = Vec3 {0.5 * x, 0.5 * y, 0.5 * z};
    // A solve that overflows gives no vertex: it would corrupt its faces.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

bool TripleVertex(const Vec3& c, const Vec3& pl, const Vec3& pm, const Vec3& pk, Vec3& v)
{
    const double nc = Norm2(c);
    return SolveRows(RowOf(c, nc, pl), RowOf(c, nc, pm), RowOf(c, nc, pk), v);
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
// Room for n values of a plain type: on the stack up to 64 (left
// uninitialised), else on the heap.
template <typename T>
class SmallBuffer {
public:
    explicit SmallBuffer(int n)
    {
        if (n > int(m_small.size())) {
            m_large.resize(std::size_t(n));
            m_data = m_large.data();
        }
    }
    SmallBuffer(const SmallBuffer&) = delete;
    SmallBuffer& operator=(const SmallBuffer&) = delete;
    T* data() { return m_data; }

private:
    std::array<T, 64> m_small;
    std::vector<T> m_large;
    T* m_data = m_small.data();
};

// `yes` if `pick`, else `no`, through bit masks: where the pick follows the
// data, a branch would be mispredicted half the time.
double Pick(bool pick, double yes, double no)
{
    const std::uint64_t mask = std::uint64_t(0) - std::uint64_t(pick);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(yes) & mask) |
                                 (std::bit_cast<std::uint64_t>(no) & ~mask));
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
    SmallBuffer<double> keys(n);
    double* a = keys.data();
    int smallest = 1;
    for (int k = 1; k < n; ++k) {
        const Vec3 w = Sub(vertices[std::size_t(k)], mean);
        const double cosine = std::clamp(Dot(u, w) / (lu * Length(w)), -1.0, 1.0);
        a[k] = Pick(Dot(Cross(u, w), out) < 0.0, 3.0 + cosine, 1.0 - cosine);
        smallest = a[k] < a[smallest] ? k : smallest;
    }
    if (smallest != 1)
        std::swap(vertices[1], vertices[std::size_t(smallest)]);
    const Vec3 first = Sub(vertices[1], vertices[0]);
    const double lf = Length(first);
    for (int k = 2; k < n; ++k) {
        const Vec3 w = Sub(vertices[std::size_t(k)], vertices[0]);
        a[k] = -std::clamp(Dot(w, first) / (Length(w) * lf), -1.0, 1.0);
    }
    // The exchanges of keys and of vertex places without branches; the
    // vertices move once at the end.
    SmallBuffer<int> places(n);
    int* place = places.data();
    for (int k = 2; k < n; ++k)
        place[k] = k;
    for (int i = 2; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j) {
            const bool exchange = a[i] > a[j];
            const double ai = a[i], aj = a[j];
            a[i] = Pick(exchange, aj, ai);
            a[j] = Pick(exchange, ai, aj);
            const int pi = place[i], pj = place[j];
            place[i] = exchange ? pj : pi;
            place[j] = exchange ? pi : pj;
        }
    SmallBuffer<std::array<double, 3>> copies(n);
    std::array<double, 3>* copy = copies.data();
    for (int k = 2; k < n; ++k) {
        const Vec3& v = vertices[std::size_t(k)];
        copy[k] = {v.x, v.y, v.z};
    }
    for (int k = 2; k < n; ++k) {
        const std::array<double, 3>& v = copy[place[k]];
        vertices[std::size_t(k)] = Vec3 {v[0], v[1], v[2]};
    }
}

// --- the tessellation ---

namespace {

// Neighbours are looked for this many bins either side of the centre's.
constexpr int kSpan = 2;

// The planes through a vertex of the clipped cell: bit i for neighbour i,
// bits n .. n + 5 for the sides of the starting cube; in one word when
// they fit (nearly always), else in two.
template <int Words>
struct PlaneSet {
    static constexpr int kBits = 64 * Words;
    std::uint64_t w[Words] {};
    void Set(int i) { w[i >> 6] |= std::uint64_t(1) << (i & 63); }
    void SetIf(int i, bool on) { w[i >> 6] |= std::uint64_t(on) << (i & 63); }
    // At least two planes: a word with two bits, or a bit in each word.
    bool AtLeastTwo() const
    {
        if constexpr (Words == 1)
            return (w[0] & (w[0] - 1)) != 0;
        else
            return (((w[0] & (w[0] - 1)) | (w[1] & (w[1] - 1))) != 0) | ((w[0] != 0) & (w[1] != 0));
    }
    PlaneSet operator&(const PlaneSet& o) const
    {
        PlaneSet r;
        for (int i = 0; i < Words; ++i)
            r.w[i] = w[i] & o.w[i];
        return r;
    }
    PlaneSet operator|(const PlaneSet& o) const
    {
        PlaneSet r;
        for (int i = 0; i < Words; ++i)
            r.w[i] = w[i] | o.w[i];
        return r;
    }
};

// A neighbour's place in the order of distance.
struct ByDistance {
    double halfNorm2;
    int q; // its index among the neighbours
};

template <int Words>
struct CellVertex {
    Vec3 y; // relative to the centre
    PlaneSet<Words> planes;
    double side = 0.0; // against the plane being applied
    double norm2 = 0.0; // |y|²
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
    // Asks for the memory the next few polyhedra will take while the
    // current one is still being computed: it is cold (far more than the
    // caches hold is written per frame), and a store that misses waits.
    void PrefetchAhead()
    {
        if (m_blocks.empty())
            return;
        constexpr std::size_t kAhead = 8192, kLine = 64;
        const std::size_t end = std::min(m_used + kAhead, BlockStore::kBlock);
        std::size_t at = std::max(m_prefetched, m_used & ~(kLine - 1));
        char* block = static_cast<char*>(m_blocks.back());
        for (; at < end; at += kLine)
            __builtin_prefetch(block + at, 1);
        m_prefetched = at;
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
            m_prefetched = 0;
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
    std::size_t m_prefetched = 0; // PrefetchAhead asked up to here
};

} // namespace

struct VoronoiTessellation::Scratch {
    std::vector<Vec3> found; // neighbours within rMax, as found
    std::vector<int> foundIds; // their point indices
    std::vector<std::uint64_t> foundKeys; // point index << 32 | place in found
    std::vector<int> candidates; // bin slots of points that may lie within rMax
    std::vector<int> kept; // the neighbours that give a face
    std::vector<int> ids; // neighbour point indices, in point order
    std::vector<Vec3> images; // their Cartesian images
    std::vector<Vec3> offsets; // images − centre
    std::vector<double> halfNorm2; // |offset|² / 2
    std::vector<VoronoiFace> faces;
    std::vector<CellVertex<1>> cell1, clipped1; // the cell, planes in one word
    std::vector<CellVertex<2>> cell2, clipped2; // in two
    std::vector<int> inside, outside;
    std::vector<std::uint64_t> edges; // kept vertex << 32 | cut one, for the cell
    std::vector<std::int64_t> triples;
    std::vector<voronoi::TripleRow> rows; // each neighbour's vertex equation
    std::vector<Vec3> vertices; // each triple's vertex
    std::vector<double> vertexDistance; // its distance from the centre (∞: none)
    std::vector<int> reached; // the neighbours near enough to be closer to it
    std::vector<int> order; // neighbours by distance
    std::vector<ByDistance> byDistance;
    // What the vertex test reads, by distance: the images' coordinates
    // apart (one sweep takes two at a time), |image − centre|², each
    // neighbour's index and its place in this order.
    std::vector<double> nearX, nearY, nearZ, nearTwoH;
    std::vector<int> nearQ, rank;
    Arena* memory = nullptr; // where the polyhedra go
    double reach = 0.0; // the farthest cell vertex from its point so far
};

VoronoiTessellation::VoronoiTessellation(double rMax, double tolerance, int count, const Mat3& cell,
                                         const double* points, int maxFaces, int maxVertices)
    : m_rMax(rMax), m_tolerance(tolerance), m_count(std::max(count, 0)), m_cell(cell), m_maxFaces(maxFaces),
      m_maxVertices(maxVertices), m_polyhedra(std::size_t(m_count)),
      m_faceHistogram(std::size_t(std::max(maxFaces, 0)), 0),
      m_vertexHistogram(std::size_t(std::max(maxVertices, 0)), 0), m_compositions(std::size_t(std::max(maxFaces, 0)))
{
    // Folded into the cell centred on the origin.
    std::vector<double> folded(points, points + 3 * std::size_t(m_count));
    for (double& x : folded)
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
            const double f = folded[3 * std::size_t(p) + std::size_t(i)] + 0.5;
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
            m_binCoords[3 * k + i] = folded[3 * std::size_t(p) + i];
    }
}

VoronoiTessellation::~VoronoiTessellation()
{
    m_polyhedra.clear(); // before the arenas they live in
}

void VoronoiTessellation::FindNeighbours(int c, const double* fc, Scratch& s) const
{
    Vec3 centre;
    m_cell.Transform(centre, Vec3 {fc[0], fc[1], fc[2]});
    // The bins to visit along each axis, each once (a small axis is
    // visited whole, so no point is seen through two images). On a long
    // axis a bin taken across the cell's edge holds images one cell away:
    // `shift` is the whole cells that the minimum image removes from the
    // fractional difference of any neighbour found there (the fold of a
    // point within rMax); a small axis folds each point (kFoldEach).
    constexpr int kWidth = 2 * kSpan + 1;
    constexpr double kFoldEach = 2.0;
    int visit[3][kWidth], visits[3];
    double shift[3][kWidth];
    for (int i = 0; i < 3; ++i) {
        const int n = m_bins[std::size_t(i)];
        visits[i] = std::min(n, kWidth);
        if (n <= kWidth) {
            for (int b = 0; b < n; ++b) {
                visit[i][b] = b;
                shift[i][b] = kFoldEach;
            }
            continue;
        }
        const int b = std::clamp(static_cast<int>(std::floor((fc[i] + 0.5) * n)), 0, n - 1);
        for (int d = -kSpan; d <= kSpan; ++d) {
            visit[i][d + kSpan] = (b + d + n) % n;
            shift[i][d + kSpan] = b + d < 0 ? -1.0 : b + d >= n ? 1.0 : 0.0;
        }
    }
    auto fold = [](double d, double cells) { return cells == kFoldEach ? d - voronoi::Trunc(2.0 * d) : d - cells; };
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
    s.foundIds.clear();
    // Bins along z follow each other in memory: runs of them (with one
    // shift) are one range.
    int runs[kWidth][2], runCount = 0;
    double runShift[kWidth];
    for (int iz = 0; iz < visits[2]; ++iz) {
        if (runCount > 0 && runs[runCount - 1][1] + 1 == visit[2][iz] && runShift[runCount - 1] == shift[2][iz])
            runs[runCount - 1][1] = visit[2][iz];
        else {
            runs[runCount][0] = runs[runCount][1] = visit[2][iz];
            runShift[runCount] = shift[2][iz];
            ++runCount;
        }
    }
    // A cell with its axes along x, y and z (the usual box) gives each
    // offset component from one product: the others add exact zeros.
    const bool diagonal = m[1] == 0.0 && m[2] == 0.0 && m[3] == 0.0 && m[5] == 0.0 && m[6] == 0.0 && m[7] == 0.0;
    // The points of bins [first, end) in the bin order; `cells` as above.
    // The offset to the image from its fractional difference rules out
    // points well beyond rMax; those left are listed (without branches)
    // for the plain test.
    std::size_t listed = 0;
    auto scan = [&](int first, int end, const double cells[3], auto foldEach, auto isDiagonal) {
        if (s.candidates.size() < listed + std::size_t(end - first))
            s.candidates.resize(2 * (listed + std::size_t(end - first)));
        int* const list = s.candidates.data();
        // On long axes the centre less the shift, once for the range.
        const double shifted[3] = {fc[0] - cells[0], fc[1] - cells[1], fc[2] - cells[2]};
        for (int k = first; k < end; ++k) {
            const double* fj = m_binCoords.data() + 3 * std::size_t(k);
            double d[3];
            for (int i = 0; i < 3; ++i)
                d[i] = foldEach ? fold(fc[i] - fj[i], cells[i]) : shifted[i] - fj[i];
            double ox, oy, oz;
            if constexpr (isDiagonal) {
                ox = m[0] * d[0];
                oy = m[4] * d[1];
                oz = m[8] * d[2];
            } else {
                ox = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
                oy = m[3] * d[0] + m[4] * d[1] + m[5] * d[2];
                oz = m[6] * d[0] + m[7] * d[1] + m[8] * d[2];
            }
            list[listed] = k;
            listed += !(ox * ox + oy * oy + oz * oz > far);
        }
    };
    auto scanRange = [&](int first, int end, const double cells[3], auto isDiagonal) {
        if (cells[0] == kFoldEach || cells[1] == kFoldEach || cells[2] == kFoldEach)
            scan(first, end, cells, std::true_type {}, isDiagonal);
        else
            scan(first, end, cells, std::false_type {}, isDiagonal);
    };
    for (int ix = 0; ix < visits[0]; ++ix)
        for (int iy = 0; iy < visits[1]; ++iy)
            for (int r = 0; r < runCount; ++r) {
                const std::size_t row = std::size_t(visit[0][ix] * m_bins[1] + visit[1][iy]) * std::size_t(m_bins[2]);
                const int first = m_binStart[row + std::size_t(runs[r][0])];
                const int end = m_binStart[row + std::size_t(runs[r][1]) + 1];
                const double cells[3] = {shift[0][ix], shift[1][iy], runShift[r]};
                if (diagonal)
                    scanRange(first, end, cells, std::true_type {});
                else
                    scanRange(first, end, cells, std::false_type {});
            }
    for (std::size_t i = 0; i < listed; ++i) {
        const int k = s.candidates[i];
        const int j = m_binPoints[std::size_t(k)];
        if (j == c)
            continue;
        const Vec3 p = voronoi::NeighbourImage(m_cell, fc, m_binCoords.data() + 3 * std::size_t(k));
        const double x = p.x - centre.x, y = p.y - centre.y, z = p.z - centre.z;
        const double r2 = x * x + y * y + z * z;
        if (r2 < below || (r2 <= above && std::sqrt(r2) <= m_rMax)) {
            s.foundIds.push_back(j);
            s.found.push_back(p);
        }
    }
    // In point order (the indices differ, so any sort gives the same).
    const std::size_t n = s.found.size();
    s.ids.resize(n);
    s.images.resize(n);
    if (n <= 64) {
        // Each one's place is how many have a smaller index (they differ):
        // comparisons without branches, four at a time.
        const int* const ids = s.foundIds.data();
        for (std::size_t i = 0; i < n; ++i) {
            int place = 0;
            for (std::size_t k = 0; k < n; ++k)
                place += ids[k] < ids[i];
            s.ids[std::size_t(place)] = ids[i];
            s.images[std::size_t(place)] = s.found[i];
        }
        return;
    }
    s.foundKeys.clear();
    for (std::size_t i = 0; i < n; ++i)
        s.foundKeys.push_back(std::uint64_t(s.foundIds[i]) << 32 | i);
    std::sort(s.foundKeys.begin(), s.foundKeys.end());
    for (std::size_t i = 0; i < n; ++i) {
        s.ids[i] = int(s.foundKeys[i] >> 32);
        s.images[i] = s.found[std::size_t(s.foundKeys[i] & 0xffffffffu)];
    }
}

namespace {

// A triple l < m < k of neighbour indices below n as one word that sorts
// as the triple does: each index in a field wide enough for n.
struct TripleCode {
    int shift;
    explicit TripleCode(int n) : shift(std::bit_width(static_cast<unsigned>(std::max(n, 1)))) { }
    std::int64_t Encode(int l, int m, int k) const
    {
        return (std::int64_t(l) << (2 * shift)) | (std::int64_t(m) << shift) | std::int64_t(k);
    }
    void Decode(std::int64_t key, int& l, int& m, int& k) const
    {
        const std::int64_t mask = (std::int64_t(1) << shift) - 1;
        k = int(key & mask);
        m = int((key >> shift) & mask);
        l = int(key >> (2 * shift));
    }
};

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
// coincident points): the caller then takes every triple. `reach` is the
// distance of the cell's farthest vertex.
template <int Words>
bool CellTriples(int n, const std::vector<Vec3>& offsets, const std::vector<double>& halfNorm2, double rMax,
                 const std::vector<int>& order, std::vector<CellVertex<Words>>& cellStore,
                 std::vector<CellVertex<Words>>& clippedStore, std::vector<int>& insideStore, std::vector<int>& outsideStore,
                 std::vector<std::uint64_t>& edgeStore,
                 std::vector<std::int64_t>& triples, double& reach)
{
    triples.clear();
    using Planes = PlaneSet<Words>;
    using Vertex = CellVertex<Words>;
    if (n + 6 > Planes::kBits)
        return false;
    // The arrays are storage only, grown as needed and never shrunk; the
    // counts say what is in use.
    constexpr std::size_t kMaxVertices = 4096;
    auto room = [](auto& store, std::size_t size) {
        if (store.size() < size)
            store.resize(std::max(size, 2 * store.size()));
        return store.data();
    };
    Vertex* cell = room(cellStore, 64);
    std::size_t count = 8;
    const double half = rMax * 1.001 + 1e-9;
    for (int i = 0; i < 8; ++i) {
        Vertex& v = cell[i];
        v = Vertex {};
        v.y = Vec3 {i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half};
        v.planes.Set(n + (i & 1 ? 0 : 1));
        v.planes.Set(n + (i & 2 ? 2 : 3));
        v.planes.Set(n + (i & 4 ? 4 : 5));
        v.norm2 = Dot(v.y, v.y);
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
        const Vec3 q = offsets[std::size_t(m)];
        const double slack = 1e-9 * std::sqrt(2.0 * h) * rMax;
        // One sweep sorts the vertices: cut off, on the plane (which then
        // passes through them) or inside; the reach of what stays.
        int* outside = room(outsideStore, count);
        int* inside = room(insideStore, count);
        // Without branches: which side a vertex lies on is a coin toss to
        // the processor.
        std::size_t cut = 0, inner = 0;
        double keptReach2 = 0.0;
        for (std::size_t i = 0; i < count; ++i) {
            Vertex& v = cell[i];
            const double side = Dot(v.y, q) - h;
            v.side = side;
            const bool out = side > slack;
            const bool on = (side <= slack) & (side >= -slack);
            outside[cut] = int(i);
            cut += out;
            inside[inner] = int(i);
            inner += !out & !on;
            v.planes.SetIf(m, on);
            // |y|² of a kept vertex, 0 of a cut one (its bits masked off).
            const double kept = std::bit_cast<double>(std::bit_cast<std::uint64_t>(v.norm2) & (std::uint64_t(out) - 1));
            keptReach2 = std::max(keptReach2, kept);
        }
        if (cut == 0)
            continue;
        reach2 = keptReach2;
        // Each edge from a kept vertex to a cut one gives a new vertex on
        // the plane; then the cut vertices go, the last ones taking their
        // places (the order of the vertices does not matter).
        Vertex* clipped = room(clippedStore, cut);
        Planes cutPlanes; // every plane through a cut vertex
        for (std::size_t k = 0; k < cut; ++k) {
            clipped[k] = cell[outside[k]];
            cutPlanes = cutPlanes | clipped[k].planes;
        }
        // A kept vertex shares an edge with a cut one only if it lies on
        // two planes through cut vertices; the pairs that share two planes
        // are listed first (without branches), then each gives its vertex.
        std::size_t ends = 0;
        for (std::size_t k = 0; k < inner; ++k) {
            inside[ends] = inside[k];
            ends += (cell[inside[k]].planes & cutPlanes).AtLeastTwo();
        }
        std::size_t edgeCount = 0;
        for (std::size_t k = 0; k < ends; ++k) {
            const Planes& planes = cell[inside[k]].planes;
            std::uint64_t* edges = room(edgeStore, edgeCount + cut);
            for (std::size_t j = 0; j < cut; ++j) {
                edges[edgeCount] = std::uint64_t(inside[k]) << 32 | j;
                edgeCount += (planes & clipped[j].planes).AtLeastTwo();
            }
        }
        const std::uint64_t* edges = edgeStore.data();
        cell = room(cellStore, count + edgeCount);
        for (std::size_t e = 0; e < edgeCount; ++e) {
            const Vertex& a = cell[edges[e] >> 32];
            const Vertex& b = clipped[edges[e] & 0xffffffffu];
            const double t = a.side / (a.side - b.side);
            Vertex& x = cell[count++];
            x.y = Vec3 {a.y.x + t * (b.y.x - a.y.x), a.y.y + t * (b.y.y - a.y.y), a.y.z + t * (b.y.z - a.y.z)};
            x.planes = a.planes & b.planes;
            x.planes.Set(m);
            x.side = 0.0;
            x.norm2 = Dot(x.y, x.y);
            reach2 = std::max(reach2, x.norm2);
        }
        for (std::size_t k = cut; k-- > 0;)
            cell[outside[k]] = cell[--count];
        if (count > kMaxVertices)
            return false;
    }
    reach = std::sqrt(reach2);
    const double limit = rMax * 1.0001 + 1e-9;
    const TripleCode code(n);
    int ids[Planes::kBits];
    for (std::size_t i = 0; i < count; ++i) {
        const Vertex& v = cell[i];
        if (v.norm2 > limit * limit)
            continue;
        int k = 0;
        for (int word = 0; word < Words; ++word)
            for (std::uint64_t bits = v.planes.w[word]; bits != 0; bits &= bits - 1) {
                const int id = word * 64 + std::countr_zero(bits);
                if (id < n)
                    ids[k++] = id;
            }
        for (int a = 0; a < k - 2; ++a)
            for (int b = a + 1; b < k - 1; ++b)
                for (int d = b + 1; d < k; ++d)
                    triples.push_back(code.Encode(ids[a], ids[b], ids[d]));
    }
    std::sort(triples.begin(), triples.end());
    triples.erase(std::unique(triples.begin(), triples.end()), triples.end());
    return true;
}

} // namespace

bool VoronoiTessellation::BuildPoint(int c, int slot, Scratch& s)
{
    // The point's coordinates from its bin slot, beside its neighbours'.
    const double* fc = m_binCoords.data() + 3 * std::size_t(slot);
    s.memory->PrefetchAhead();
    FindNeighbours(c, fc, s);
    const int n = static_cast<int>(s.ids.size());
    if (n > m_maxFaces)
        return false;
    Vec3 centre;
    m_cell.Transform(centre, Vec3 {fc[0], fc[1], fc[2]});
    s.offsets.resize(std::size_t(n));
    s.halfNorm2.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        s.offsets[std::size_t(i)] = Sub(s.images[std::size_t(i)], centre);
        s.halfNorm2[std::size_t(i)] = 0.5 * Dot(s.offsets[std::size_t(i)], s.offsets[std::size_t(i)]);
    }
    // The distances sorted beside their indices: the same comparisons on
    // the same values as sorting the indices by them, so the same order.
    s.byDistance.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        s.byDistance[std::size_t(i)] = ByDistance {s.halfNorm2[std::size_t(i)], i};
    std::sort(s.byDistance.begin(), s.byDistance.end(),
              [](const ByDistance& a, const ByDistance& b) { return a.halfNorm2 < b.halfNorm2; });
    for (auto* column : {&s.nearX, &s.nearY, &s.nearZ, &s.nearTwoH})
        column->resize(std::size_t(n));
    s.order.resize(std::size_t(n));
    s.nearQ.resize(std::size_t(n));
    s.rank.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const int q = s.byDistance[std::size_t(i)].q;
        const Vec3& p = s.images[std::size_t(q)];
        s.order[std::size_t(i)] = q;
        s.nearX[std::size_t(i)] = p.x;
        s.nearY[std::size_t(i)] = p.y;
        s.nearZ[std::size_t(i)] = p.z;
        s.nearTwoH[std::size_t(i)] = 2.0 * s.halfNorm2[std::size_t(q)];
        s.nearQ[std::size_t(i)] = q;
        s.rank[std::size_t(q)] = i;
    }
    const TripleCode code(n);
    double reach = 0.0;
    const bool clipped = n + 6 <= PlaneSet<1>::kBits
        ? CellTriples(n, s.offsets, s.halfNorm2, m_rMax, s.order, s.cell1, s.clipped1, s.inside, s.outside, s.edges,
                      s.triples, reach)
        : CellTriples(n, s.offsets, s.halfNorm2, m_rMax, s.order, s.cell2, s.clipped2, s.inside, s.outside, s.edges,
                      s.triples, reach);
    if (!clipped) {
        // Too many planes or vertices for the cell: every triple, as the plain method.
        reach = 0.0;
        s.triples.clear();
        for (int l = 0; l < n - 2; ++l)
            for (int m = l + 1; m < n - 1; ++m)
                for (int k = m + 1; k < n; ++k)
                    s.triples.push_back(code.Encode(l, m, k));
    }

    // The scratch faces keep their memory from point to point.
    if (s.faces.size() < std::size_t(n))
        s.faces.resize(std::size_t(n));
    for (int f = 0; f < n; ++f)
        s.faces[std::size_t(f)].vertices.clear();
    // Every triple's vertex first, in one loop of independent solves (the
    // processor overlaps their chains of divisions), then the tests, in
    // the same order.
    const std::vector<Vec3>& p = s.images;
    const std::size_t triples = s.triples.size();
    s.vertices.resize(triples);
    s.vertexDistance.resize(triples);
    // Each neighbour's equation once (the numbers TripleVertex makes).
    s.rows.resize(std::size_t(n));
    const double normC = voronoi::Norm2(centre);
    for (int i = 0; i < n; ++i)
        s.rows[std::size_t(i)] = voronoi::RowOf(centre, normC, p[std::size_t(i)]);
    for (std::size_t t = 0; t < triples; ++t) {
        int l, m, k;
        code.Decode(s.triples[t], l, m, k);
        Vec3& v = s.vertices[t];
        const bool solved =
            voronoi::SolveRows(s.rows[std::size_t(l)], s.rows[std::size_t(m)], s.rows[std::size_t(k)], v);
        s.vertexDistance[t] = solved ? voronoi::Distance(v, centre) : std::numeric_limits<double>::infinity();
    }
    // A neighbour closer to a vertex than the centre is less than twice
    // the vertex's distance dc from the centre; farther ones (by a margin
    // far above rounding) cannot be. How many of them lie within that
    // reach (the distances rise; all are finite) is found for every
    // vertex first, by halving steps without branches: independent
    // searches, which the processor overlaps.
    const double* const nearTwoH = s.nearTwoH.data();
    s.reached.resize(triples);
    for (std::size_t t = 0; t < triples; ++t) {
        const double dc = s.vertexDistance[t];
        const double reach2 = 4.0 * dc * dc * (1.0 + 1e-9);
        int reached = 0;
        if (n > 0 && dc <= m_rMax) {
            const double* base = nearTwoH;
            for (int length = n; length > 1;) {
                const int half = length / 2;
                base += base[half] <= reach2 ? half : 0;
                length -= half;
            }
            reached = int(base - nearTwoH) + (*base <= reach2);
        }
        s.reached[t] = reached;
    }
    for (std::size_t t = 0; t < triples; ++t) {
        const double dc = s.vertexDistance[t];
        if (!(dc <= m_rMax))
            continue;
        int l, m, k;
        code.Decode(s.triples[t], l, m, k);
        const Vec3 v = s.vertices[t];
        const int reached = s.reached[t];
        bool closer = false;
        // The plain test is dc > Distance(v, p): squares decide it where
        // they cannot disagree with the square roots.
        const double dc2 = dc * dc, surelyFarther = dc2 * (1.0 + 1e-12);
        const double* const nearX = s.nearX.data();
        const double* const nearY = s.nearY.data();
        const double* const nearZ = s.nearZ.data();
        const double vx = v.x, vy = v.y, vz = v.z;
        auto within = [=](int i) {
            const double x = vx - nearX[i], y = vy - nearY[i], z = vz - nearZ[i];
            return x * x + y * y + z * z <= surelyFarther ? 1.0 : 0.0;
        };
        // Nearly always no other neighbour comes within the margin: one
        // sweep without branches counts those that do (l, m and k among
        // them when they are reached), and only then the square roots.
        // The count is a double, which the sweep takes two at a time.
        double hits = 0.0;
        for (int i = 0; i < reached; ++i)
            hits += within(i);
        for (int f : {l, m, k}) {
            const int i = s.rank[std::size_t(f)];
            if (i < reached)
                hits -= within(i);
        }
        for (int i = 0; hits > 0 && i < reached && !closer; ++i) {
            const int q = s.nearQ[std::size_t(i)];
            const double x = v.x - nearX[i], y = v.y - nearY[i], z = v.z - nearZ[i];
            const double d2 = x * x + y * y + z * z;
            if (d2 > surelyFarther || q == l || q == m || q == k)
                continue;
            closer = dc > std::sqrt(d2);
        }
        if (closer)
            continue;
        if (!clipped)
            reach = std::max(reach, dc); // the farthest vertex kept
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
    s.reach = std::max(s.reach, reach);
    // The polyhedron is made anew in this thread's arena (an assigned array
    // would keep the memory it had), each array at its final size.
    VoronoiPolyhedron& poly = m_polyhedra[std::size_t(c)];
    std::destroy_at(&poly.faces);
    std::construct_at(&poly.faces, s.memory);
    // The neighbours that give a face, listed without branches (about
    // half do, in no pattern).
    s.kept.resize(std::size_t(n));
    std::size_t kept = 0;
    for (int f = 0; f < n; ++f) {
        const int count = s.faces[std::size_t(f)].Count();
        s.kept[kept] = f;
        kept += (count >= 3) & (count <= m_maxVertices);
    }
    poly.faces.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        VoronoiFace& face = s.faces[std::size_t(s.kept[i])];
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
    constexpr int kChunk = 64, kPrefetch = 4;
    threads = std::clamp(threads, 1, std::max(1, m_count / kChunk));
    // The polyhedra of an earlier Build go with the arenas they live in.
    for (auto& poly : m_polyhedra) {
        std::destroy_at(&poly);
        std::construct_at(&poly);
    }
    m_memory.clear();
    for (int t = 0; t < threads; ++t)
        m_memory.push_back(std::make_unique<Arena>());
    std::vector<double> reach(std::size_t(threads), 0.0);
    auto work = [&](int thread) {
        Scratch s;
        s.memory = static_cast<Arena*>(m_memory[std::size_t(thread)].get());
        for (;;) {
            const int first = next.fetch_add(kChunk);
            if (first >= m_count) {
                reach[std::size_t(thread)] = s.reach;
                return;
            }
            const int last = std::min(first + kChunk, m_count);
            // Points go bin by bin, so that neighbouring centres find their
            // neighbours still in the cache; a point past the first failure
            // so far is skipped.
            for (int i = first; i < last; ++i) {
                const int c = m_binPoints[std::size_t(i)];
                // The polyhedra are filled in bin order, which scatters
                // them: the one a few points on is fetched meanwhile.
                if (i + kPrefetch < m_count)
                    __builtin_prefetch(&m_polyhedra[std::size_t(m_binPoints[std::size_t(i + kPrefetch)])], 1);
                if (c > failedAt.load(std::memory_order_relaxed))
                    continue;
                if (!BuildPoint(c, i, s)) {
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
    m_cellReach = m_count > 0 ? *std::max_element(reach.begin(), reach.end()) : 0.0;
    if (failedAt.load() < m_count) {
        m_failed = true;
        m_failedPoint = failedAt.load();
        for (std::size_t c = std::size_t(m_failedPoint); c < m_polyhedra.size(); ++c)
            m_polyhedra[c].faces.clear();
    }
}

VoronoiTessellation::NeighbourCounts VoronoiTessellation::CountNeighbours() const
{
    NeighbourCounts counts;
    counts.radiusBelow = m_rMax;
    Scratch s;
    std::vector<double> distances;
    for (int slot = 0; slot < m_count; ++slot) {
        const int c = m_binPoints[std::size_t(slot)];
        const double* fc = m_binCoords.data() + 3 * std::size_t(slot);
        FindNeighbours(c, fc, s);
        const int n = static_cast<int>(s.ids.size());
        counts.most = std::max(counts.most, n);
        if (n <= m_maxFaces)
            continue;
        // Below the distance of its (maxFaces + 1)-th nearest neighbour the
        // point keeps no more than maxFaces.
        Vec3 centre;
        m_cell.Transform(centre, Vec3 {fc[0], fc[1], fc[2]});
        distances.clear();
        for (const Vec3& image : s.images)
            distances.push_back(voronoi::Distance(image, centre));
        std::nth_element(distances.begin(), distances.begin() + m_maxFaces, distances.end());
        counts.radiusBelow = std::min(counts.radiusBelow, distances[std::size_t(m_maxFaces)]);
    }
    return counts;
}

double SafeVoronoiRadius(double rMax, double reach, double tolerance, int count, const Mat3& cell, const double* points,
                         int threads)
{
    auto roundUp = [](double radius) { return std::ceil(100.0 * radius * (1.0 - 1e-9)) / 100.0; };
    // As many faces as a cell can be clipped with; a crowded frame stops
    // the search and leaves the bound.
    constexpr int kFaces = 120, kVertices = 100, kSteps = 12;
    // Twice the reach is always safe (a cell only shrinks as neighbours
    // come in), but from open cells a large step: the radius grows by half
    // at most per step, until its cells are the true ones.
    double radius = rMax;
    for (int step = 0; step < kSteps; ++step) {
        radius = roundUp(std::min(2.0 * reach, 1.5 * radius));
        VoronoiTessellation t(radius, tolerance, count, cell, points, kFaces, kVertices);
        t.Build(threads);
        if (t.Failed())
            break;
        reach = t.CellReach();
        if (t.IsRadiusSafe())
            break;
    }
    return roundUp(2.0 * reach);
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
