#pragma once
// Voronoi polyhedra of points in a periodic cell, one frame at a time, and
// their statistics: polyhedra by face count, faces by vertex count,
// polyhedra by face composition. A polyhedron is what the plain method
// gives: the neighbours within rMax (one minimum image each, in point
// order), every point equidistant from the centre and three neighbours that
// lies within rMax with no neighbour strictly closer, merged per face within
// the tolerance, faces of 3 to maxVertices vertices in their ordered
// sequence. Build finds the same vertices from far fewer neighbour triples:
// those that meet at a vertex of the cell clipped out of a cube by the
// nearest bisector planes.
#include "analysis/Mat3.h"

#include <array>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

namespace velt::analysis {

// The faces and vertices a tessellation builds live in its own memory (a
// few large blocks, released with it); copies of them use the default heap.
struct VoronoiFace {
    // Cartesian vertices in the order they were added, then ordered.
    std::pmr::vector<Vec3> vertices;

    VoronoiFace() = default;
    explicit VoronoiFace(std::pmr::memory_resource* memory) : vertices(memory) { }

    int Count() const { return static_cast<int>(vertices.size()); }
    void Add(const Vec3& v) { vertices.push_back(v); }
    // Orders the vertices around the face as seen from outside the centre
    // c: vertex 0 stays, vertex 1 is the one of smallest turning angle from
    // it about the face's mean, the rest follow by angle seen from vertex 0.
    // A face of 3 vertices keeps its order.
    void OrderVertices(const Vec3& c);
};

struct VoronoiPolyhedron {
    std::pmr::vector<VoronoiFace> faces;
    std::array<int, 21> histogram {}; // faces by vertex count, 3 .. 20
    std::string composition;

    VoronoiPolyhedron() = default;
    explicit VoronoiPolyhedron(std::pmr::memory_resource* memory) : faces(memory) { }

    int FaceCount() const { return static_cast<int>(faces.size()); }
};

class VoronoiTessellation {
public:
    VoronoiTessellation(const VoronoiTessellation&) = delete;
    VoronoiTessellation& operator=(const VoronoiTessellation&) = delete;
    ~VoronoiTessellation();

    // points: fractional coordinates, 3 per point; cell: fractional →
    // Cartesian as matrix × column.
    VoronoiTessellation(double rMax, double tolerance, int count, const Mat3& cell, const double* points, int maxFaces,
                        int maxVertices);

    // Builds every polyhedron on up to `threads` threads (results do not
    // depend on it). When a point has more than maxFaces neighbours the
    // tessellation stops there: Failed() and FailedPoint() tell, the
    // polyhedra of the points before it stay.
    void Build(int threads = 1);
    void CountFaces();
    void CountCompositions();

    const std::vector<VoronoiPolyhedron>& Polyhedra() const { return m_polyhedra; }
    // Index f − 1 counts the polyhedra of f faces (4 ≤ f ≤ maxFaces).
    const std::vector<int>& FaceHistogram() const { return m_faceHistogram; }
    // Index w − 1 counts their faces of w vertices (3 ≤ w ≤ maxVertices).
    const std::vector<int>& VertexHistogram() const { return m_vertexHistogram; }
    // Index f − 1: composition text → polyhedra of f faces with it.
    const std::vector<std::map<std::string, int>>& Compositions() const { return m_compositions; }
    int MaxFaces() const { return m_maxFaces; }
    int MaxVertices() const { return m_maxVertices; }
    bool Failed() const { return m_failed; }
    int FailedPoint() const { return m_failedPoint; }
    // The farthest that a cell reaches from its point (Å), over the cells
    // built. Beyond rMax / 2 a neighbour past rMax could still cut a cell:
    // the polyhedra are then not to be trusted.
    double CellReach() const { return m_cellReach; }
    // Whether CellReach() is within rMax / 2 (with the rounding's margin).
    bool IsRadiusSafe() const { return m_cellReach <= 0.5 * m_rMax * (1.0 + 1e-9); }

