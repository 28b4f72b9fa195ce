/*
 * Converts between Cartesian positions and Z-matrix lines, and picks from the bond graph the atoms
 * those lines refer to. One direction measures length, angle and dihedral; the other places atoms
 * in ascending order, so a line builds on atoms already placed. Both use the same dihedral sign,
 * so measured values can be fed back. The walks over heavy atoms keep their own stack or path
 * instead of recursing, and hand results back through the caller's lists.
 */
#include "molrec/Geometry.h"
#include "molrec/Vec3.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace velt::molrec {

namespace {

// The conversion the builders' files were made with.
constexpr double kDegree = 3.14159265359 / 180.0;

void Place(rootatom& atom, const Vec& p)
{
    atom.x = p.x;
    atom.y = p.y;
    atom.z = p.z;
}

bool Valid(int atomCount, int i)
{
    return i >= 1 && i <= atomCount;
}

} // namespace

// Each bond is entered under both its atoms, so a bond listed twice gives a neighbour twice. Bonds
// naming an atom outside 1 to atomCount are dropped, which keeps every stored number a valid
// index.
BondGraph::BondGraph(int atomCount, const std::vector<rootbond>& bonds)
    : m_neighbours(static_cast<std::size_t>(std::max(atomCount, 0)) + 1)
{
    for (const rootbond& b : bonds) {
        if (!Valid(atomCount, b.first) || !Valid(atomCount, b.second))
            continue;
        m_neighbours[b.first].push_back(b.second);
        m_neighbours[b.second].push_back(b.first);
    }
}

bool BondGraph::Bonded(int a, int b) const
{
    if (a < 1 || a > AtomCount())
        return false;
    const std::vector<int>& n = m_neighbours[a];
    return std::find(n.begin(), n.end(), b) != n.end();
}

// Stops at the first reference outside the atom list and leaves the remaining values at 0, which
// lets freshZmatLine pass 0 for references the second and third atoms do not have.
InternalCoordinates internalCoordinates(const std::vector<rootatom>& atoms, int i, int ref1, int ref2, int ref3)
{
    InternalCoordinates ic;
    const int n = static_cast<int>(atoms.size());
    if (!Valid(n, i) || !Valid(n, ref1))
        return ic;
    const Vec ri = Position(atoms, i);
    const Vec r1 = Position(atoms, ref1);
    ic.length = Norm(r1 - ri);
    if (!Valid(n, ref2))
        return ic;
    const Vec r2 = Position(atoms, ref2);
    const double lengths = Norm(ri - r1) * Norm(r2 - r1);
    if (lengths > 0) {
        // Rounding can carry |c| just past 1 for collinear atoms.
        const double c = std::clamp(Dot(ri - r1, r2 - r1) / lengths, -1.0, 1.0);
        // The acute angle is taken first and then mirrored: c = -0.5 gives acos(0.5) = 60 and so
        // 120 degrees.
        ic.angle = std::acos(std::fabs(c)) / kDegree;
        if (c <= 0)
            ic.angle = 180.0 - ic.angle;
    }
    if (!Valid(n, ref3))
        return ic;
    const Vec r3 = Position(atoms, ref3);
    const Vec w1 = Cross(r1 - ri, r1 - r2);
    const Vec w2 = Cross(r1 - r2, r3 - r2);
    const double normals = Norm(w1) * Norm(w2);
    // Collinear atoms span no plane: their dihedral is taken as 0.
    if (normals > 0) {
        double c = Dot(w1, w2) / normals;
        // Keeps c off the exact ends: c = 1 becomes 1 - 1e-12, so a planar dihedral reads about
        // 0.00008 degrees instead of 0.
        if (c > 0.999999999999)
            c -= 1e-12;
        if (c < -0.999999999999)
            c += 1e-12;
        ic.dihedral = std::acos(std::clamp(c, -1.0, 1.0)) / kDegree;
        // The sign matches zmatToCartesian. With ref1 at the origin, ref2 at (1,0,0), ref3 at
        // (1,1,0) and the atom at (0,0,1) the dihedral is -90, and placing with -90 gives (0,0,1)
        // again.
        if (Dot(r1 - r2, Cross(w1, w2)) > 0)
            ic.dihedral = -ic.dihedral;
    }
    return ic;
}

int zmatToCartesian(std::vector<rootatom>& atoms, const std::vector<rootzmat>& zmat)
{
    return zmatToCartesian(atoms, zmat, static_cast<int>(std::min(atoms.size(), zmat.size())), kDegree);
}

