#include "analysis/PairCorrelation.h"

#include "analysis/AnalysisCondition.h"
#include "analysis/Progress.h"
#include "analysis/ResultFile.h"
#include "analysis/SimReader.h"

#include "SampledFrames.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <thread>
#include <vector>

namespace velt::analysis {

namespace {

inline double FoldPairDistance(double d)
{
    d = d - std::trunc(d);
    return d - std::trunc(2.0 * d);
}

// The one distance test of both kernels: the separation a − b, folded when
// periodic, to Cartesian by H, binned by truncation.
inline void CountPair(const double* a, const double* b, const double* h, double dr, int bins, bool periodic,
                      std::int64_t* hist)
{
    double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    if (periodic) {
        dx = FoldPairDistance(dx);
        dy = FoldPairDistance(dy);
        dz = FoldPairDistance(dz);
    }
    const double rx = h[0] * dx + h[1] * dy + h[2] * dz;
    const double ry = h[3] * dx + h[4] * dy + h[5] * dz;
    const double rz = h[6] * dx + h[7] * dy + h[8] * dz;
    const double q = std::sqrt(rx * rx + ry * ry + rz * rz) / dr;
    if (q < bins)
        ++hist[static_cast<int>(q)];
}

int ThreadCount(int requested, std::int64_t work, int bins)
{
    int n = requested > 0 ? requested : static_cast<int>(std::thread::hardware_concurrency());
    n = std::clamp(n, 1, 64);
    // Every thread keeps a histogram of its own.
    n = std::min(n, std::max(1, 50000000 / std::max(1, bins)));
    // Small sets are not worth a thread.
    const std::int64_t perThread = 2000;
    return static_cast<int>(std::clamp<std::int64_t>(work / perThread, 1, n));
}

// Runs body(begin, end, hist) over [0, n) on threads with private
// histograms and adds them into hist.
template <class Body>
void Parallel(int n, int threads, int bins, std::int64_t* hist, Body body)
{
    if (threads <= 1) {
        body(0, n, hist);
        return;
    }
    std::vector<std::vector<std::int64_t>> own(static_cast<std::size_t>(threads),
                                               std::vector<std::int64_t>(static_cast<std::size_t>(bins), 0));
    std::vector<std::thread> pool;
    // Interleaved chunks balance the triangle of the within-set loop.
    const int chunk = 256;
    std::atomic<int> next {0};
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (;;) {
                const int begin = next.fetch_add(chunk);
                if (begin >= n)
                    break;
                body(begin, std::min(n, begin + chunk), own[static_cast<std::size_t>(t)].data());
            }
        });
    for (auto& th : pool)
        th.join();
    for (const auto& o : own)
        for (int k = 0; k < bins; ++k)
            hist[k] += o[static_cast<std::size_t>(k)];
}

// Cells over the fractional coordinates of one set. Each axis is cut into
// cells no narrower than the search width ÷ reach, so that every pair within
// the width lies within reach cells on each axis. The points are stored cell
// by cell, each axis's coordinates side by side.
class CellGrid {
public:
    // The cells for set p and, sharing them, other; no points yet.
    void Shape(int n, const double* p, const double* other, int otherCount, const double width[3], bool periodic,
               int subdivisions)
    {
        m_periodic = periodic;
        std::int64_t cells = 1;
        for (int ax = 0; ax < 3; ++ax) {
            double lo = 0.0, hi = 1.0;
            if (!periodic) {
                lo = hi = n > 0 ? p[ax] : (otherCount > 0 ? other[ax] : 0.0);
                for (int i = 0; i < n; ++i) {
                    lo = std::min(lo, p[3 * i + ax]);
                    hi = std::max(hi, p[3 * i + ax]);
                }
                for (int i = 0; i < otherCount; ++i) {
                    lo = std::min(lo, other[3 * i + ax]);
                    hi = std::max(hi, other[3 * i + ax]);
                }
            }
            const double extent = hi - lo;
            double count = extent > 0.0 ? std::floor(extent * subdivisions / width[ax]) : 1.0;
            count = std::clamp(count, 1.0, 4096.0);
            m_lo[ax] = lo;
            m_extent[ax] = extent > 0.0 ? extent : 1.0;
            m_n[ax] = static_cast<int>(count);
            cells *= m_n[ax];
        }
        // No more cells than about the points: shrink every axis alike.
        const std::int64_t limit = 8 * std::int64_t(n + otherCount) + 64;
        while (cells > limit) {
            cells = 1;
            for (int ax = 0; ax < 3; ++ax) {
                m_n[ax] = std::max(1, m_n[ax] * 3 / 4);
                cells *= m_n[ax];
            }
        }
        for (int ax = 0; ax < 3; ++ax) {
            // Cells are at least extent ÷ n wide; the reach covers the width.
            m_width[ax] = m_extent[ax] / m_n[ax];
            m_reach[ax] = static_cast<int>(std::ceil(width[ax] / m_width[ax]));
        }
        m_cells = cells;
    }