    // Over every point: the most neighbours one has within rMax, and the
    // radius below which none has more than maxFaces (rMax when none has).
    // Needs no Build.
    struct NeighbourCounts {
        int most = 0;
        double radiusBelow = 0.0;
    };
    NeighbourCounts CountNeighbours() const;

private:
    struct Scratch;
    // The polyhedron of point c, the point in bin slot `slot`; false when
    // it has too many neighbours.
    bool BuildPoint(int c, int slot, Scratch& s);
    void FindNeighbours(int c, const double* fc, Scratch& s) const;

    double m_rMax, m_tolerance;
    int m_count;
    Mat3 m_cell;
    int m_maxFaces, m_maxVertices;
    // One arena per building thread, declared before the polyhedra that
    // live in them.
    std::vector<std::unique_ptr<std::pmr::memory_resource>> m_memory;
    std::vector<VoronoiPolyhedron> m_polyhedra;
    std::vector<int> m_faceHistogram, m_vertexHistogram;
    std::vector<std::map<std::string, int>> m_compositions;
    bool m_failed = false;
    int m_failedPoint = -1;
    double m_cellReach = 0.0;

    // Cell lists over the fractional coordinates folded into the cell
    // centred on the origin, each bin's points (in point order) with their
    // coordinates side by side.
    std::array<int, 3> m_bins {1, 1, 1};
    std::vector<int> m_binStart, m_binPoints;
    std::vector<double> m_binCoords;
};

// The smallest rMax, rounded up to the hundredth of an Å, at which no cell of
// these points reaches beyond rMax / 2, given the CellReach() `reach` of a
// tessellation at rMax that did: larger radii are tried until the cells are
// the true ones, and twice their reach is the answer. Should one find too
// many neighbours for its cells to be clipped, twice the last reach (safe,
// not the smallest) is returned.
double SafeVoronoiRadius(double rMax, double reach, double tolerance, int count, const Mat3& cell, const double* points,
                         int threads);

// The steps of the plain method that any implementation must take alike.
namespace voronoi {

// x − trunc(x), then − trunc(2x): into the cell centred on the origin.
double Fold(double x);
// Cartesian position of the image of point j nearest to point c (one
// minimum image, in fractional coordinates): cell × (fc − d) with
// d = fc − fj, each component less trunc(2d).
Vec3 NeighbourImage(const Mat3& cell, const double* fc, const double* fj);
double Distance(const Vec3& a, const Vec3& b);
// The point equidistant from c, pl, pm and pk: ½ A⁻¹ b with the rows of A
// the offsets from c and b the differences of squared norms. False when
// |det A| < 1e-15 or the solve is not finite.
bool TripleVertex(const Vec3& c, const Vec3& pl, const Vec3& pm, const Vec3& pk, Vec3& v);
// "( n3 n4 n5 n6 n7+ )" of a polyhedron's histogram.
std::string CompositionText(const std::array<int, 21>& histogram);

} // namespace voronoi

} // namespace velt::analysis

namespace velt::analysis {

class SimReader;
class AnalysisCondition;
class ResultFile;
class Progress;

// The Voronoi analysis of a .ivor condition: per chosen frame the
// statistics (and on request every face's vertices) into one XML file,
// written under a temporary name and put in place only when every frame was
// done. 0 finished, 5 cancelled, ANALYSIS_FAILED with its progress's message
// (a trajectory fault, too many neighbours within rMax, an unwritable
// result). The first reader and the result object are not used: the frames
// are read by SimFrameReader, which also takes the changing-count layouts.
int CalcVoronoi(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* result);
// The same on a chosen number of threads (0: one per core).
int CalcVoronoi(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* result, int threads);

// The message of a frame with a point that has more neighbours within rMax
// than the face limit: it names the bounds that let the frame through, an
// rMax below the crowding or the face limit that takes it, or, when no rMax
// gives whole cells within the face limit, the rMax and face limit that do
// (from the tessellation t that failed, on the same points).
std::string VoronoiCrowdedMessage(const VoronoiTessellation& t, double rMax, double tolerance, int count,
                                  const Mat3& cell, const double* points, int faceLimit, int vertexLimit, int threads);
// The message of a frame with a cell that reaches beyond rMax / 2: it names
// rMax and the smallest safe value (SafeVoronoiRadius).
std::string VoronoiReachMessage(double rMax, double safe);

} // namespace velt::analysis
