#include "DendronTurn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace velt::arborgen {

using molrec::BondGraph;
using molrec::rootatom;
using molrec::rootbond;

namespace {

struct Point {
    double x, y, z;
};

Point At(const rootatom& a)
{
    return {a.x, a.y, a.z};
}

double Distance2(const Point& a, const Point& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// v turned by angle about the unit axis u (Rodrigues).
Point Turned(const Point& v, const Point& u, double c, double s)
{
    const double dot = u.x * v.x + u.y * v.y + u.z * v.z;
    return {v.x * c + (u.y * v.z - u.z * v.y) * s + u.x * dot * (1 - c),
            v.y * c + (u.z * v.x - u.x * v.z) * s + u.y * dot * (1 - c),
            v.z * c + (u.x * v.y - u.y * v.x) * s + u.z * dot * (1 - c)};
}

} // namespace

double TurnAbout(std::vector<rootatom>& atoms, const std::vector<int>& movedAtoms, const std::vector<int>& placedAtoms,
                 int pivotAtom, int carrierAtom, int states)
{
    const Point pivot = At(atoms[pivotAtom]);
    const Point from = At(atoms[carrierAtom]);
    Point u {pivot.x - from.x, pivot.y - from.y, pivot.z - from.z};
    const double length = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (!(length > 0) || movedAtoms.empty())
        return 0;
    u = {u.x / length, u.y / length, u.z / length};

    // The moved atoms relative to the pivot, which lies on the axis.
    std::vector<Point> moved;
    double radius2 = 0;
    for (int i : movedAtoms) {
        const Point p = At(atoms[i]);
        moved.push_back({p.x - pivot.x, p.y - pivot.y, p.z - pivot.z});
        radius2 = std::max(radius2, Distance2(p, pivot));
    }
    // Only placed atoms within reach of the branch's sweep can matter.
    const double near = std::sqrt(radius2) + kTurnReach;
    std::vector<Point> placed;
    for (int i : placedAtoms) {
        const Point p = At(atoms[i]);
        if (Distance2(p, pivot) <= near * near)
            placed.push_back({p.x - pivot.x, p.y - pivot.y, p.z - pivot.z});
    }

    const double pi = std::acos(-1.0);
    int best = 0;
    double bestClear = -1, bestOverlap = 0;
    const double reach2 = kTurnReach * kTurnReach;
    for (int state = 0; state < states; ++state) {
        const double angle = 2 * pi * state / states;
        const double c = std::cos(angle), s = std::sin(angle);
        double closest2 = kTurnClearance * kTurnClearance, overlap = 0;
        // A state closer than the best so far cannot win: it stops early.
        const double losing2 = bestClear > 0 ? (bestClear - 1e-9) * (bestClear - 1e-9) : -1.0;
        bool losing = false;
        for (std::size_t k = 0; k < moved.size() && !losing; ++k) {
            const Point p = Turned(moved[k], u, c, s);
            // Plain arithmetic over the placed atoms: the builder's inner loop.
            for (const Point *q = placed.data(), *end = q + placed.size(); q != end; ++q) {
                const double dx = p.x - q->x, dy = p.y - q->y, dz = p.z - q->z;
                const double d2 = dx * dx + dy * dy + dz * dz;
                if (d2 >= reach2)
                    continue;
                if (d2 < closest2) {
                    closest2 = d2;
                    if (closest2 < losing2) {
                        losing = true;
                        break;
                    }
                }
                const double gap = kTurnReach - std::sqrt(d2);
                overlap += gap * gap;
            }
        }
        if (losing)
            continue;
        const double clear = std::sqrt(closest2);
        if (clear > bestClear + 1e-9 || (clear > bestClear - 1e-9 && overlap < bestOverlap - 1e-9)) {
            best = state;
            bestClear = clear;
            bestOverlap = overlap;
        }
    }
    if (best == 0)
        return 0;
    const double angle = 2 * pi * best / states;
    const double c = std::cos(angle), s = std::sin(angle);
    for (std::size_t k = 0; k < movedAtoms.size(); ++k) {
        const Point p = Turned(moved[k], u, c, s);
        rootatom& a = atoms[movedAtoms[k]];
        a.x = pivot.x + p.x;
        a.y = pivot.y + p.y;
        a.z = pivot.z + p.z;
    }
    return 360.0 * best / states;
}

double TurnClear(std::vector<rootatom>& atoms, int firstBranch, int carrier)
{
    const int n = static_cast<int>(atoms.size());
    if (firstBranch < 2 || firstBranch >= n || carrier < 1 || carrier >= firstBranch)
        return 0;
    std::vector<int> moved, placed;
    for (int i = firstBranch + 1; i <= n; ++i)
        moved.push_back(i - 1);
    for (int i = 1; i < firstBranch; ++i)
        if (i != carrier)
            placed.push_back(i - 1);
    return TurnAbout(atoms, moved, placed, firstBranch - 1, carrier - 1);
}

namespace {

// Whether atoms a and b (1-based) are at most two bonds apart.
bool WithinTwoBonds(const BondGraph& graph, int a, int b)
{
    for (int v : graph.Neighbours(a)) {
        if (v == b)
            return true;
        for (int w : graph.Neighbours(v))
            if (w == b)
                return true;
    }
    return false;
}

// The atoms (1-based) of the path from a to b over the bonds, both ends
// included; empty when none joins them.
std::vector<int> PathBetween(const BondGraph& graph, int a, int b)
{
    std::vector<int> from(static_cast<std::size_t>(graph.AtomCount()) + 1, 0), queue {a};
    from[a] = a;
    for (std::size_t head = 0; head < queue.size() && !from[b]; ++head)
        for (int v : graph.Neighbours(queue[head]))
            if (!from[v]) {
                from[v] = queue[head];
                queue.push_back(v);
            }
    std::vector<int> path;
    if (!from[b])
        return path;
    for (int at = b; at != a; at = from[at])
        path.push_back(at);
    path.push_back(a);
    std::reverse(path.begin(), path.end());
    return path;
}

// The atoms (1-based) reached from pivot without crossing to carrier, the
// pivot first; empty when they close a ring back to carrier or pass most.
std::vector<int> SideOf(const BondGraph& graph, int pivot, int carrier, int most)
{
    std::vector<char> seen(static_cast<std::size_t>(graph.AtomCount()) + 1, 0);
    std::vector<int> side {pivot};
    seen[pivot] = seen[carrier] = 1;
    for (std::size_t head = 0; head < side.size(); ++head)
        for (int v : graph.Neighbours(side[head])) {
            if (v == carrier && side[head] != pivot)
                return {};
            if (seen[v])
                continue;
            seen[v] = 1;
            side.push_back(v);
            if (static_cast<int>(side.size()) > most)
                return {};
        }
    return side;
}

} // namespace

std::vector<std::pair<int, int>> CrowdedPairs(const std::vector<rootatom>& atoms, const BondGraph& graph,
                                              double within)
{
    // Atoms binned in cubes of the distance asked: a pair closer than it
    // lies in neighbouring cubes.
    const int n = static_cast<int>(atoms.size());
    auto cube = [&](double v) { return static_cast<std::int64_t>(std::floor(v / within)); };
    auto key = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        return ((x & 0x1FFFFF) << 42) | ((y & 0x1FFFFF) << 21) | (z & 0x1FFFFF);
    };
    std::vector<std::pair<std::int64_t, int>> binned;
    binned.reserve(atoms.size());
    for (int i = 0; i < n; ++i)
        binned.push_back({key(cube(atoms[i].x), cube(atoms[i].y), cube(atoms[i].z)), i});
    std::sort(binned.begin(), binned.end());
    std::vector<std::pair<double, std::pair<int, int>>> found;
    for (int i = 0; i < n; ++i) {
        const std::int64_t x = cube(atoms[i].x), y = cube(atoms[i].y), z = cube(atoms[i].z);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const std::int64_t k = key(x + dx, y + dy, z + dz);
                    auto at = std::lower_bound(binned.begin(), binned.end(), std::make_pair(k, 0));
                    for (; at != binned.end() && at->first == k; ++at) {
                        const int j = at->second;
                        if (j <= i)
                            continue;
                        const double d2 = Distance2(At(atoms[i]), At(atoms[j]));
                        if (d2 < within * within && !WithinTwoBonds(graph, i + 1, j + 1))
                            found.push_back({d2, {i, j}});
                    }
                }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::pair<int, int>> pairs;
    for (const auto& f : found)
        pairs.push_back(f.second);
    return pairs;
}