    // Sorts the points p into the cells.
    void Fill(int n, const double* p)
    {
        m_start.assign(static_cast<std::size_t>(m_cells) + 1, 0);
        m_cellOf.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            m_cellOf[static_cast<std::size_t>(i)] = CellOf(p + 3 * i);
            ++m_start[static_cast<std::size_t>(m_cellOf[static_cast<std::size_t>(i)]) + 1];
        }
        for (std::size_t c = 1; c < m_start.size(); ++c)
            m_start[c] += m_start[c - 1];
        // Points of a cell in increasing index.
        for (auto& v : m_coord)
            v.resize(static_cast<std::size_t>(n));
        m_fill.assign(m_start.begin(), m_start.end() - 1);
        for (int i = 0; i < n; ++i) {
            const int at = m_fill[static_cast<std::size_t>(m_cellOf[static_cast<std::size_t>(i)])]++;
            for (int ax = 0; ax < 3; ++ax)
                m_coord[ax][static_cast<std::size_t>(at)] = p[3 * i + ax];
        }
    }

    int Axis(const double* q, int ax) const
    {
        double u = q[ax];
        if (m_periodic)
            u = u - std::floor(u);
        else
            u = (u - m_lo[ax]) / m_extent[ax];
        const double c = std::floor(u * m_n[ax]);
        return static_cast<int>(std::clamp(c, 0.0, double(m_n[ax] - 1)));
    }

    int CellOf(const double* q) const { return (Axis(q, 0) * m_n[1] + Axis(q, 1)) * m_n[2] + Axis(q, 2); }

    // The distinct cell steps within reach on one axis, each with how many
    // whole cells lie at least between points of two cells that far apart
    // (on a periodic axis, the nearer way round).
    void Steps(int ax, std::vector<int>& steps, std::vector<int>& between) const
    {
        steps.clear();
        between.clear();
        const int n = m_n[ax], r = m_reach[ax];
        const bool all = m_periodic && 2 * r + 1 >= n;
        for (int o = all ? 0 : -r; o <= (all ? n - 1 : r); ++o) {
            int apart = std::abs(o);
            if (m_periodic)
                apart = std::min(((o % n) + n) % n, n - ((o % n) + n) % n);
            steps.push_back(o);
            between.push_back(std::max(apart - 1, 0));
        }
    }
    // The cell a step away on one axis, -1 past the edge of a non-periodic grid.
    int Step(int c, int o, int ax) const
    {
        const int n = m_n[ax];
        if (m_periodic)
            return ((c + o) % n + n) % n;
        return c + o >= 0 && c + o < n ? c + o : -1;
    }

    int N(int ax) const { return m_n[ax]; }
    int Reach(int ax) const { return m_reach[ax]; }
    double Width(int ax) const { return m_width[ax]; }
    std::int64_t Cells() const { return m_cells; }
    int Begin(std::int64_t cell) const { return m_start[static_cast<std::size_t>(cell)]; }
    int End(std::int64_t cell) const { return m_start[static_cast<std::size_t>(cell) + 1]; }
    const double* Coords(int ax) const { return m_coord[ax].data(); }

