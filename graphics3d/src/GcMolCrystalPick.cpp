/*
 * Finds which molecules or atoms of a crystal lie at a window position and marks them. A hit is a
 * pair of names, the molecule's index and then the atom's index or -1 for the molecule as a unit,
 * and drawing, testing and marking share that numbering. One route draws named items through the
 * renderer; the other projects cached model positions on the processor and tests them against a
 * screen rectangle. The cache is rebuilt when the place revision, the whole-molecule setting or
 * the h matrix changes.
 */
#include "VeltGC/GcMolCrystal.h"

#include "GcChildList.h"

#include "VeltBS/Calc.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/TblAtom.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/UndoGcList.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

using namespace velt::base;
using namespace velt::db;

namespace velt::gc {

void GcMolCrystal::EnableSpot(int spot)
{
    GcComp::EnableSpot(spot);
    for (GcMolecule* molecule : m_mols)
        molecule->EnableSpot(spot);
}

void GcMolCrystal::InvertSpot()
{
    GcComp::InvertSpot();
    for (GcMolecule* molecule : m_mols)
        molecule->InvertSpot();
}

// Here names[0] indexes m_mols and names[1] the molecule's atom list, with -1 when the molecule
// was hit as a unit. A depth other than 2 or an index outside the lists answers 0 instead of
// reading past the end.
int GcMolCrystal::IsAlreadyPicked(int depth, int* names) const
{
    if (depth != 2 || names[0] < 0 || names[0] >= static_cast<int>(m_mols.size()))
        return 0;
    const GcMolecule* molecule = m_mols[static_cast<size_t>(names[0])];
    if (IsWhole(molecule) || names[1] == -1)
        return molecule->IsSpotEnabled();
    if (names[1] < 0 || names[1] >= static_cast<int>(molecule->GetAtomList().size()))
        return 0;
    return molecule->GetAtomList()[static_cast<size_t>(names[1])]->IsSpotEnabled();
}

// A mark of 1 switches the spot on, 2 inverts it, and other values change nothing. The name checks
// mirror IsAlreadyPicked, so both resolve a hit to the same object.
void GcMolCrystal::SetSpot(int depth, int* names, int mark)
{
    if (depth != 2 || names[0] < 0 || names[0] >= static_cast<int>(m_mols.size()))
        return;
    GcMolecule* molecule = m_mols[static_cast<size_t>(names[0])];
    if (IsWhole(molecule) || names[1] == -1) {
        if (mark == 1)
            molecule->EnableSpot(1);
        else if (mark == 2)
            molecule->InvertSpot();
        return;
    }
    if (names[1] < 0 || names[1] >= static_cast<int>(molecule->GetAtomList().size()))
        return;
    GcAtomV* atom = molecule->GetAtomList()[static_cast<size_t>(names[1])];
    if (mark == 1)
        atom->EnableSpot(1);
    else if (mark == 2)
        atom->InvertSpot();
}

// Bonds are drawn only for a whole molecule, under its single name; elsewhere only atoms can be
// hit. FillPickCache must choose the same items and names, or the two picking routes would
// disagree.
void GcMolCrystal::DrawForPick(Renderer* renderer)
{
    double h[3][3];
    if (!m_crystal || !m_crystal->GetHmatrix(h))
        return;
    for (size_t i = 0; i < m_mols.size(); ++i) {
        GcMolecule* molecule = m_mols[i];
        renderer->PushPickName(static_cast<int>(i));
        if (IsWhole(molecule)) {
            for (GcBondV* bond : molecule->GetBondList())
                bond->Draw(renderer, h);
            for (GcAtomV* atom : molecule->GetAtomList())
                atom->Draw(renderer, h);
        } else {
            for (size_t j = 0; j < molecule->GetAtomList().size(); ++j) {
                // Atom 2 of molecule 5 is reported as 5, 2. The name is popped before the next
                // atom, which keeps one level on the stack.
                renderer->PushPickName(static_cast<int>(j));
                molecule->GetAtomList()[j]->Draw(renderer, h);
                renderer->PopPickName();
            }
        }
        renderer->PopPickName();
    }
}

// The processor route tries the current size first and widens to kNearPickSize only when nothing
// was hit, so an exact hit is not displaced by a nearer neighbour inside the larger square.
int GcMolCrystal::Pick(Renderer* renderer, GlView* view, int x, int y, int mode)
{
    SetPickSize(GetPickRange());
    if (!s_cpuPick)
        return GcPick::Pick(renderer, view, x, y, mode);
    int names[2] = {-1, -1};
    int count = PickOnCpu(view, x, y, GetPickSize(), names);
    if (count == 0 && GetPickSize() < kNearPickSize)
        count = PickOnCpu(view, x, y, kNearPickSize, names);
    return ApplyPick(count, names, mode);
}

// Returns the number of records found. On the processor route the corners may come in any order,
// since only their midpoint and absolute differences are used, and the old selection is cleared
// first when add is 0.
int GcMolCrystal::PickMulti(Renderer* renderer, GlView* view, int x1, int y1, int x2, int y2, int add)
{
    SetPickSize(GetPickRange());
    SetHitCapacity(m_crystal ? std::max(m_crystal->GetAtomCount(), 1) : 1);
    if (!s_cpuPick || !view)
        return GcPick::PickMulti(renderer, view, x1, y1, x2, y2, add);
    // Every item under the rectangle, in drawing order, as the selection
    // buffer lists them.
    const int* vp = view->GetViewport();
    std::vector<std::array<int, 2>> hits;
    // OpenGL window coordinates count upward, so y is turned over: with a viewport at 0 of height
    // 600, a midpoint of 100 becomes 500.
    ForEachCpuHit(view, (x1 + x2) / 2, vp[1] + vp[3] - (y1 + y2) / 2, std::abs(x1 - x2) + GetPickSize(),
                  std::abs(y1 - y2) + GetPickSize(), [&](double, int molecule, int atom, int) {
                      // A whole molecule is one record, however many of its parts are hit.
                      if (atom == -1 && !hits.empty() && hits.back()[0] == molecule && hits.back()[1] == -1)
                          return;
                      // Looking at the last record is enough, because FillPickCache stores a whole
                      // molecule's bonds and atoms in succession: three hits in molecule 4 leave a
                      // single 4, -1.
                      hits.push_back({molecule, atom});
                  });
    if (!add)
        EnableSpot(0);
    for (auto& names : hits)
        SetSpot(2, names.data(), 1);
    return static_cast<int>(hits.size());
}

namespace {

// Window coordinates of model points under one view, as the selection
// pass sees them.
struct PickProjector {
    double p[16];
    double mv[16];
    int vp[4];
    double scale = 1; // model-view length scale

