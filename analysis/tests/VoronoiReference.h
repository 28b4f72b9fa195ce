#pragma once
// The plain method of the Voronoi polyhedra, kept beside the tessellation as
// its reference (tests) and its baseline (benchmark): every neighbour within
// rMax (one minimum image, point order), every triple of them, each vertex
// checked against every neighbour, merged per face within the tolerance.
// Empty when a point has more than maxFaces neighbours.
// centres: build only the polyhedra of the first so many points.
#include "analysis/Voronoi.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velt::analysis::reference {

// The face order as the plain method states it, with arc cosines: vertex 0
// stays, vertex 1 is the one of smallest turning angle from it about the
// face's mean (seen from outside the centre c), the rest follow by their
// angle at vertex 0 from vertex 1. A face of 3 vertices keeps its order.
inline void OrderVertices(VoronoiFace& face, const Vec3& c)
{
    auto& v = face.vertices;
    const int n = face.Count();
    if (n <= 3)
        return;
    auto sub = [](const Vec3& a, const Vec3& b) { return Vec3 {a.x - b.x, a.y - b.y, a.z - b.z}; };
    auto dot = [](const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    auto length = [&](const Vec3& a) { return std::sqrt(dot(a, a)); };
    auto angle = [](double cosine) { return std::acos(std::clamp(cosine, -1.0, 1.0)); };
    Vec3 mean;
    for (const Vec3& p : v)
        mean = Vec3 {mean.x + p.x, mean.y + p.y, mean.z + p.z};
    mean = Vec3 {mean.x / n, mean.y / n, mean.z / n};
    const Vec3 u = sub(v[0], mean);
    const Vec3 out = sub(v[0], c);
    std::vector<double> a(std::size_t(n), 0.0);
    int smallest = 1;
    for (int k = 1; k < n; ++k) {
        const Vec3 w = sub(v[std::size_t(k)], mean);
        double turn = angle(dot(u, w) / (length(u) * length(w)));
        const Vec3 cross {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
        if (dot(cross, out) < 0.0)
            turn = 2.0 * std::acos(-1.0) - turn;
        a[std::size_t(k)] = turn;
        if (turn < a[std::size_t(smallest)])
            smallest = k;
    }
    std::swap(v[1], v[std::size_t(smallest)]);
    const Vec3 first = sub(v[1], v[0]);
    for (int k = 2; k < n; ++k) {
        const Vec3 w = sub(v[std::size_t(k)], v[0]);
        a[std::size_t(k)] = angle(dot(w, first) / (length(w) * length(first)));
    }
    for (int i = 2; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j)
            if (a[std::size_t(i)] > a[std::size_t(j)]) {
                std::swap(v[std::size_t(i)], v[std::size_t(j)]);
                std::swap(a[std::size_t(i)], a[std::size_t(j)]);
            }
}

inline std::vector<VoronoiPolyhedron> Reference(double rMax, double tolerance, const Mat3& cell,
                                                std::vector<double> points, int maxFaces, int maxVertices,
                                                int centres = -1)
{
    const int count = static_cast<int>(points.size() / 3);
    for (double& x : points)
        x = voronoi::Fold(x);
    std::vector<VoronoiPolyhedron> out(std::size_t(count), VoronoiPolyhedron {});
    // The polyhedra of the first `centres` points only (all by default).
    const int built = centres < 0 || centres > count ? count : centres;
    for (int c = 0; c < built; ++c) {
        const double* fc = points.data() + 3 * c;
        Vec3 centre;
        cell.Transform(centre, Vec3 {fc[0], fc[1], fc[2]});
        std::vector<Vec3> p;
        for (int j = 0; j < count; ++j) {
            if (j == c)
                continue;
            const Vec3 image = voronoi::NeighbourImage(cell, fc, points.data() + 3 * j);
            if (voronoi::Distance(image, centre) <= rMax)
                p.push_back(image);
        }
        const int n = static_cast<int>(p.size());
        if (n > maxFaces)
            return {};
        std::vector<VoronoiFace> faces(static_cast<std::size_t>(maxFaces));
        for (int l = 0; l < n - 2; ++l)
            for (int m = l + 1; m < n - 1; ++m)
                for (int k = m + 1; k < n; ++k) {
                    Vec3 v;
                    if (!voronoi::TripleVertex(centre, p[std::size_t(l)], p[std::size_t(m)], p[std::size_t(k)], v))
                        continue;
                    const double dc = voronoi::Distance(v, centre);
                    if (dc > rMax)
                        continue;
                    bool closer = false;
                    for (int q = 0; q < n; ++q)
                        if (q != l && q != m && q != k && dc > voronoi::Distance(v, p[std::size_t(q)]))
                            closer = true;
                    if (closer)
                        continue;
                    for (int f : {l, m, k}) {
                        bool seen = false;
                        for (const Vec3& w : faces[std::size_t(f)].vertices)
                            seen = seen || voronoi::Distance(w, v) < tolerance;
                        if (!seen)
                            faces[std::size_t(f)].Add(v);
                    }
                }
        for (auto& face : faces)
            if (face.Count() >= 3 && face.Count() <= maxVertices) {
                OrderVertices(face, centre);
                out[std::size_t(c)].faces.push_back(face);
            }
    }
    return out;
}

} // namespace velt::analysis::reference
