/*
 * Stacks a repeated layer and a system along one cell axis, with a gap on one or both sides, and
 * writes the combined cell into a document. The constructor copies both blocks, decides which is
 * upper and computes the new lengths in m_new, so that these can be queried before anything
 * changes. Apply then sets the cell, empties the document's system and fills it from the two
 * blocks, the lower one starting at fraction 0. Positions are fractions, so each block is rescaled
 * from its own length to the new one.
 */
#include "VeltBuilding/LayeredCell.h"

#include "VeltBS/Calc.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDocument/CZepDoc.h"

#include <algorithm>
#include <cmath>

using velt::base::Vertex3D;
using velt::db::DbAtomV;
using velt::db::DbMolCrystal;
using velt::db::DbMolecule;
using velt::db::POSITION;

namespace velt::building {

namespace {

constexpr double kRadian = 0.017453292519943295;

double Length(const velt::db::DbCell& cell, int axis)
{
    return axis == 0 ? cell.a : axis == 1 ? cell.b : cell.c;
}

// Returns a reference, so callers can change the chosen coordinate in place.
double& Component(Vertex3D& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Vertex3D Times(const double m[3][3], const Vertex3D& v)
{
    return Vertex3D(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                    m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

// A bonded molecule of a block, moved whole: its centre of mass along the
// axis is scaled by s and shifted by offset in the new cell; its shape is
// kept in Cartesian space.
DbMolecule* PlaceBonded(const DbMolecule& mol, int axis, double s, double offset, const double hBlock[3][3],
                        const double h[3][3], const double hInv[3][3])
{
    auto* copy = static_cast<DbMolecule*>(mol.Copy());
    // Taken while the atoms are still in fractions of the block; the transforms below change them.
    Vertex3D centre = copy->GetCenterOfMass();
    Component(centre, axis) = Component(centre, axis) * s + offset;
    const Vertex3D shift = Times(h, centre);
    // The atoms go to Cartesian space with the block's own matrix, are centred and shifted there,
    // and return to fractions with the inverse of the new cell. Scaling their fractions directly
    // would stretch the bonds.
    copy->DbAtomVSet::Transform(hBlock);
    copy->AtZero();
    copy->DbAtomVSet::Transform(shift);
    copy->DbAtomVSet::Transform(hInv);
    return copy;
}

// For unbonded molecules, whose atoms may move independently. Only the stacking axis is rescaled;
// the other two fractions stay, so a longer in-plane edge spreads the atoms out.
void ScaleAlong(DbMolecule& mol, int axis, double s, double offset)
{
    POSITION pos = mol.GetAtomHeadPosition();
    while (pos) {
        DbAtomV* atom = mol.GetAtomNext(pos);
        Component(atom->position, axis) = Component(atom->position, axis) * s + offset;
    }
}

DbMolecule* FirstOfKind(DbMolCrystal& system, const CString& name)
{
    POSITION pos = system.GetMolHeadPosition();
    while (pos) {
        DbMolecule* m = system.GetMolNext(pos);
        if (m->GetName() == name)
            return m;
    }
    return nullptr;
}

} // namespace

// Length along an oblique axis that spans the perpendicular distance d. The angles are in degrees,
// r being the one between the two in-plane axes. cq, t and z are the components of a unit vector
// along the stacking axis, with z its height above the plane. For d = 10 and angles 90, 60, 90, z
// is 0.866 and the result 11.547; three right angles give d itself.
double GapLength(double d, double p, double q, double r)
{
    const double cp = std::cos(p * kRadian), cq = std::cos(q * kRadian), cr = std::cos(r * kRadian);
    const double s = std::sin(r * kRadian);
    if (s == 0.0)
        return 0.0;
    const double t = (cp - cq * cr) / s;
    // Angles that cannot form a cell make the root NaN, which the test below turns into a gap of
    // 0.
    const double z = std::sqrt(1.0 - cp * cp - cq * cq - cr * cr + 2.0 * cp * cq * cr) / s;
    if (z == 0.0 || !std::isfinite(z))
        return 0.0;
    return std::sqrt(z * z + t * t + cq * cq) * d / z;
}

// Gives 0, 1 or 2 for alpha, beta or gamma, or -1 when all agree. The comparison is exact.
// LayeredCell does not compare the angles itself and takes those of the upper block.
int FirstUnequalAngle(const velt::db::DbCell& layer, const velt::db::DbCell& system)
{
    if (layer.alpha != system.alpha)
        return 0;
    if (layer.beta != system.beta)
        return 1;
    if (layer.gamma != system.gamma)
        return 2;
    return -1;
}

LayeredCell::LayeredCell(const velt::db::KesDbMolCrystal& layer, const DbMolCrystal& system,
                         const LayerStacking& stacking)
    : m_stacking(stacking)
{
    const int* n = m_stacking.counts;
    auto* layerCopy = static_cast<DbMolCrystal*>(layer.CopySymmetry(n[0], n[1], n[2]));
    auto* systemCopy = static_cast<DbMolCrystal*>(system.CopySymmetry(1, 1, 1));
    if (m_stacking.order == 0) {
        m_upper.reset(layerCopy);
        m_lower.reset(systemCopy);
    } else {
        m_upper.reset(systemCopy);
        m_lower.reset(layerCopy);
    }
    const int k = m_stacking.axis;
    for (int i = 1; i <= 2; ++i) {
        // Axes count cyclically from the stacking axis: for k = 1 the in-plane pair is 2 and 0,
        // that is c and a.
        const int axis = (k + i) % 3;
        const double u = Length(*m_upper, axis), w = Length(*m_lower, axis);
        if (u != w)
            m_inPlaneDiffers = true;
        // The longer edge wins, so neither block is shortened in the plane.
        m_new[axis] = std::max(u, w);
    }
    // The gap along the axis: the angles of the upper block, turned so that
    // the stacking axis comes last.
    const double angles[3] = {m_upper->alpha, m_upper->beta, m_upper->gamma};
    const double h =
        GapLength(m_stacking.distance, angles[(k + 1) % 3], angles[(k + 2) % 3], angles[k]);
    // With blocks of 30 and 50 and h = 5, the new length is 85, or 90 with a gap on both sides.
    m_new[k] = Length(*m_upper, k) + Length(*m_lower, k) + (m_stacking.bothSides ? 2.0 * h : h);
}

LayeredCell::~LayeredCell() = default;

const char* LayeredCell::PairName() const
{
    static const char* const names[3] = {"bc", "ca", "ab"};
    return names[m_stacking.axis];
}

// i is 0 or 1, in the same cyclic order as the letters of PairName.
char LayeredCell::InPlaneLetter(int i) const
{
    return "abc"[(m_stacking.axis + 1 + i) % 3];
}

double LayeredCell::InPlaneLength(int i) const
{
    return m_new[(m_stacking.axis + 1 + i) % 3];
}

void LayeredCell::Apply(velt::doc::CZepDoc& doc) const
{
    const int k = m_stacking.axis;
    doc.SetCellRepeat(1, 1, 1);
    doc.SetCellLengths(m_new[0], m_new[1], m_new[2]);
    doc.SetCellAngles(m_upper->alpha, m_upper->beta, m_upper->gamma);
    doc.ClearMolTypes();
    doc.RebuildSystemFromMolTypes();
    DbMolCrystal& system = doc.GetSystem();

    double h[3][3], hInv[3][3], hU[3][3], hW[3][3];
    // Read only after the new lengths and angles have been set, since PlaceBonded needs the matrix
    // of the combined cell.
    system.GetHmatrix(h);
    velt::base::Calc::InverseMatrix(h, hInv);
    m_upper->GetHmatrix(hU);
    m_lower->GetHmatrix(hW);

    const double sU = Length(*m_upper, k) / m_new[k];
    const double sW = Length(*m_lower, k) / m_new[k];
    // Offset of the upper block as a fraction. With blocks of 30 and 50 and gaps of 5 on both
    // sides, sU = 0.333, sW = 0.556 and g = 0.611, which puts the upper block from 55 to 85 of 90.
    // With one gap its top lies at fraction 1 instead.
    const double g = m_stacking.bothSides ? (1.0 + sW - sU) * 0.5 : 1.0 - sU;

    POSITION pos = m_upper->GetMolHeadPosition();
    while (pos) {
        const DbMolecule* mol = m_upper->GetMolNext(pos);
        if (mol->GetBondCount() > 0) {
            system.AppendMol(PlaceBonded(*mol, k, sU, g, hU, h, hInv));
        } else {
            auto* copy = static_cast<DbMolecule*>(mol->Copy());
            ScaleAlong(*copy, k, sU, g);
            system.AppendMol(copy);
        }
    }
    system.UpdateMolTypeList();

    pos = m_lower->GetMolHeadPosition();
    while (pos) {
        const DbMolecule* mol = m_lower->GetMolNext(pos);
        if (mol->GetBondCount() > 0) {
            system.AppendMol(PlaceBonded(*mol, k, sW, 0.0, hW, h, hInv));
            continue;
        }
        // Atoms of a kind the upper block has already join its molecule.
        if (DbMolecule* same = FirstOfKind(system, mol->GetName())) {
            POSITION at = mol->GetAtomHeadPosition();
            while (at) {
                // Each atom is copied because m_lower keeps its own; this method is const and
                // leaves both blocks unchanged.
                auto* atom = static_cast<DbAtomV*>(mol->GetAtomNext(at)->Copy());
                Component(atom->position, k) *= sW;
                same->AppendAtom(atom);
            }
            same->UpdateAtomTypeList();
        } else {
            auto* copy = static_cast<DbMolecule*>(mol->Copy());
            ScaleAlong(*copy, k, sW, 0.0);
            system.AppendMol(copy);
        }
    }
    system.UpdateMolTypeList();
    doc.RebuildMolTypes(TRUE);
}

} // namespace velt::building