private:
    bool m_periodic = false;
    double m_lo[3] = {}, m_extent[3] = {1, 1, 1}, m_width[3] = {1, 1, 1};
    int m_n[3] = {1, 1, 1}, m_reach[3] = {0, 0, 0};
    std::int64_t m_cells = 1;
    std::vector<int> m_start, m_cellOf, m_fill;
    std::vector<double> m_coord[3];
};

// The smallest eigenvalue of HᵀH: |H·v|² ≥ it·|v|² for every v.
double SmallestStretch(const double h[9])
{
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = h[i] * h[j] + h[3 + i] * h[3 + j] + h[6 + i] * h[6 + j];
    // Eigenvalues of a symmetric 3 × 3 matrix by the trigonometric formula.
    const double q = (m[0][0] + m[1][1] + m[2][2]) / 3.0;
    const double p1 = m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2];
    const double p2 =
        (m[0][0] - q) * (m[0][0] - q) + (m[1][1] - q) * (m[1][1] - q) + (m[2][2] - q) * (m[2][2] - q) + 2.0 * p1;
    const double p = std::sqrt(p2 / 6.0);
    if (!(p > 0.0))
        return q;
    double b[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            b[i][j] = (m[i][j] - (i == j ? q : 0.0)) / p;
    const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
        b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) + b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
    const double phi = std::acos(std::clamp(det / 2.0, -1.0, 1.0)) / 3.0;
    const double pi = 4.0 * std::atan(1.0);
    return q + 2.0 * p * std::cos(phi + 2.0 * pi / 3.0);
}