// From the fourth atom on, each reference used must be an earlier atom, whose position is then
// already final. On an error the atoms before the failing line have already been moved.
int zmatToCartesian(std::vector<rootatom>& atoms, const std::vector<rootzmat>& zmat, int count, double degree)
{
    const int n = std::clamp(count, 0, static_cast<int>(std::min(atoms.size(), zmat.size())));
    for (int i = 1; i <= n; ++i) {
        const rootzmat& line = zmat[i - 1];
        const double r = line.length;
        const double theta = line.angle * degree;
        if (i == 1) {
            Place(atoms[0], {0, 0, 0});
        } else if (i == 2) {
            Place(atoms[1], {r, 0, 0});
        } else if (i == 3) {
            // The angle opens at whichever atom is ref1. With the second atom at x = 1.5, r = 1
            // and 120 degrees, x is -0.5 from atom 1 and 2.0 from atom 2.
            const double x = line.ref1 == 1 ? r * std::cos(theta) : atoms[1].x - r * std::cos(theta);
            Place(atoms[2], {x, r * std::sin(theta), 0});
        } else {
            if (line.ref1 < 1 || line.ref1 >= i || line.ref2 < 1 || line.ref2 >= i)
                return kNoReferenceTriple;
            const Vec a = Position(atoms, line.ref1);
            const Vec d = Position(atoms, line.ref2) - a;
            const double dd = Dot(d, d);
            // dd is a squared distance, so the limit is a separation of 1e-6; it keeps the
            // divisions by its root finite.
            if (dd < 1e-12)
                return kCoincidingReferences;
            const double cosTheta = std::cos(theta);
            // Here sin(theta) is practically 0 and the dihedral has no effect, so ref3 is not
            // checked. At 180 degrees the atom lands on the side of ref1 opposite ref2.
            if (std::fabs(cosTheta) > 0.999999999999) {
                // A linear angle: on the line through the first two references.
                Place(atoms[i - 1], a + d * (r * cosTheta / std::sqrt(dd)));
                continue;
            }
            if (line.ref3 < 1 || line.ref3 >= i)
                return kNoReferenceTriple;
            Vec e = Position(atoms, line.ref3) - a;
            Vec w = d;
            // A bond nearly along z has no usable projection on x-y: work in
            // a frame turned about y (x becomes z, z becomes -x). The turn is
            // taken only where it gives the larger projection, so a short
            // bond along x never lands on a zero projection.
            const double projXY = std::hypot(d.x, d.y);
            const bool turned = projXY < 0.1 && std::hypot(d.z, d.y) > projXY;
            if (turned) {
                w = {d.z, d.y, -d.x};
                e = {e.z, e.y, -e.x};
            }
            // ca and sa give the direction of w in the x-y plane, cb and sb its tilt from z. The
            // turn keeps lengths, so dd still serves for w.
            const double rho = std::hypot(w.x, w.y);
            const double ca = w.x / rho;
            const double sa = w.y / rho;
            const double cb = w.z / std::sqrt(dd);
            const double sb = std::sqrt(std::max(0.0, 1 - cb * cb));
            // g1 and g2 are the components of e along two axes perpendicular to w, (-sa, ca, 0)
            // and (-cb*ca, -cb*sa, sb); together they point to dihedral 0.
            const double g1 = ca * e.y - sa * e.x;
            const double g2 = sb * e.z - (sa * e.y + ca * e.x) * cb;
            const double big = std::sqrt(g1 * g1 + g2 * g2);
            const double phi = line.dihedral * degree;
            const double pa = r * std::sin(theta) * std::cos(phi);
            const double pb = -r * std::sin(theta) * std::sin(phi);
            double u = pa, s = pb;
            // A ref3 on the line through ref1 and ref2 gives no zero direction; pa and pb then
            // apply to the two axes as they are, which avoids dividing by almost 0.
            if (big > 1e-12) {
                u = (g1 * pa - g2 * pb) / big;
                s = (g1 * pb + g2 * pa) / big;
            }
            const double oz = s * sb + r * cosTheta * cb;
            const double t = r * cosTheta * sb - s * cb;
            const double ox = t * ca - u * sa;
            const double oy = t * sa + u * ca;
            // The turned frame holds (z, y, -x), so its x goes back to z and its z, negated, to x.
            Place(atoms[i - 1], turned ? a + Vec {-oz, oy, ox} : a + Vec {ox, oy, oz});
        }
    }
    return 0;
}

