#pragma once
// A position or direction in Å, with the few operations the builders'
// geometry needs.
#include "molrec/MolRecord.h"

#include <cmath>
#include <vector>

namespace velt::molrec {

struct Vec {
    double x, y, z;
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator*(double s) const { return {x * s, y * s, z * s}; }
};

inline double Dot(const Vec& a, const Vec& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vec Cross(const Vec& a, const Vec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double Norm(const Vec& a)
{
    return std::sqrt(Dot(a, a));
}

// The position of atom i (1-based).
inline Vec Position(const std::vector<rootatom>& atoms, int i)
{
    const rootatom& a = atoms[i - 1];
    return {a.x, a.y, a.z};
}

} // namespace velt::molrec
