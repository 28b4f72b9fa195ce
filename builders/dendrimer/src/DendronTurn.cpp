#include "DendronTurn.h"

#include <algorithm>
#include <cmath>

namespace velt::arborgen {

using molrec::rootatom;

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
                 int pivotAtom, int carrierAtom)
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
    for (int state = 0; state < kTurnStates; ++state) {
        const double angle = 2 * pi * state / kTurnStates;
        const double c = std::cos(angle), s = std::sin(angle);
        double closest2 = kTurnClearance * kTurnClearance, overlap = 0;
        for (const Point& m : moved) {
            const Point p = Turned(m, u, c, s);
            for (const Point& q : placed) {
                const double d2 = Distance2(p, q);
                if (d2 >= kTurnReach * kTurnReach)
                    continue;
                closest2 = std::min(closest2, d2);
                const double gap = kTurnReach - std::sqrt(d2);
                overlap += gap * gap;
            }
        }
        const double clear = std::sqrt(closest2);
        if (clear > bestClear + 1e-9 || (clear > bestClear - 1e-9 && overlap < bestOverlap - 1e-9)) {
            best = state;
            bestClear = clear;
            bestOverlap = overlap;
        }
    }
    if (best == 0)
        return 0;
    const double angle = 2 * pi * best / kTurnStates;
    const double c = std::cos(angle), s = std::sin(angle);
    for (std::size_t k = 0; k < movedAtoms.size(); ++k) {
        const Point p = Turned(moved[k], u, c, s);
        rootatom& a = atoms[movedAtoms[k]];
        a.x = pivot.x + p.x;
        a.y = pivot.y + p.y;
        a.z = pivot.z + p.z;
    }
    return 360.0 * best / kTurnStates;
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

} // namespace velt::arborgen