// Bins by squared distance: edge[k] is the least r² that the direct loop's
// sqrt(r²)/Δr puts in bin k or above, found among all doubles, so binning
// by r² gives the direct loop's bins exactly. r² ≥ edge[bins] is not counted.
class SquaredBins {
public:
    SquaredBins(double dr, int bins) : m_edge(static_cast<std::size_t>(bins) + 2), m_scale(1.0 / dr), m_bins(bins)
    {
        for (int k = 0; k <= bins + 1; ++k)
            m_edge[static_cast<std::size_t>(k)] = Least(dr, k);
    }
    double Limit() const { return m_edge[static_cast<std::size_t>(m_bins)]; }
    // The bin of r² < Limit().
    int Of(double s) const
    {
        int k = std::min(static_cast<int>(std::sqrt(s) * m_scale), m_bins);
        // The multiply may round across an edge that the divide does not.
        if (s < m_edge[static_cast<std::size_t>(k)])
            --k;
        else if (s >= m_edge[static_cast<std::size_t>(k) + 1])
            ++k;
        return k;
    }

private:
    static double Least(double dr, int k)
    {
        // Non-negative doubles order as their bit patterns.
        std::uint64_t lo = 0, hi = 0x7ff0000000000000u; // 0 and +inf
        auto reaches = [&](std::uint64_t bits) {
            double s;
            std::memcpy(&s, &bits, sizeof s);
            return std::sqrt(s) / dr >= k;
        };
        if (!reaches(hi))
            return std::numeric_limits<double>::infinity();
        while (lo < hi) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            if (reaches(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        double s;
        std::memcpy(&s, &lo, sizeof s);
        return s;
    }

    std::vector<double> m_edge;
    double m_scale;
    int m_bins;
};

// The direct loop's fold for separations below 2³⁰ (what Sane lets
// through): truncation by conversion to int gives the same whole numbers as
// std::trunc, and converts in vector lanes.
inline double FoldConverted(double d)
{
    d = d - static_cast<double>(static_cast<std::int32_t>(d));
    return d - static_cast<double>(static_cast<std::int32_t>(2.0 * d));
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Wider vectors where the processor has them; never fused multiply-adds
// (the file is built without contraction), so that every lane computes
// what the direct loop computes.
#define VELT_DISTANCE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELT_DISTANCE_CLONES
#endif

// Squared distances of p to points 0 … m − 1 of gx, gy, gz into s, with the
// direct loop's arithmetic.
VELT_DISTANCE_CLONES void SquaredDistances(const double* p, const double* gx, const double* gy, const double* gz, int m,
                                           const double* hm, bool fold, double* s)
{
    const double px = p[0], py = p[1], pz = p[2];
    const double h0 = hm[0], h1 = hm[1], h2 = hm[2], h3 = hm[3], h4 = hm[4], h5 = hm[5], h6 = hm[6], h7 = hm[7],
                 h8 = hm[8];
    auto distance = [&](double dx, double dy, double dz) {
        const double rx = h0 * dx + h1 * dy + h2 * dz;
        const double ry = h3 * dx + h4 * dy + h5 * dz;
        const double rz = h6 * dx + h7 * dy + h8 * dz;
        return rx * rx + ry * ry + rz * rz;
    };
    if (fold) {
        for (int j = 0; j < m; ++j)
            s[j] = distance(FoldConverted(px - gx[j]), FoldConverted(py - gy[j]), FoldConverted(pz - gz[j]));
    } else {
        for (int j = 0; j < m; ++j)
            s[j] = distance(px - gx[j], py - gy[j], pz - gz[j]);
    }
}
#undef VELT_DISTANCE_CLONES

// Counts the pairs of one point p against points [begin, end) of gx, gy, gz.
void CountAgainst(const double* p, const double* gx, const double* gy, const double* gz, int begin, int end,
                  const double* h, bool fold, const SquaredBins& bins, std::int64_t* hist)
{
    constexpr int kBlock = 128;
    double s[kBlock];
    const double limit = bins.Limit();
    for (int at = begin; at < end; at += kBlock) {
        const int m = std::min(kBlock, end - at);
        SquaredDistances(p, gx + at, gy + at, gz + at, m, h, fold, s);
        // Kept candidates first, without a branch that the data decides.
        int kept = 0;
        for (int j = 0; j < m; ++j) {
            s[kept] = s[j];
            kept += s[j] < limit ? 1 : 0;
        }
        for (int j = 0; j < kept; ++j)
            ++hist[bins.Of(s[j])];
    }
}

// The fractional reach of the cut-off on each axis: |Δ_a| ≤ |row a of H⁻¹|·|r|.
bool SearchWidths(const double h[9], double cutoff, double width[3])
{
    const double c00 = h[4] * h[8] - h[5] * h[7], c01 = h[5] * h[6] - h[3] * h[8], c02 = h[3] * h[7] - h[4] * h[6];
    const double det = h[0] * c00 + h[1] * c01 + h[2] * c02;
    if (!std::isfinite(det) || det == 0.0)
        return false;
    // Rows of H⁻¹ are the cofactor columns ÷ det.
    const double inv[9] = {c00 / det, (h[2] * h[7] - h[1] * h[8]) / det, (h[1] * h[5] - h[2] * h[4]) / det,
                           c01 / det, (h[0] * h[8] - h[2] * h[6]) / det, (h[2] * h[3] - h[0] * h[5]) / det,
                           c02 / det, (h[1] * h[6] - h[0] * h[7]) / det, (h[0] * h[4] - h[1] * h[3]) / det};
    for (int ax = 0; ax < 3; ++ax) {
        const double row = std::sqrt(inv[3 * ax] * inv[3 * ax] + inv[3 * ax + 1] * inv[3 * ax + 1] +
                                     inv[3 * ax + 2] * inv[3 * ax + 2]);
        // A margin for rounding: extra candidates cost little, a missed pair
        // would change the histogram.
        width[ax] = cutoff * row * (1.0 + 1e-6) + 1e-12;
        if (!std::isfinite(width[ax]))
            return false;
    }
    return true;
}

bool Sane(int n, const double* p)
{
    for (int i = 0; i < 3 * n; ++i)
        if (!(std::fabs(p[i]) < 1e6))
            return false;
    return true;
}

} // namespace

void PairCountsDirect(double dr, int bins, int na, int nb, const double* a, const double* b, const double h[9],
                      int periodic, std::int64_t* hist)
{
    const bool fold = periodic == 3;
    if (nb == 0) {
        for (int i = 0; i < na; ++i)
            for (int j = i + 1; j < na; ++j)
                CountPair(a + 3 * i, a + 3 * j, h, dr, bins, fold, hist);
        return;
    }
    for (int i = 0; i < na; ++i)
        for (int j = 0; j < nb; ++j)
            CountPair(a + 3 * i, b + 3 * j, h, dr, bins, fold, hist);
}

void PairCountsCellList(double dr, int bins, int na, int nb, const double* a, const double* b, const double h[9],
                        int periodic, std::int64_t* hist, int threads)
{
    const bool fold = periodic == 3;
    const bool within = nb == 0;
    double width[3];
    if (bins <= 0 || !SearchWidths(h, bins * dr, width) || !Sane(na, a) || (!within && !Sane(nb, b))) {
        PairCountsDirect(dr, bins, na, nb, a, b, h, periodic, hist);
        return;
    }
    const SquaredBins squared(dr, bins);
    // Pairs of a against the grid of b (or of a itself); a's points are
    // taken cell by cell, each against the points of the neighbour cells,
    // gathered once for the cell.
    CellGrid grid, own;
    grid.Shape(within ? na : nb, within ? a : b, within ? nullptr : a, within ? 0 : na, width, fold, 2);
    own = grid;
    own.Fill(na, a);
    if (!within)
        grid.Fill(nb, b);
    const CellGrid& other = within ? own : grid;

    // Rows of neighbour cells: a step on x and on y and the cells within k
    // steps on z, where k leaves out the cells that lie farther apart than
    // the cut-off everywhere (a bound with room for rounding). The cells of
    // a row's z range lie side by side in the grid.
    double trace = 0.0;
    for (int i = 0; i < 9; ++i)
        trace += h[i] * h[i];
    const double stretch = std::max(0.0, SmallestStretch(h) * (1.0 - 1e-9) - 1e-12 * trace);
    auto withinReach = [&](double gx, double gy, int oz) {
        const double gz = std::max(oz - 1, 0) * own.Width(2) * (1.0 - 1e-9);
        return stretch * (gx * gx + gy * gy + gz * gz) <= squared.Limit() * (1.0 + 1e-6);
    };
    struct Row {
        int x, y, k;
    };
    std::vector<Row> rows;
    std::vector<int> steps[2], between[2];
    for (int ax = 0; ax < 2; ++ax)
        own.Steps(ax, steps[ax], between[ax]);
    const int reachZ = own.Reach(2);
    for (std::size_t i = 0; i < steps[0].size(); ++i)
        for (std::size_t j = 0; j < steps[1].size(); ++j) {
            const double gx = between[0][i] * own.Width(0) * (1.0 - 1e-9);
            const double gy = between[1][j] * own.Width(1) * (1.0 - 1e-9);
            int k = -1;
            while (k < reachZ && withinReach(gx, gy, k + 1))
                ++k;
            if (k >= 0)
                rows.push_back({steps[0][i], steps[1][j], k});
        }

    const int ny = own.N(1), nz = own.N(2);
    const int cells = static_cast<int>(own.Cells());
    const std::int64_t work = std::int64_t(na) * 64;
    Parallel(cells, ThreadCount(threads, work, bins), bins, hist, [&](int begin, int end, std::int64_t* out) {
        std::vector<double> gathered[3];
        auto take = [&](int first,
                        int last) { // the points of cells first … last - 1
            const int from = other.Begin(first), to = other.Begin(last);
            for (int ax = 0; ax < 3; ++ax)
                gathered[ax].insert(gathered[ax].end(), other.Coords(ax) + from, other.Coords(ax) + to);
        };
        for (int c = begin; c < end; ++c) {
            if (own.Begin(c) == own.End(c))
                continue;
            const int x = c / (ny * nz), y = (c / nz) % ny, z = c % nz;
            for (auto& g : gathered)
                g.clear();
            for (const Row& r : rows) {
                const int sx = own.Step(x, r.x, 0), sy = own.Step(y, r.y, 1);
                if (sx < 0 || sy < 0)
                    continue;
                const int column = sx * ny + sy, self = x * ny + y;
                // Within one set each pair of cells once: rows after this
                // cell's own, and in its own row the cells after it (the
                // cell itself point by point below).
                if (within && column < self)
                    continue;
                const int base = column * nz;
                // The row's z cells z − k … z + k as at most two runs of the
                // grid.
                int runs[2][2], runCount = 0;
                const int lo = z - r.k, hi = z + r.k;
                if (!fold) {
                    runs[runCount][0] = std::max(lo, 0), runs[runCount++][1] = std::min(hi, nz - 1);
                } else if (hi - lo + 1 >= nz) {
                    runs[runCount][0] = 0, runs[runCount++][1] = nz - 1;
                } else {
                    runs[runCount][0] = std::max(lo, 0), runs[runCount++][1] = std::min(hi, nz - 1);
                    if (lo < 0)
                        runs[runCount][0] = lo + nz, runs[runCount++][1] = nz - 1;
                    if (hi >= nz)
                        runs[runCount][0] = 0, runs[runCount++][1] = hi - nz;
                }
                for (int i = 0; i < runCount; ++i) {
                    const int first = within && column == self ? std::max(runs[i][0], z + 1) : runs[i][0];
                    if (first <= runs[i][1])
                        take(base + first, base + runs[i][1] + 1);
                }
            }
            const int m = static_cast<int>(gathered[0].size());
            for (int at = own.Begin(c); at < own.End(c); ++at) {
                const double p[3] = {own.Coords(0)[at], own.Coords(1)[at], own.Coords(2)[at]};
                CountAgainst(p, gathered[0].data(), gathered[1].data(), gathered[2].data(), 0, m, h, fold, squared,
                             out);
                if (within)
                    CountAgainst(p, own.Coords(0), own.Coords(1), own.Coords(2), at + 1, own.End(c), h, fold, squared,
                                 out);
            }
        }
    });
}

int PairHistogram(double dr, int bins, double volume, int na, int nb, const double* a, const double* b,
                  const double h[9], int periodic, double* g, double* n1, double* n2, std::int64_t& pairCount,
                  int threads)
{
    if (nb == 0 && b != nullptr) {
        // An empty second set: no pairs (nb = 0 alone means "within a").
        pairCount = 0;
        std::fill(g, g + bins, 0.0);
        std::fill(n1, n1 + bins, 0.0);
        std::fill(n2, n2 + bins, 0.0);
        return 0;
    }
    std::vector<std::int64_t> hist;
    try {
        hist.assign(static_cast<std::size_t>(bins), 0);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    const std::int64_t d = nb != 0 ? std::int64_t(na) * nb : std::int64_t(na) * (na - 1) / 2;
    pairCount = d;
    const double e = volume / static_cast<double>(d > 0 ? d : 1);
    PairCountsCellList(dr, bins, na, nb, a, b, h, periodic, hist.data(), threads);
    const double pi = 4.0 * std::atan(1.0);
    double sum = 0.0;
    for (int k = 0; k < bins; ++k) {
        const double r = (k + 1) * dr;
        const auto count = static_cast<double>(hist[static_cast<std::size_t>(k)]);
        g[k] = e * count / (4.0 * pi * r * r * dr);
        sum += count;
        if (nb == 0) {
            n1[k] = na > 0 ? 2.0 * sum / na : 0.0;
        } else {
            n1[k] = na > 0 ? sum / na : 0.0;
            n2[k] = nb > 0 ? sum / nb : 0.0;
        }
    }
    return 0;
}

// --- the frames of the histogram analyses ---

int ForEachUsedFrame(SimReader* reader, int first, int total, int interval, Progress& progress,
                     const std::function<int()>& each)
{
    for (int f = 1; f < first; ++f)
        if (const int rc = reader->ReadStep())
            return rc;
    const int step = interval < 1 ? 1 : interval;
    for (int count = 0; count < total;) {
        if (progress.Poll())
            return 5;
        if (count != 0) {
            bool stop = false;
            for (int s = 1; s < step; ++s) {
                ++count;
                progress.SetCount(count);
                if (count + 1 > total) {
                    stop = true;
                    break;
                }
                if (const int rc = reader->ReadStep())
                    return rc;
            }
            if (stop)
                break;
        }
        if (const int rc = reader->ReadStep())
            return rc;
        if (const int rc = each())
            return rc;
        ++count;
        progress.SetCount(count);
    }
    return 0;
}

void SortIntoTypes(const SimReader& reader, bool periodic, std::vector<std::vector<double>>& typeCoords)
{
    for (auto& v : typeCoords)
        v.clear();
    for (std::size_t i = 0; i < reader.atomType.size(); ++i) {
        auto& v = typeCoords[static_cast<std::size_t>(reader.atomType[i] - 1)];
        for (float x : {reader.fx[i], reader.fy[i], reader.fz[i]})
            v.push_back(periodic ? FoldPairDistance(x) : double(x));
    }
}

double FrameCell(const SimReader& reader, bool periodic, double rMax, double h[9])
{
    for (int i = 0; i < 9; ++i)
        h[i] = reader.h[i / 3][i % 3];
    if (!periodic)
        return 4.0 / 3.0 * (4.0 * std::atan(1.0)) * rMax * rMax * rMax;
    return h[0] * (h[4] * h[8] - h[5] * h[7]) - h[1] * (h[3] * h[8] - h[5] * h[6]) + h[2] * (h[3] * h[7] - h[4] * h[6]);
}

void AverageOverFrames(std::vector<std::vector<double>>& curves, const std::vector<std::int64_t>& pairCounts,
                       double frames, std::vector<double>& total)
{
    std::int64_t pairSum = 0;
    for (std::size_t p = 0; p < curves.size(); ++p) {
        for (std::size_t k = 0; k < total.size(); ++k) {
            curves[p][k] /= frames;
            total[k] += static_cast<double>(pairCounts[p]) * curves[p][k];
        }
        pairSum += pairCounts[p];
    }
    for (double& v : total)
        v = pairSum > 0 ? v / static_cast<double>(pairSum) : 0.0;
}

// --- the analysis ---

namespace {
// A second set that is empty still counts as a second set.
const double* SecondSet(const std::vector<double>& coords)
{
    static const double none[3] = {0, 0, 0};
    return coords.empty() ? none : coords.data();
}
} // namespace

int ForEachSetPair(const std::vector<std::vector<double>>& sets, double dr, int bins, double volume, const double h[9],
                   int periodic, double* g, double* n1, double* n2,
                   const std::function<void(int, int, std::size_t, std::int64_t)>& each)
{
    const int n = static_cast<int>(sets.size());
    std::size_t p = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j, ++p) {
            const auto& ci = sets[std::size_t(i)];
            const auto& cj = sets[std::size_t(j)];
            const int ni = static_cast<int>(ci.size() / 3), nj = static_cast<int>(cj.size() / 3);
            std::int64_t pairs = 0;
            if (PairHistogram(dr, bins, volume, ni, i == j ? 0 : nj, ci.data(), i == j ? nullptr : SecondSet(cj), h,
                              periodic, g, n1, n2, pairs) != 0)
                return 4;
            each(i, j, p, pairs);
        }
    return 0;
}

int CalcPairCorrelation(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* parFile,
                        ResultFile* rinFile)
{
    auto* c = static_cast<ParCondition*>(condition->Get());
    auto* par = parFile->As<ParWriter>();
    auto* rin = rinFile->As<RinWriter>();
    const int total = c->lastFrame - c->firstFrame + 1;
    progress.Start(total);
    const int bins = c->binCount;
    const double dr = c->deltaR;
    const bool periodic = c->periodic == 3;
    const int A = reader->typeCount, K = reader->kindCount;
    const auto ub = static_cast<std::size_t>(bins);

    std::vector<std::vector<double>> typeCoords(static_cast<std::size_t>(A));
    std::vector<std::vector<double>> kindCoords(static_cast<std::size_t>(K));
    std::vector<double> g, n1, n2;
    std::vector<std::int64_t> pairCounts(static_cast<std::size_t>(reader->pairCount), 0);
    std::vector<std::int64_t> weights(static_cast<std::size_t>(A) * static_cast<std::size_t>(A), 0);
    try {
        for (int t = 0; t < A; ++t)
            typeCoords[std::size_t(t)].reserve(static_cast<std::size_t>(reader->atomsPerType[std::size_t(t)]) * 3);
        for (int k = 0; k < K; ++k)
            kindCoords[std::size_t(k)].reserve(static_cast<std::size_t>(reader->moleculesPerKind[std::size_t(k)]) * 3);
        g.assign(ub, 0.0);
        n1.assign(ub, 0.0);
        n2.assign(ub, 0.0);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    auto fold = [periodic](double v) { return periodic ? FoldPairDistance(v) : v; };

    int used = 0;
    const int walked = ForEachUsedFrame(reader, c->firstFrame, total, c->frameInterval, progress, [&]() -> int {
        SortIntoTypes(*reader, periodic, typeCoords);
        std::size_t atom = 0;
        for (int k = 0; k < K; ++k) {
            const auto uk = static_cast<std::size_t>(k);
            auto& v = kindCoords[uk];
            v.clear();
            const auto m = static_cast<std::size_t>(reader->atomsPerMolecule[uk]);
            for (std::int32_t mol = 0; mol < reader->moleculesPerKind[uk]; ++mol, atom += m) {
                double mean[3];
                MoleculeMean(reader->fx.data(), reader->fy.data(), reader->fz.data(), atom, m,
                             reader->masses[uk].data(), mean);
                v.push_back(fold(mean[0]));
                v.push_back(fold(mean[1]));
                v.push_back(fold(mean[2]));
            }
        }

        double h[9];
        const double volume = FrameCell(*reader, periodic, c->rMax, h);

        std::size_t q = 0;
        const auto addTypes = [&](int i, int j, std::size_t p, std::int64_t pairs) {
            pairCounts[p] = pairs;
            for (std::size_t k = 0; k < ub; ++k) {
                par->pairs[p][k] += g[k];
                rin->typePairs[q][k] += n1[k];
            }
            // Each curve counts around the atoms of its first type.
            weights[q] = reader->atomsPerType[std::size_t(i)];
            if (i != j) {
                for (std::size_t k = 0; k < ub; ++k)
                    rin->typePairs[q + 1][k] += n2[k];
                weights[q + 1] = reader->atomsPerType[std::size_t(j)];
                q += 2;
            } else {
                ++q;
            }
        };
        if (ForEachSetPair(typeCoords, dr, bins, volume, h, c->periodic, g.data(), n1.data(), n2.data(), addTypes))
            return 4;
        std::size_t kq = 0;
        const auto addKinds = [&](int i, int j, std::size_t kp, std::int64_t) {
            for (std::size_t k = 0; k < ub; ++k) {
                par->kindPairs[kp][k] += g[k];
                rin->kindPairs[kq][k] += n1[k];
            }
            if (i != j) {
                for (std::size_t k = 0; k < ub; ++k)
                    rin->kindPairs[kq + 1][k] += n2[k];
                kq += 2;
            } else {
                ++kq;
            }
        };
        if (ForEachSetPair(kindCoords, dr, bins, volume, h, c->periodic, g.data(), n1.data(), n2.data(), addKinds))
            return 4;
        ++used;
        return 0;
    });
    if (walked != 0)
        return walked;

    // Averages over the frames used; the total g weighted by the pair counts
    // of the last frame.
    const double frames = used > 0 ? used : 1;
    AverageOverFrames(par->pairs, pairCounts, frames, par->total);
    // The total N(r): the neighbours of every type around an atom of any
    // type, Σ over the curves (i, j) of n_i · N_ij(r) ÷ N. Each type heads A
    // curves, so the weights add up to A · N: A times their mean.
    AverageOverFrames(rin->typePairs, weights, frames, rin->total);
    for (double& v : rin->total)
        v *= A;
    for (auto& curve : par->kindPairs)
        for (double& v : curve)
            v /= frames;
    for (auto& curve : rin->kindPairs)
        for (double& v : curve)
            v /= frames;
    return 0;
}

} // namespace velt::analysis