    // Here x and y are window pixels, depth runs from 0 at the near plane to 1 at the far plane,
    // and w is the divisor that produced them.
    struct Point {
        double x, y, depth, w;
        Vertex3D eye;
    };

    Vertex3D Eye(const Vertex3D& v) const
    {
        return Vertex3D(mv[0] * v.x + mv[4] * v.y + mv[8] * v.z + mv[12],
                        mv[1] * v.x + mv[5] * v.y + mv[9] * v.z + mv[13],
                        mv[2] * v.x + mv[6] * v.y + mv[10] * v.z + mv[14]);
    }
    // The window position alone (depth left at 0): enough to tell whether
    // an item can lie under the pick square at all.
    Point OnWindow(const Vertex3D& e) const
    {
        const double cx = p[0] * e.x + p[4] * e.y + p[8] * e.z + p[12];
        const double cy = p[1] * e.x + p[5] * e.y + p[9] * e.z + p[13];
        double w = p[3] * e.x + p[7] * e.y + p[11] * e.z + p[15];
        // Keeps the divisions here, in FromEye and in PixelsPerUnit from being by zero.
        if (w == 0)
            w = std::numeric_limits<double>::min();
        return Point {vp[0] + (cx / w + 1) * 0.5 * vp[2], vp[1] + (cy / w + 1) * 0.5 * vp[3], 0, w, e};
    }
    Point FromEye(const Vertex3D& e) const
    {
        Point at = OnWindow(e);
        const double cz = p[2] * e.x + p[6] * e.y + p[10] * e.z + p[14];
        at.depth = (cz / at.w + 1) * 0.5;
        return at;
    }
    Point Project(const Vertex3D& v) const { return FromEye(Eye(v)); }
    // Pixels per model length at a projected point.
    double PixelsPerUnit(const Point& at) const { return scale * std::abs(p[0]) * 0.5 * vp[2] / std::abs(at.w); }
};

// The pick region on screen: a rectangle around (cx, cy).
struct PickSquare {
    double cx, cy, halfW, halfH;
    bool Contains(double x, double y) const { return std::abs(x - cx) <= halfW && std::abs(y - cy) <= halfH; }
};

// The part of the segment a-b inside the square grown by `grow` pixels, as
// parameters t0 <= t1; false when the segment misses it.
bool ClipSegment(const PickSquare& square, double grow, double ax, double ay, double bx, double by, double& t0,
                 double& t1)
{
    // Starts with the whole segment and cuts it axis by axis. For x from 0 to 20 and limits 8 and
    // 12 the range becomes 0.4 to 0.6, and y can only narrow it further.
    t0 = 0;
    t1 = 1;
    const double dx = bx - ax, dy = by - ay;
    const double lo[2] = {square.cx - square.halfW - grow, square.cy - square.halfH - grow};
    const double hi[2] = {square.cx + square.halfW + grow, square.cy + square.halfH + grow};
    const double start[2] = {ax, ay};
    const double d[2] = {dx, dy};
    for (int k = 0; k < 2; ++k) {
        // With no extent along this axis there is nothing to divide by: the segment is inside the
        // band for its full length or misses it.
        if (d[k] == 0) {
            if (start[k] < lo[k] || start[k] > hi[k])
                return false;
            continue;
        }
        double ta = (lo[k] - start[k]) / d[k];
        double tb = (hi[k] - start[k]) / d[k];
        if (ta > tb)
            std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace

// Reduces all hits to one and returns how many names it has: 0 for a miss, 1 for a whole molecule,
// 2 for an atom. The names are reset first, so a miss leaves no stale index.
int GcMolCrystal::PickOnCpu(GlView* view, int x, int y, double size, int names[2]) const
{
    names[0] = names[1] = -1;
    const int* vp = view ? view->GetViewport() : nullptr;
    if (!vp)
        return 0;
    const double side = std::max(size, 1.0);
    double best = std::numeric_limits<double>::infinity();
    int count = 0;
    // The nearest hit wins; of equal ones the later, as with the selection buffer.
    ForEachCpuHit(view, x, vp[1] + vp[3] - y, side, side, [&](double depth, int molecule, int atom, int nameCount) {
        if (depth > best)
            return;
        best = depth;
        names[0] = molecule;
        names[1] = atom;
        count = nameCount;
    });
    return count;
}

// The cache holds copied positions and radii, so a change that leaves all three compared inputs
// alone would go unseen. The matrix is compared exactly, as even a slight difference moves the
// atoms.
bool GcMolCrystal::IsPickCacheCurrent(double h[3][3]) const
{
    const PickCache& c = m_pick;
    bool same = c.revision == GetPlaceRevision() && c.whole == m_wholeMol;
    for (int i = 0; i < 9 && same; ++i)
        same = c.key[i] == h[i / 3][i % 3];
    return same;
}

// Must run before the first FillPickCache call, which only appends. Bonds are counted just for
// whole molecules, the only ones whose bonds get stored.
void GcMolCrystal::BeginPickCache() const
{
    PickCache& c = m_pick;
    c.atoms.clear();
    c.bonds.clear();
    c.runs.clear();
    size_t atomCount = 0, bondCount = 0;
    for (const GcMolecule* molecule : m_mols) {
        atomCount += molecule->GetAtomList().size();
        bondCount += IsWhole(molecule) ? molecule->GetBondList().size() : 0;
    }
    c.atoms.reserve(atomCount);
    c.bonds.reserve(bondCount);
}

// Appends molecule i, bonds before atoms as in DrawForPick, leaving out items without a shape or a
// shown body. Atoms of a whole molecule get index -1. The callback may be empty; otherwise it
// receives each stored atom with its transformed position.
void GcMolCrystal::FillPickCache(size_t i, double h[3][3],
                                 const std::function<void(GcAtomV*, const Vertex3D&)>& each) const
{
    PickCache& c = m_pick;
    // Records the stretch just added, so that drawing order survives although bonds and atoms are
    // stored apart. Adjoining stretches of one kind merge: atoms from 0 up to 3 and from 3 up to 5
    // become one run from 0 up to 5.
    auto run = [&](bool bonds, size_t begin) {
        const size_t end = bonds ? c.bonds.size() : c.atoms.size();
        if (end == begin)
            return;
        if (!c.runs.empty() && c.runs.back().bonds == bonds && c.runs.back().end == begin)
            c.runs.back().end = end;
        else
            c.runs.push_back(PickRun {bonds, begin, end});
    };
    auto addAtom = [&](GcAtomV* atom, int molecule, int index) {
        if (!atom->GetDb() || atom->GetShape() == SHAPE_NONE || !atom->IsBodyShown())
            return;
        const SHAPE shape = atom->GetShape();
        const Vertex3D at = atom->GetDb()->position.Transform(h);
        c.atoms.push_back(PickAtom {at, atom->GetDrawRadius(), molecule, index,
                                    shape == SHAPE_SOLID_SPHERE || shape == SHAPE_WIRE_SPHERE});
        if (each)
            each(atom, at);
    };
    const GcMolecule* molecule = m_mols[i];
    const int mi = static_cast<int>(i);
    const size_t atomsBefore = c.atoms.size();
    if (IsWhole(molecule)) {
        const size_t bondsBefore = c.bonds.size();
        for (const GcBondV* bond : molecule->GetBondList()) {
            if (!bond->GetDb() || bond->GetShape() == SHAPE_NONE || !bond->IsBodyShown())
                continue;
            const DbAtomV* a = bond->GetAtom(bond->GetDb()->atom1);
            const DbAtomV* b = bond->GetAtom(bond->GetDb()->atom2);
            if (!a || !b)
                continue;
            const bool cylinder = bond->GetShape() == SHAPE_SOLID_CYLINDER || bond->GetShape() == SHAPE_WIRE_CYLINDER;
            c.bonds.push_back(PickBond {a->position.Transform(h), b->position.Transform(h),
                                        cylinder ? bond->GetCylinderRadius() : 0.0, mi, cylinder});
        }
        run(true, bondsBefore);
        for (GcAtomV* atom : molecule->GetAtomList())
            addAtom(atom, mi, -1);
    } else {
        const auto& atoms = molecule->GetAtomList();
        for (size_t j = 0; j < atoms.size(); ++j)
            addAtom(atoms[j], mi, static_cast<int>(j));
    }
    run(false, atomsBefore);
}

// Stamps the filled cache with the values that IsPickCacheCurrent compares, so it belongs after
// the last molecule.
void GcMolCrystal::EndPickCache(double h[3][3]) const
{
    PickCache& c = m_pick;
    c.revision = GetPlaceRevision();
    c.whole = m_wholeMol;
    for (int i = 0; i < 9; ++i)
        c.key[i] = h[i / 3][i % 3];
}

const GcMolCrystal::PickCache& GcMolCrystal::PickItems(double h[3][3]) const
{
    if (!IsPickCacheCurrent(h)) {
        BeginPickCache();
        for (size_t i = 0; i < m_mols.size(); ++i)
            FillPickCache(i, h, {});
        EndPickCache(h);
    }
    return m_pick;
}

// Calls visit with depth, molecule, atom and name count for each item that touches the rectangle.
// Items come in cache order, not sorted by depth, so the caller chooses among them. The centre is
// given in window coordinates with y counting up.
void GcMolCrystal::ForEachCpuHit(GlView* view, double cx, double cy, double w, double hgt,
                                 const std::function<void(double, int, int, int)>& visit) const
{
    double h[3][3];
    if (!m_crystal || !view || !m_crystal->GetHmatrix(h))
        return;
    const PickCache& items = PickItems(h);
    PickProjector projector;
    std::copy_n(view->GetProjectionMatrix(), 16, projector.p);
    std::copy_n(view->GetModelViewMatrix(), 16, projector.mv);
    std::copy_n(view->GetViewport(), 4, projector.vp);
    projector.scale = std::sqrt(projector.mv[0] * projector.mv[0] + projector.mv[1] * projector.mv[1] +
                                projector.mv[2] * projector.mv[2]);
    const PickSquare square {cx, cy, std::max(w, 1.0) / 2, std::max(hgt, 1.0) / 2};
    // An item whose nearest depth is beyond the far plane is dropped, while one reaching through
    // the near plane counts as depth 0.
    auto hit = [&](double depth, int molecule, int atom, int nameCount) {
        if (depth > 1)
            return;
        visit(std::max(depth, 0.0), molecule, atom, nameCount);
    };
    auto testAtom = [&](const PickAtom& atom) {
        const int nameCount = atom.atom == -1 ? 1 : 2;
        const Vertex3D eye = projector.Eye(atom.at);
        if (atom.sphere) {
            // Nearly every sphere is rejected here by its window position, before
            // any depth is computed.
            const PickProjector::Point c = projector.OnWindow(eye);
            const double r = std::abs(atom.radius);
            const double ppu = projector.PixelsPerUnit(c);
            const double rPixels = r * ppu;
            // Each gap alone bounds the distance from below: the same verdict as
            // the distance, without it.
            const double gapX = std::max(std::abs(c.x - square.cx) - square.halfW, 0.0);
            if (gapX > rPixels)
                return;
            const double gapY = std::max(std::abs(c.y - square.cy) - square.halfH, 0.0);
            if (gapY > rPixels)
                return;
            // The distance from centre to square also sets how far the surface rises there: with a
            // radius of 5 pixels and a distance of 3, it stands 4 pixels in front of the centre.
            const double d = std::hypot(gapX, gapY);
            if (d > rPixels)
                return;
            // The nearest surface point over the square.
            const double rise = ppu > 0 ? std::sqrt(std::max(rPixels * rPixels - d * d, 0.0)) / ppu : r;
            // The eye looks along negative z, so adding to z brings the point nearer.
            Vertex3D front = c.eye;
            front.z += rise * projector.scale;
            Vertex3D back = c.eye;
            back.z -= r * projector.scale;
            const double frontDepth = projector.FromEye(front).depth;
            // When even the back lies before the near plane, the whole sphere is clipped away.
            if (projector.FromEye(back).depth < 0)
                return;
            hit(frontDepth, atom.molecule, atom.atom, nameCount);
            return;
        }
        // Markers are bitmaps at a raster position: a hit when it lies in the square.
        const PickProjector::Point c = projector.FromEye(eye);
        if (square.Contains(c.x, c.y) && c.depth >= 0 && c.depth <= 1)
            hit(c.depth, atom.molecule, atom.atom, nameCount);
    };
    auto testBond = [&](const PickBond& bond) {
        const PickProjector::Point pa = projector.Project(bond.a);
        const PickProjector::Point pb = projector.Project(bond.b);
        const double r = bond.radius;
        // A cylinder's thickness widens the square instead of the segment, so the clip stays a
        // test of a plain line. Other bonds have radius 0.
        const double grow = r * projector.PixelsPerUnit(pa);
        double t0, t1;
        if (!ClipSegment(square, grow, pa.x, pa.y, pb.x, pb.y, t0, t1))
            return;
        // Window depth is linear along the projected segment, so the nearest point of the clipped
        // part is one of its ends.
        double depth = std::min(pa.depth + t0 * (pb.depth - pa.depth), pa.depth + t1 * (pb.depth - pa.depth));
        if (bond.cylinder) {
            Vertex3D e = pa.eye;
            e.z += r * projector.scale;
            depth -= pa.depth - projector.FromEye(e).depth;
        }
        hit(depth, bond.molecule, -1, 1);
    };
    // A first look through the product of both matrices: an atom whose
    // window position lies farther from the square than its radius (and
    // half a pixel for rounding) cannot be hit, as the exact test would
    // find; the rest get that test.
    double m[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += projector.p[k * 4 + r] * projector.mv[c * 4 + k];
            m[c * 4 + r] = sum;
        }
    // Half the viewport size and its centre: in a viewport 800 wide at 0, a normalised 0.5 lands
    // on 400 + 0.5 * 400 = 600.
    const double ax = 0.5 * projector.vp[2], bx = projector.vp[0] + ax;
    const double ay = 0.5 * projector.vp[3], by = projector.vp[1] + ay;
    const double pixelsPerUnit = projector.scale * std::abs(projector.p[0]) * 0.5 * projector.vp[2];
    auto mayHit = [&](const PickAtom& atom) {
        const Vertex3D& v = atom.at;
        const double w = m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15];
        // At or behind the eye this quick estimate decides nothing, so the atom goes on to
        // testAtom. The negated form also lets through a w that is not a number.
        if (!(w > 0))
            return true;
        const double inverse = 1.0 / w;
        const double reach = (atom.sphere ? std::abs(atom.radius) * pixelsPerUnit * inverse : 0.0) + 0.5;
        const double x = bx + (m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12]) * inverse * ax;
        if (std::abs(x - square.cx) - square.halfW > reach)
            return false;
        const double y = by + (m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13]) * inverse * ay;
        return std::abs(y - square.cy) - square.halfH <= reach;
    };
    // Following the runs restores the drawing order, on which the tie rule in PickOnCpu and the
    // merging in PickMulti depend.
    for (const PickRun& run : items.runs)
        for (size_t i = run.begin; i < run.end; ++i) {
            if (run.bonds)
                testBond(items.bonds[i]);
            else if (mayHit(items.atoms[i]))
                testAtom(items.atoms[i]);
        }
}

} // namespace velt::gc
