#pragma once
// The plain method of the Voronoi polyhedra, kept beside the tessellation as
// its reference (tests) and its baseline (benchmark): every neighbour within
// rMax (one minimum image, point order), every triple of them, each vertex
// checked against every neighbour, merged per face within the tolerance.
// Empty when a point has more than maxFaces neighbours.
// centres: build only the polyhedra of the first so many points.
#include "analysis/Voronoi.h"

#include <vector>

namespace velt::analysis::reference {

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
                face.OrderVertices(centre);
                out[std::size_t(c)].faces.push_back(face);
            }
    }
    return out;
}

} // namespace velt::analysis::reference