// The first match in bond order wins. Atom 4 of a chain 4-3-2-1 gets (3, 2, 1) in the first pass;
// if 1, 2 and 4 are bonded only to 3, the second pass gives (3, 1, 2) when the bond to 1 comes
// first. The references are written only on success.
bool findZmatReferences(const BondGraph& graph, int i, int excluded1, int excluded2, int& ref1, int& ref2, int& ref3)
{
    if (i < 1 || i > graph.AtomCount())
        return false;
    auto usable = [&](int c, int other1, int other2) {
        return c < i && c != other1 && c != other2 && c != excluded1 && c != excluded2;
    };
    // First the third reference is looked for beside the second, then
    // beside the first.
    for (int pass = 0; pass < 2; ++pass) {
        for (int a : graph.Neighbours(i)) {
            if (a >= i)
                continue;
            for (int b : graph.Neighbours(a)) {
                if (b >= i || b == a)
                    continue;
                for (int c : graph.Neighbours(pass == 0 ? b : a)) {
                    if (usable(c, a, b)) {
                        ref1 = a;
                        ref2 = b;
                        ref3 = c;
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

bool freshZmatLine(const std::vector<rootatom>& atoms, const BondGraph& graph, int i, int excluded1, int excluded2,
                   rootzmat& line)
{
    line = rootzmat {};
    line.name = atoms[i - 1].name;
    if (i == 1)
        return true;
    if (i == 2) {
        line.ref1 = 1;
        line.length = internalCoordinates(atoms, 2, 1, 0, 0).length;
        return true;
    }
    if (i == 3) {
        line.ref1 = 2;
        line.ref2 = 1;
        const InternalCoordinates ic = internalCoordinates(atoms, 3, 2, 1, 0);
        line.length = ic.length;
        line.angle = ic.angle;
        return true;
    }
    // On failure the line keeps just the atom's name, with zero references and values.
    if (!findZmatReferences(graph, i, excluded1, excluded2, line.ref1, line.ref2, line.ref3))
        return false;
    const InternalCoordinates ic = internalCoordinates(atoms, i, line.ref1, line.ref2, line.ref3);
    line.length = ic.length;
    line.angle = ic.angle;
    line.dihedral = ic.dihedral;
    return true;
}

// Extends the path one neighbour at a time and steps back when an atom has none left. An atom
// stepped back from is marked dead and not entered again, so the walk ends even in rings. deadEnds
// is appended to, not cleared; after a failed search the path holds just the start.
bool findHeavyPath(int start, int target, const std::vector<rootatom>& atoms, const BondGraph& graph,
                   std::vector<int>& path, std::vector<int>& deadEnds)
{
    const int n = graph.AtomCount();
    path.assign(1, start);
    if (start == target)
        return true;
    std::vector<char> onPath(n + 1, 0), dead(n + 1, 0);
    std::vector<std::size_t> next(n + 1, 0);
    if (start >= 1 && start <= n)
        onPath[start] = 1;
    else
        return false;
    while (true) {
        const int u = path.back();
        const std::vector<int>& around = graph.Neighbours(u);
        if (next[u] < around.size()) {
            const int v = around[next[u]++];
            if (onPath[v] || dead[v] || IsExactHydrogen(atoms[v - 1]))
                continue;
            path.push_back(v);
            onPath[v] = 1;
            next[v] = 0;
            if (v == target)
                return true;
            continue;
        }
        if (path.size() == 1)
            return false;
        path.pop_back();
        onPath[u] = 0;
        dead[u] = 1;
        deadEnds.push_back(u);
    }
}

// The caller sizes listed to at least the atom count plus one and marks the root beforehand if it
// must stay out of the list: the walk does not mark it, and a neighbour can lead back to it.
void collectHeavyBranch(int root, const std::vector<rootatom>& atoms, const BondGraph& graph, std::vector<int>& list,
                        std::vector<char>& listed)
{
    std::vector<std::pair<int, std::size_t>> stack {{root, 0}};
    while (!stack.empty()) {
        auto& [u, next] = stack.back();
        const std::vector<int>& around = graph.Neighbours(u);
        if (next == around.size()) {
            stack.pop_back();
            continue;
        }
        // next refers into the stack's top entry, so it is advanced before emplace_back, which may
        // move the entries.
        const int v = around[next++];
        if (listed[v] || atoms[v - 1].name[0] == 'H')
            continue;
        listed[v] = 1;
        list.push_back(v);
        stack.emplace_back(v, 0);
    }
}

void numberAtomKinds(roothead& header, std::vector<rootatom>& atoms)
{
    std::map<std::string, int> kinds;
    for (rootatom& a : atoms) {
        // The number offered is one past the names seen so far, and emplace ignores it for a known
        // name: C, H, C, O become 1, 2, 1, 3.
        const auto [it, added] = kinds.emplace(a.name, static_cast<int>(kinds.size()) + 1);
        a.kind = it->second;
    }
    // An empty atom list still reports one kind.
    header.kindCount = std::max<int>(1, static_cast<int>(kinds.size()));
}

// The order within a bond counts: with bonds 1-2 and 3-1, atom 2 gives 1 but atom 3 gives 0.
int CarrierOf(const std::vector<rootbond>& bonds, int hydrogen)
{
    for (const rootbond& b : bonds)
        if (b.second == hydrogen)
            return b.first;
    return 0;
}

bool IsExactHydrogen(const rootatom& atom)
{
    // The blanks count in the comparison, so a name such as "HC  " does not match.
    return atom.name == kHydrogenName;
}

} // namespace velt::molrec
