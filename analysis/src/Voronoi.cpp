#include "analysis/Voronoi.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <thread>

namespace velt::analysis {

namespace voronoi {

double Fold(double x)
{
    x -= std::trunc(x);
    return x - std::trunc(2.0 * x);
}

Vec3 NeighbourImage(const Mat3& cell, const double* fc, const double* fj)
{
    Vec3 image;
    double f[3];
    for (int i = 0; i < 3; ++i) {
        double d = fc[i] - fj[i];
        d -= std::trunc(2.0 * d);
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
// acos of a cosine that rounding may have pushed past ±1.
double Angle(double cosine)
{
    return std::acos(std::clamp(cosine, -1.0, 1.0));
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
    const Vec3 u = Sub(vertices[0], mean);
    const Vec3 out = Sub(vertices[0], c);
    const double twoPi = 2.0 * std::acos(-1.0);
    std::vector<double> a(std::size_t(n), 0.0);
    int smallest = 1;
    for (int k = 1; k < n; ++k) {
        const Vec3 w = Sub(vertices[std::size_t(k)], mean);
        double angle = Angle(Dot(u, w) / (Length(u) * Length(w)));
        if (Dot(Cross(u, w), out) < 0.0)
            angle = twoPi - angle;
        a[std::size_t(k)] = angle;
        if (angle < a[std::size_t(smallest)])
            smallest = k;
    }
    if (smallest != 1)
        std::swap(vertices[1], vertices[std::size_t(smallest)]);
    const Vec3 first = Sub(vertices[1], vertices[0]);
    for (int k = 2; k < n; ++k) {
        const Vec3 w = Sub(vertices[std::size_t(k)], vertices[0]);
        a[std::size_t(k)] = Angle(Dot(w, first) / (Length(w) * Length(first)));
    }
    for (int i = 2; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j)
            if (a[std::size_t(i)] > a[std::size_t(j)]) {
                std::swap(vertices[std::size_t(i)], vertices[std::size_t(j)]);
                std::swap(a[std::size_t(i)], a[std::size_t(j)]);
            }
}

// --- the tessellation ---

namespace {

// A vertex of a face polygon with the neighbours whose bisector planes pass
// through it (ids ≥ the neighbour count are the bounding square's sides).
struct PolygonVertex {
    static constexpr int kMaxTags = 12;
    Vec3 y; // relative to the centre
    int tags[kMaxTags];
    int tagCount = 0;
    int next = 0; // the line of the edge to the following vertex
    bool AddTag(int t)
    {
        for (int i = 0; i < tagCount; ++i)
            if (tags[i] == t)
                return true;
        if (tagCount == kMaxTags)
            return false;
        tags[tagCount++] = t;
        return true;
    }
};

} // namespace

struct VoronoiTessellation::Scratch {
    std::vector<int> ids; // neighbour point indices
    std::vector<Vec3> images; // their Cartesian images
    std::vector<Vec3> offsets; // images − centre
    std::vector<double> halfNorm2; // |offset|² / 2
    std::vector<VoronoiFace> faces;
    std::vector<PolygonVertex> polygon, clipped;
    std::vector<std::int64_t> triples;
    std::vector<int> candidates;
    std::vector<int> order;
};

VoronoiTessellation::VoronoiTessellation(double rMax, double tolerance, int count, const Mat3& cell,
                                         const double* points, int maxFaces, int maxVertices)
    : rMax_(rMax), tolerance_(tolerance), count_(std::max(count, 0)), cell_(cell),
      points_(points, points + 3 * std::size_t(std::max(count, 0))), maxFaces_(maxFaces), maxVertices_(maxVertices),
      polyhedra_(std::size_t(count_)), faceHistogram_(std::size_t(std::max(maxFaces, 0)), 0),
      vertexHistogram_(std::size_t(std::max(maxVertices, 0)), 0), compositions_(std::size_t(std::max(maxFaces, 0)))
{
    for (double& x : points_)
        x = voronoi::Fold(x);

    // Bins at least as wide as the fractional reach of rMax along each
    // axis (rMax × the norm of the row of the inverse cell), so that every
    // neighbour lies in the bin of its centre or the next one.
    Mat3 inverse;
    cell_.Inverse(inverse);
    for (int i = 0; i < 3; ++i) {
        const double reach = rMax_ *
            std::sqrt(inverse.At(i, 0) * inverse.At(i, 0) + inverse.At(i, 1) * inverse.At(i, 1) +
                      inverse.At(i, 2) * inverse.At(i, 2));
        double n = reach > 0.0 && std::isfinite(reach) ? std::floor(1.0 / (reach * (1.0 + 1e-6))) : 1.0;
        n = std::clamp(n, 1.0, 256.0);
        // Never more bins than points need.
        while (n > 1.0 && n * n * n > 8.0 * count_ + 8.0 && n > 3.0)
            n -= 1.0;
        bins_[std::size_t(i)] = static_cast<int>(n);
    }
    const std::size_t binCount = std::size_t(bins_[0]) * std::size_t(bins_[1]) * std::size_t(bins_[2]);
    binStart_.assign(binCount + 1, 0);
    std::vector<int> binOf(static_cast<std::size_t>(count_));
    for (int p = 0; p < count_; ++p) {
        int b[3];
        for (int i = 0; i < 3; ++i) {
            const double f = points_[3 * std::size_t(p) + std::size_t(i)] + 0.5;
            b[i] = std::clamp(static_cast<int>(std::floor(f * bins_[std::size_t(i)])), 0, bins_[std::size_t(i)] - 1);
        }
        binOf[std::size_t(p)] = (b[0] * bins_[1] + b[1]) * bins_[2] + b[2];
        ++binStart_[std::size_t(binOf[std::size_t(p)]) + 1];
    }
    for (std::size_t b = 0; b < binCount; ++b)
        binStart_[b + 1] += binStart_[b];
    binPoints_.resize(std::size_t(count_));
    std::vector<int> fill(binStart_.begin(), binStart_.end() - 1);
    for (int p = 0; p < count_; ++p) // in point order within each bin
        binPoints_[std::size_t(fill[std::size_t(binOf[std::size_t(p)])]++)] = p;
}

void VoronoiTessellation::FindNeighbours(int c, Scratch& s) const
{
    const double* fc = points_.data() + 3 * std::size_t(c);
    Vec3 centre;
    cell_.Transform(centre, Vec3 {fc[0], fc[1], fc[2]});
    // The bins to visit along each axis, each once (a small axis is
    // visited whole, so no point is seen through two images).
    int visit[3][3], visits[3];
    for (int i = 0; i < 3; ++i) {
        const int n = bins_[std::size_t(i)];
        visits[i] = std::min(n, 3);
        if (n <= 3) {
            for (int b = 0; b < n; ++b)
                visit[i][b] = b;
            continue;
        }
        const int b = std::clamp(static_cast<int>(std::floor((fc[i] + 0.5) * n)), 0, n - 1);
        for (int d = -1; d <= 1; ++d)
            visit[i][d + 1] = (b + d + n) % n;
    }
    s.candidates.clear();
    for (int ix = 0; ix < visits[0]; ++ix)
        for (int iy = 0; iy < visits[1]; ++iy)
            for (int iz = 0; iz < visits[2]; ++iz) {
                const int bx = visit[0][ix], by = visit[1][iy], bz = visit[2][iz];
                const std::size_t bin = std::size_t((bx * bins_[1] + by) * bins_[2] + bz);
                for (int k = binStart_[bin]; k < binStart_[bin + 1]; ++k)
                    s.candidates.push_back(binPoints_[std::size_t(k)]);
            }
    std::sort(s.candidates.begin(), s.candidates.end());
    s.ids.clear();
    s.images.clear();
    for (int j : s.candidates) {
        if (j == c)
            continue;
        const Vec3 p = voronoi::NeighbourImage(cell_, fc, points_.data() + 3 * std::size_t(j));
        if (voronoi::Distance(p, centre) <= rMax_) {
            s.ids.push_back(j);
            s.images.push_back(p);
        }
    }
}

namespace {

// The triples of neighbours that meet at a vertex of a face polygon: the
// face of neighbour l is the square around the foot of its bisector,
// clipped by every other bisector; a polygon vertex on the lines of m and
// k (within a small slack, so that degenerate vertices keep every plane
// through them) gives the triple (l, m, k). Every vertex the plain method
// keeps lies in the cell on three planes, hence on such a polygon vertex.
// False when a vertex lies on more planes than it can list.
bool CandidateTriples(int n, const std::vector<Vec3>& offsets, const std::vector<double>& halfNorm2, double rMax,
                      std::vector<PolygonVertex>& polygon, std::vector<PolygonVertex>& clipped,
                      std::vector<std::int64_t>& triples, std::vector<int>& order)
{
    triples.clear();
    // Clipping by the nearest planes first shrinks a polygon fastest; a
    // plane farther out than the polygon reaches (with a margin far above
    // the slack) can neither cut nor touch it, nor can any later one.
    order.resize(std::size_t(n));
    for (int i = 0; i < n; ++i)
        order[std::size_t(i)] = i;
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return halfNorm2[std::size_t(a)] < halfNorm2[std::size_t(b)]; });
    const double margin = 1e-6 * rMax;
    const double half = rMax * 1.001 + 1e-9;
    for (int l = 0; l < n; ++l) {
        const Vec3& p = offsets[std::size_t(l)];
        const double pl = Length(p);
        if (pl == 0.0)
            continue; // a point on the centre: every triple with it is singular
        const Vec3 axis {p.x / pl, p.y / pl, p.z / pl};
        const Vec3 helper = std::fabs(axis.x) < 0.6 ? Vec3 {1, 0, 0} : Vec3 {0, 1, 0};
        Vec3 e1 = Cross(axis, helper);
        const double l1 = Length(e1);
        e1 = Vec3 {e1.x / l1, e1.y / l1, e1.z / l1};
        const Vec3 e2 = Cross(axis, e1);
        const Vec3 foot {0.5 * p.x, 0.5 * p.y, 0.5 * p.z};
        polygon.resize(4);
        const double corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            PolygonVertex& v = polygon[std::size_t(i)];
            const double a = corner[i][0] * half, b = corner[i][1] * half;
            v.y = Vec3 {foot.x + a * e1.x + b * e2.x, foot.y + a * e1.y + b * e2.y, foot.z + a * e1.z + b * e2.z};
            v.tagCount = 0;
            v.AddTag(n + (i + 3) % 4);
            v.AddTag(n + i);
            v.next = n + i;
        }
        double reach = 0.0; // the polygon's largest distance from the centre
        for (const PolygonVertex& v : polygon)
            reach = std::max(reach, Length(v.y));
        for (int m : order) {
            if (polygon.empty())
                break;
            if (m == l || halfNorm2[std::size_t(m)] == 0.0)
                continue;
            if (0.5 * std::sqrt(2.0 * halfNorm2[std::size_t(m)]) > reach + margin)
                break;
            const Vec3& q = offsets[std::size_t(m)];
            const double slack = 1e-9 * Length(q) * rMax;
            const std::size_t count = polygon.size();
            double side[64];
            bool anyOut = false, anyKept = false;
            for (std::size_t i = 0; i < count; ++i) {
                const double s = Dot(polygon[i].y, q) - halfNorm2[std::size_t(m)];
                side[i] = s;
                anyOut = anyOut || s > slack;
                anyKept = anyKept || s <= slack;
            }
            if (!anyOut) {
                for (std::size_t i = 0; i < count; ++i)
                    if (side[i] >= -slack && !polygon[i].AddTag(m))
                        return false;
                continue;
            }
            clipped.clear();
            if (anyKept)
                for (std::size_t i = 0; i < count; ++i) {
                    const std::size_t j = (i + 1) % count;
                    const PolygonVertex& a = polygon[i];
                    const PolygonVertex& b = polygon[j];
                    const bool aOut = side[i] > slack, bOut = side[j] > slack;
                    const bool aIn = side[i] < -slack, bIn = side[j] < -slack;
                    if (!aOut) {
                        clipped.push_back(a);
                        if (!aIn && !clipped.back().AddTag(m))
                            return false;
                        if (bOut && !aIn)
                            clipped.back().next = m;
                    }
                    if ((aIn && bOut) || (aOut && bIn)) {
                        const double t = side[i] / (side[i] - side[j]);
                        PolygonVertex x;
                        x.y = Vec3 {a.y.x + t * (b.y.x - a.y.x), a.y.y + t * (b.y.y - a.y.y),
                                    a.y.z + t * (b.y.z - a.y.z)};
                        x.AddTag(a.next);
                        x.AddTag(m);
                        x.next = aIn ? m : a.next;
                        clipped.push_back(x);
                    }
                }
            if (clipped.size() > 60)
                return false;
            polygon.swap(clipped);
            reach = 0.0;
            for (const PolygonVertex& v : polygon)
                reach = std::max(reach, Length(v.y));
        }
        for (const PolygonVertex& v : polygon) {
            for (int i = 0; i < v.tagCount; ++i)
                for (int j = i + 1; j < v.tagCount; ++j) {
                    int t[3] = {l, v.tags[i], v.tags[j]};
                    if (t[1] >= n || t[2] >= n)
                        continue;
                    std::sort(t, t + 3);
                    triples.push_back((std::int64_t(t[0]) * n + t[1]) * n + t[2]);
                }
        }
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
    if (n > maxFaces_)
        return false;
    const double* fc = points_.data() + 3 * std::size_t(c);
    Vec3 centre;
    cell_.Transform(centre, Vec3 {fc[0], fc[1], fc[2]});
    s.offsets.resize(std::size_t(n));
    s.halfNorm2.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        s.offsets[std::size_t(i)] = Sub(s.images[std::size_t(i)], centre);
        s.halfNorm2[std::size_t(i)] = 0.5 * Dot(s.offsets[std::size_t(i)], s.offsets[std::size_t(i)]);
    }
    if (!CandidateTriples(n, s.offsets, s.halfNorm2, rMax_, s.polygon, s.clipped, s.triples, s.order)) {
        // A vertex on too many planes: every triple, as the plain method.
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
        if (dc > rMax_)
            continue;
        bool closer = false;
        for (int q = 0; q < n && !closer; ++q)
            closer = q != l && q != m && q != k && dc > voronoi::Distance(v, p[std::size_t(q)]);
        if (closer)
            continue;
        for (int f : {l, m, k}) {
            VoronoiFace& face = s.faces[std::size_t(f)];
            bool seen = false;
            for (const Vec3& w : face.vertices)
                if (voronoi::Distance(w, v) < tolerance_) {
                    seen = true;
                    break;
                }
            if (!seen)
                face.Add(v);
        }
    }
    VoronoiPolyhedron& poly = polyhedra_[std::size_t(c)];
    poly.faces.clear();
    for (int f = 0; f < n; ++f) {
        VoronoiFace& face = s.faces[std::size_t(f)];
        if (face.Count() >= 3 && face.Count() <= maxVertices_) {
            face.OrderVertices(centre);
            poly.faces.push_back(face);
        }
    }
    return true;
}

void VoronoiTessellation::Build(int threads)
{
    failed_ = false;
    failedPoint_ = -1;
    // Points are handed out in small chunks; a point past a failure is
    // not built, and the first failure in point order is the one reported.
    std::atomic<int> next {0};
    std::atomic<int> failedAt {count_};
    constexpr int kChunk = 64;
    auto work = [&] {
        Scratch s;
        for (;;) {
            const int first = next.fetch_add(kChunk);
            if (first >= count_)
                return;
            const int last = std::min(first + kChunk, count_);
            for (int c = first; c < last; ++c) {
                if (c > failedAt.load(std::memory_order_relaxed))
                    return;
                if (!BuildPoint(c, s)) {
                    int seen = failedAt.load();
                    while (c < seen && !failedAt.compare_exchange_weak(seen, c)) { }
                    return;
                }
            }
        }
    };
    threads = std::clamp(threads, 1, std::max(1, count_ / kChunk));
    if (threads == 1)
        work();
    else {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back(work);
        for (auto& t : pool)
            t.join();
    }
    if (failedAt.load() < count_) {
        failed_ = true;
        failedPoint_ = failedAt.load();
        for (std::size_t c = std::size_t(failedPoint_); c < polyhedra_.size(); ++c)
            polyhedra_[c] = VoronoiPolyhedron {};
    }
}

void VoronoiTessellation::CountFaces()
{
    std::fill(faceHistogram_.begin(), faceHistogram_.end(), 0);
    std::fill(vertexHistogram_.begin(), vertexHistogram_.end(), 0);
    for (const auto& poly : polyhedra_) {
        const int f = poly.FaceCount();
        if (f < 4 || f > maxFaces_)
            continue;
        ++faceHistogram_[std::size_t(f - 1)];
        for (const auto& face : poly.faces) {
            const int w = face.Count();
            if (w >= 3 && w <= maxVertices_)
                ++vertexHistogram_[std::size_t(w - 1)];
        }
    }
}

void VoronoiTessellation::CountCompositions()
{
    for (auto& table : compositions_)
        table.clear();
    for (auto& poly : polyhedra_) {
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
        if (f <= maxFaces_)
            ++compositions_[std::size_t(f - 1)][poly.composition];
    }
}

} // namespace velt::analysis
