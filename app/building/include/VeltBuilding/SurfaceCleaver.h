#pragma once
// Surface cleaving: a slab cut out of a molecular crystal along the lattice
// plane (h k l), expressed in a new cell whose a and b lie in the plane and
// whose c is the plane normal. The cleaving dialog fills the inputs and asks
// for the drawn slab, the new cell, a preview crystal or the commit.
//
// Positions are cell fractions of the source crystal unless said otherwise;
// H is the source cell's H-matrix. Geometric equality is Calc::Neighbor.
#include "VeltBS/Vertex3D.h"
#include "VeltDB/DbCell.h"
#include "platform/CString.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::db {
class DbMolCrystal;
class KesDbMolCrystal;
} // namespace velt::db
namespace velt::doc {
class CZepDoc;
}

namespace velt::building {

class SurfaceCleaver {
public:
    using Vertex3D = velt::base::Vertex3D;

    // The Miller text as three reduced indices: three signed integers with
    // separators; unless one of them is +1 they are divided by their common
    // divisor. False for texts under 5 characters, a missing index, 0 0 0 or
    // an index beyond the int range.
    static bool ParseMiller(const char* text, int& h, int& k, int& l);

    // The plane parallelogram P through the axis intercepts and the base
    // parallelogram Q (Q0 = P0, edges a·A and b·B). 4, or 0 for h = k = l = 0.
    // With every index 0 or ±1, A and B join the intercepts (or are cell
    // edges); with a larger index the intercepts are no lattice points, and
    // A and B are the two shortest lattice translations in the plane
    // (shortest in the metric of H when given, else of the fractions).
    static int CalcPlane(int h, int k, int l, double a, double b, Vertex3D P[4], Vertex3D Q[4],
                         const double (*H)[3] = nullptr);
    // The same with Q moved so that Q0 is origin (P stays).
    static int CalcPlaneAt(int h, int k, int l, double a, double b, Vertex3D P[4], Vertex3D Q[4], Vertex3D origin,
                           const double (*H)[3] = nullptr);

    // The base parallelogram Q, the plane P and the thickness vector T of the
    // present inputs. In automatic mode the origin becomes Q0 and the layer
    // shift 0. False when an input is refused or the geometry degenerates.
    bool CalcSlab(const double H[3][3], const double Hinv[3][3], Vertex3D Q[4], Vertex3D P[4], Vertex3D& T);
    // The new cell (a', b', c', 90, 90, γ') and M, which maps Cartesian
    // offsets from the new origin to fractions of the new cell.
    bool CalcNewCell(const Vertex3D Q[4], Vertex3D T, const double H[3][3], velt::db::DbCell& cell,
                     double M[3][3]) const;
    // Whether new fractions f belong to the new cell: x and y in [0, 1), z in
    // [0, 1) for boundary option 0 and (0, 1] for option 1.
    bool IsInsideNewCell(const Vertex3D& f) const;

    // The slab of source as a new crystal: bonded molecules taken whole by
    // their centre of mass, free atoms one by one, grouped by element name.
    // Null when the calculation fails.
    std::unique_ptr<velt::db::KesDbMolCrystal> BuildSlab(const velt::db::DbMolCrystal& source);
    // Replaces the document's system by the slab (molecule types rebuilt,
    // potentials reset). False, with nothing changed, when it fails.
    bool Execute(velt::doc::CZepDoc& doc);

    // The inputs, as the dialog's fields hold them.
    CString m_miller = "1 1 1";
    double m_aMult = 1.0; // extent along the first in-plane direction
    double m_bMult = 1.0; // extent along the second
    double m_layers = 1.0; // thickness in interplanar spacings
    int m_originMode = 0; // 0 automatic, 1 given
    Vertex3D m_origin; // fractional origin of the base parallelogram
    double m_layerShift = 0.0; // given mode only, in spacings
    int m_boundary = 0; // 0 closes the lower face, 1 the upper one
};

} // namespace velt::building

#pragma GCC visibility pop