bool UntangleCrowdedPairs(std::vector<rootatom>& atoms, const std::vector<rootbond>& bonds)
{
    const int n = static_cast<int>(atoms.size());
    const BondGraph graph(n, bonds);
    // Double, triple and aromatic bonds keep their torsions.
    std::set<std::pair<int, int>> single;
    for (const rootbond& b : bonds)
        if (!b.type.empty() && b.type[0] == '1')
            single.insert(std::minmax(b.first, b.second));
    const auto distance2 = [&](int a, int b) { return Distance2(At(atoms[a]), At(atoms[b])); };
    const double clear2 = kTurnClearance * kTurnClearance;
    // Atoms turned in all, so that a dendrimer too crowded to clear ends
    // in a time like that of its growth.
    double work = static_cast<double>(kUntangleWork) * n;
    bool moved = false;
    for (int round = 0; round < kUntangleRounds && work > 0; ++round) {
        const std::vector<std::pair<int, int>> pairs = CrowdedPairs(atoms, graph, kTurnClearance);
        bool turned = false;
        for (const auto& [a, b] : pairs) {
            const std::vector<int> path = PathBetween(graph, a + 1, b + 1);
            // The bonds nearest either atom first: they turn the least.
            const int bondsOnPath = static_cast<int>(path.size()) - 1;
            for (int step = 0; step < bondsOnPath && distance2(a, b) < clear2 && work > 0; ++step) {
                const int i = step % 2 == 0 ? step / 2 : bondsOnPath - 1 - step / 2;
                // The side of the atom at the nearer end turns.
                const bool fromA = step % 2 == 0;
                const int pivot = fromA ? path[i] : path[i + 1], carrier = fromA ? path[i + 1] : path[i];
                // An atom on the axis does not move.
                if (pivot == a + 1 || pivot == b + 1 || !single.count(std::minmax(pivot, carrier)))
                    continue;
                const std::vector<int> side = SideOf(graph, pivot, carrier, kUntangleSideMost);
                if (side.size() < 2)
                    continue;
                std::vector<char> inSide(static_cast<std::size_t>(n) + 1, 0);
                for (int v : side)
                    inSide[v] = 1;
                std::vector<int> turning, placed;
                for (int v = 1; v <= n; ++v) {
                    if (v == pivot || v == carrier)
                        continue;
                    (inSide[v] ? turning : placed).push_back(v - 1);
                }
                work -= static_cast<double>(turning.size());
                if (TurnAbout(atoms, turning, placed, pivot - 1, carrier - 1, kUntangleStates) != 0)
                    turned = moved = true;
            }
        }
        if (!turned)
            break;
    }
    return moved;
}

} // namespace velt::arborgen
