#include "CellRelaxation.h"
#include "CellContacts.h"
#include "CellTorsions.h"

#include "molrec/Vec3.h"

#include <algorithm>
#include <cmath>

namespace velt::cellpack {

namespace {

// The minimiser (FIRE) in units of kcal/mol, Å and unit masses: its time
// steps (short enough for the stiff held distances), how often it may
// step, and the largest force (kcal/mol/Å) at which it ends.
constexpr double kFirstStep = 0.002;
constexpr double kLargestStep = 0.002;
constexpr int kRelaxIterations = 8000;
constexpr double kForceTolerance = 0.05;
constexpr double kLargestMove = 0.1; // Å
// The pair list reaches this far beyond the widest wall; it is rebuilt
// when an atom has moved half of it.
constexpr double kSkin = 1.0;

} // namespace

// The terms of a relaxation, named outside the anonymous namespace since
// the relaxation's system holds them.
namespace relaxation {

struct Held {
    int i, j;
    double length;
};

struct Torsion {
    int i, a, b, j;
    double barrier, gauche; // kcal/mol
};

struct Pair {
    int i, j;
    double contact;
};

} // namespace relaxation

using relaxation::Held;
using relaxation::Pair;
using relaxation::Torsion;

struct CellRelaxation::System {
    int n = 0;
    std::vector<double> x; // Å, 3 per atom, chain origins added
    std::vector<double> radius, mass;
    std::vector<int> chain, local;
    std::vector<std::size_t> offset; // the first atom of every chain
    std::vector<Held> held;
    std::vector<Torsion> torsions;
};

CellRelaxation::CellRelaxation(double a, double b, double c, const std::vector<polymer>& templates)
    : m_length {a, b, c}
{
    for (const polymer& chain : templates) {
        ChainNeighbours near = FindNeighbours(chain);
        std::vector<double> radii;
        std::vector<char> heavy;
        for (const molrec::rootatom& atom : chain.atoms) {
            radii.push_back(VanDerWaalsRadius(atom.name));
            heavy.push_back(!IsHydrogen(atom.name));
        }
        m_radii.push_back(std::move(radii));
        m_heavy.push_back(std::move(heavy));
        m_direct.push_back(std::move(near.direct));
        m_bonded.push_back(std::move(near.bonded));
        m_third.push_back(std::move(near.third));
    }
}

CellRelaxation::System CellRelaxation::Gather(const std::vector<polymer>& chains) const
{
    System s;
    for (std::size_t p = 0; p < chains.size(); ++p) {
        const polymer& chain = chains[p];
        const int count = std::max(chain.atomCount, 0);
        s.offset.push_back(static_cast<std::size_t>(s.n));
        const double origin[3] = {chain.X * m_length[0], chain.Y * m_length[1], chain.Z * m_length[2]};
        for (int i = 0; i < count; ++i) {
            const molrec::rootatom& atom = chain.atoms[i];
            s.x.insert(s.x.end(), {atom.x + origin[0], atom.y + origin[1], atom.z + origin[2]});
            s.radius.push_back(m_radii[p][i]);
            s.mass.push_back(std::max(atom.mass, 1e-3));
            s.chain.push_back(static_cast<int>(p));
            s.local.push_back(i);
        }
        s.n += count;
        const int base = static_cast<int>(s.offset.back());
        for (int i = 0; i < count; ++i)
            for (int j : m_bonded[p][i])
                if (j > i && j < count) {
                    const molrec::rootatom &u = chain.atoms[i], &v = chain.atoms[j];
                    s.held.push_back({base + i, base + j, std::hypot(u.x - v.x, u.y - v.y, u.z - v.z)});
                }
        // The growth's torsion energy about every bond of two sp3 atoms: a
        // threefold barrier shared by its nine dihedrals, and a gauche
        // energy for those of two heavy end atoms.
        const std::vector<std::vector<int>>& direct = m_direct[p];
        const double barrier = kTorsionBarrier / kKcalPerMol / 9, gauche = kGaucheEnergy / kKcalPerMol / 0.75;
        for (int a = 0; a < count; ++a) {
            if (direct[a].size() != 4)
                continue;
            for (int b : direct[a]) {
                if (b <= a || b >= count || direct[b].size() != 4)
                    continue;
                for (int i : direct[a])
                    for (int j : direct[b])
                        if (i != b && j != a && i < count && j < count)
                            s.torsions.push_back({base + i, base + a, base + b, base + j, barrier,
                                                  m_heavy[p][i] && m_heavy[p][j] ? gauche : 0.0});
            }
        }
    }
    return s;
}

namespace {

struct Geometry {
    double length[3];

    double Image(double d, int axis) const
    {
        return length[axis] > 0 ? d - length[axis] * std::round(d / length[axis]) : d;
    }
};

} // namespace

namespace {

// Every pair of atoms with a wall that lies within reach (Å) beyond its
// contact distance, each once, found through a grid of cells at least the
// widest wall plus reach wide.
std::vector<Pair> FindPairs(const std::vector<double>& x, const std::vector<double>& radius,
                            const std::vector<int>& chain, const std::vector<int>& local, const Geometry& g,
                            const std::vector<std::vector<std::vector<int>>>& bonded,
                            const std::vector<std::vector<std::vector<int>>>& third, double reach)
{
    const int n = static_cast<int>(radius.size());
    double widest = 0;
    for (double r : radius)
        widest = std::max(widest, r);
    const double cutoff = 2 * kWallFraction * widest + reach;
    int cells[3];
    std::vector<int> cellOf(n);
    for (int k = 0; k < 3; ++k)
        cells[k] = g.length[k] > 0 ? std::max(1, static_cast<int>(g.length[k] / cutoff)) : 1;
    std::vector<int> first(static_cast<std::size_t>(cells[0]) * cells[1] * cells[2], -1), next(n, -1);
    auto index = [&](double v, int k) {
        if (g.length[k] <= 0)
            return 0;
        const double w = v - g.length[k] * std::floor(v / g.length[k]);
        return std::clamp(static_cast<int>(w / g.length[k] * cells[k]), 0, cells[k] - 1);
    };
    // Atoms are linked in reverse, so that every cell lists its atoms in
    // rising order.
    for (int i = n - 1; i >= 0; --i) {
        const int c = (index(x[3 * i], 0) * cells[1] + index(x[3 * i + 1], 1)) * cells[2] + index(x[3 * i + 2], 2);
        cellOf[i] = c;
        next[i] = first[c];
        first[c] = i;
    }
    std::vector<Pair> pairs;
    for (int i = 0; i < n; ++i) {
        int own[3] = {cellOf[i] / (cells[1] * cells[2]), cellOf[i] / cells[2] % cells[1], cellOf[i] % cells[2]};
        // The cells to visit along each axis, each once however few the
        // axis has.
        int visit[3][3], counts[3];
        for (int k = 0; k < 3; ++k) {
            if (cells[k] >= 3) {
                visit[k][0] = (own[k] + cells[k] - 1) % cells[k];
                visit[k][1] = own[k];
                visit[k][2] = (own[k] + 1) % cells[k];
                counts[k] = 3;
            } else {
                for (int c = 0; c < cells[k]; ++c)
                    visit[k][c] = c;
                counts[k] = cells[k];
            }
        }
        const std::vector<int>& near = bonded[chain[i]][local[i]];
        const std::vector<int>& far = third[chain[i]][local[i]];
        for (int u = 0; u < counts[0]; ++u)
            for (int v = 0; v < counts[1]; ++v)
                for (int w = 0; w < counts[2]; ++w)
                    for (int j = first[(visit[0][u] * cells[1] + visit[1][v]) * cells[2] + visit[2][w]]; j >= 0;
                         j = next[j]) {
                        if (j <= i)
                            continue;
                        // Atoms three bonds apart stand as their dihedral
                        // does; the torsion energy holds them.
                        if (chain[j] == chain[i] && (std::binary_search(near.begin(), near.end(), local[j]) ||
                                                     std::binary_search(far.begin(), far.end(), local[j])))
                            continue;
                        const double contact = kWallFraction * (radius[i] + radius[j]);
                        double r2 = 0;
                        for (int k = 0; k < 3; ++k) {
                            const double d = g.Image(x[3 * i + k] - x[3 * j + k], k);
                            r2 += d * d;
                        }
                        if (r2 < (contact + reach) * (contact + reach))
                            pairs.push_back({i, j, contact});
                    }
    }
    return pairs;
}

// The walls' energy; their forces are subtracted from grad when given.
double WallTerms(const std::vector<double>& x, const std::vector<Pair>& pairs, const Geometry& g,
                 std::vector<double>* grad)
{
    double energy = 0;
    for (const Pair& pair : pairs) {
        double d[3], r2 = 0;
        for (int k = 0; k < 3; ++k) {
            d[k] = g.Image(x[3 * pair.i + k] - x[3 * pair.j + k], k);
            r2 += d[k] * d[k];
        }
        if (r2 >= pair.contact * pair.contact)
            continue;
        double r = std::sqrt(r2);
        if (r < 1e-9) {
            // Coinciding atoms part along x.
            d[0] = 1, d[1] = d[2] = 0, r = 1e-9, r2 = 1e-18;
        }
        const double s2 = pair.contact * pair.contact / r2, s6 = s2 * s2 * s2;
        energy += kWallDepth * (s6 - 1) * (s6 - 1);
        if (!grad)
            continue;
        const double f = -12 * kWallDepth * (s6 - 1) * s6 / r2; // dE/dr over r
        for (int k = 0; k < 3; ++k) {
            (*grad)[3 * pair.i + k] += f * d[k];
            (*grad)[3 * pair.j + k] -= f * d[k];
        }
    }
    return energy;
}

double HeldTerms(const std::vector<double>& x, const std::vector<Held>& held, std::vector<double>& grad)
{
    double energy = 0;
    for (const Held& h : held) {
        const double d[3] = {x[3 * h.i] - x[3 * h.j], x[3 * h.i + 1] - x[3 * h.j + 1], x[3 * h.i + 2] - x[3 * h.j + 2]};
        const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        if (r < 1e-12)
            continue;
        const double stretch = r - h.length;
        energy += kHoldStiffness * stretch * stretch;
        const double f = 2 * kHoldStiffness * stretch / r;
        for (int k = 0; k < 3; ++k) {
            grad[3 * h.i + k] += f * d[k];
            grad[3 * h.j + k] -= f * d[k];
        }
    }
    return energy;
}

double TorsionTerms(const std::vector<double>& x, const std::vector<Torsion>& torsions, std::vector<double>& grad)
{
    using molrec::Cross;
    using molrec::Dot;
    using molrec::Vec;
    auto at = [&](int i) { return Vec {x[3 * i], x[3 * i + 1], x[3 * i + 2]}; };
    double energy = 0;
    for (const Torsion& t : torsions) {
        const Vec b1 = at(t.a) - at(t.i), b2 = at(t.b) - at(t.a), b3 = at(t.j) - at(t.b);
        const Vec m = Cross(b1, b2), n = Cross(b2, b3);
        const double mm = Dot(m, m), nn = Dot(n, n), bb = Dot(b2, b2);
        if (mm < 1e-12 || nn < 1e-12 || bb < 1e-12)
            continue;
        const double lb = std::sqrt(bb);
        const double phi = std::atan2(lb * Dot(b1, n), Dot(m, n));
        energy += 0.5 * t.barrier * (1 + std::cos(3 * phi)) + 0.5 * t.gauche * (1 + std::cos(phi));
        const double dEdPhi = -1.5 * t.barrier * std::sin(3 * phi) - 0.5 * t.gauche * std::sin(phi);
        // The gradient of the dihedral by its end atoms; the middle atoms'
        // keep the sum zero and the bond's turn free.
        const Vec gi = m * (-lb / mm), gj = n * (lb / nn);
        const double s1 = Dot(b1, b2) / bb, s3 = Dot(b3, b2) / bb;
        const Vec ga = gi * (-1 - s1) + gj * s3, gb = gj * (-1 - s3) + gi * s1;
        const Vec* g[4] = {&gi, &ga, &gb, &gj};
        const int atoms[4] = {t.i, t.a, t.b, t.j};
        for (int q = 0; q < 4; ++q) {
            grad[3 * atoms[q]] += dEdPhi * g[q]->x;
            grad[3 * atoms[q] + 1] += dEdPhi * g[q]->y;
            grad[3 * atoms[q] + 2] += dEdPhi * g[q]->z;
        }
    }
    return energy;
}

// Sets every held distance back to its length, the lighter atom moving
// more, sweep after sweep until none is off by more than 1e-7 Å.
void HoldExactly(std::vector<double>& x, const std::vector<Held>& held, const std::vector<double>& mass)
{
    for (int sweep = 0; sweep < 1000; ++sweep) {
        double worst = 0;
        for (const Held& h : held) {
            double d[3] = {x[3 * h.j] - x[3 * h.i], x[3 * h.j + 1] - x[3 * h.i + 1], x[3 * h.j + 2] - x[3 * h.i + 2]};
            const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (r < 1e-12)
                continue;
            worst = std::max(worst, std::fabs(r - h.length));
            const double wi = 1 / mass[h.i], wj = 1 / mass[h.j];
            const double f = (r - h.length) / r / (wi + wj);
            for (int k = 0; k < 3; ++k) {
                x[3 * h.i + k] += f * wi * d[k];
                x[3 * h.j + k] -= f * wj * d[k];
            }
        }
        if (worst <= 1e-7)
            return;
    }
}

} // namespace

double CellRelaxation::WallEnergy(const std::vector<polymer>& chains) const
{
    const System s = Gather(chains);
    const Geometry g {{m_length[0], m_length[1], m_length[2]}};
    const std::vector<Pair> pairs = FindPairs(s.x, s.radius, s.chain, s.local, g, m_bonded, m_third, 0.0);
    return WallTerms(s.x, pairs, g, nullptr);
}

RelaxOutcome CellRelaxation::Relax(std::vector<polymer>& chains) const
{
    System s = Gather(chains);
    const Geometry g {{m_length[0], m_length[1], m_length[2]}};
    const std::size_t size = s.x.size();
    std::vector<double> grad(size), v(size, 0.0), listed = s.x;
    std::vector<Pair> pairs = FindPairs(s.x, s.radius, s.chain, s.local, g, m_bonded, m_third, kSkin);
    auto evaluate = [&]() {
        std::fill(grad.begin(), grad.end(), 0.0);
        return WallTerms(s.x, pairs, g, &grad) + HeldTerms(s.x, s.held, grad) + TorsionTerms(s.x, s.torsions, grad);
    };
    auto largestForce = [&]() {
        double largest = 0;
        for (std::size_t i = 0; i < size; i += 3)
            largest = std::max(largest, grad[i] * grad[i] + grad[i + 1] * grad[i + 1] + grad[i + 2] * grad[i + 2]);
        return std::sqrt(largest);
    };
    // FIRE: steps of damped motion down the forces, the velocity turned
    // towards the force while the motion goes downhill, stopped when it
    // goes uphill.
    constexpr double kStartMixing = 0.1;
    double dt = kFirstStep, mixing = kStartMixing;
    int downhill = 0;
    RelaxOutcome outcome;
    outcome.energy = evaluate();
    for (; outcome.iterations < kRelaxIterations; ++outcome.iterations) {
        if (largestForce() < kForceTolerance)
            break;
        double power = 0, vv = 0, ff = 0;
        for (std::size_t i = 0; i < size; ++i) {
            power -= grad[i] * v[i];
            vv += v[i] * v[i];
            ff += grad[i] * grad[i];
        }
        if (power > 0) {
            const double scale = ff > 0 ? mixing * std::sqrt(vv / ff) : 0.0;
            for (std::size_t i = 0; i < size; ++i)
                v[i] = (1 - mixing) * v[i] - scale * grad[i];
            if (++downhill > 5) {
                dt = std::min(dt * 1.1, kLargestStep);
                mixing *= 0.99;
            }
        } else {
            std::fill(v.begin(), v.end(), 0.0);
            dt *= 0.5;
            mixing = kStartMixing;
            downhill = 0;
        }
        double moved = 0;
        for (std::size_t i = 0; i < size; ++i)
            v[i] -= dt * grad[i];
        // No atom moves further than kLargestMove in a step: a steep wall
        // would otherwise throw it through its neighbours.
        for (std::size_t i = 0; i < size; i += 3) {
            const double step = dt * std::sqrt(v[i] * v[i] + v[i + 1] * v[i + 1] + v[i + 2] * v[i + 2]);
            const double scale = step > kLargestMove ? kLargestMove / step : 1.0;
            for (std::size_t k = i; k < i + 3; ++k)
                s.x[k] += scale * dt * v[k];
        }
        for (std::size_t i = 0; i < size; i += 3) {
            const double dx = s.x[i] - listed[i], dy = s.x[i + 1] - listed[i + 1], dz = s.x[i + 2] - listed[i + 2];
            moved = std::max(moved, dx * dx + dy * dy + dz * dz);
        }
        if (moved > 0.25 * kSkin * kSkin) {
            pairs = FindPairs(s.x, s.radius, s.chain, s.local, g, m_bonded, m_third, kSkin);
            listed = s.x;
        }
        outcome.energy = evaluate();
    }
    outcome.largestForce = largestForce();
    HoldExactly(s.x, s.held, s.mass);
    for (int i = 0; i < s.n; ++i) {
        polymer& chain = chains[s.chain[i]];
        molrec::rootatom& atom = chain.atoms[s.local[i]];
        atom.x = s.x[3 * i] - chain.X * m_length[0];
        atom.y = s.x[3 * i + 1] - chain.Y * m_length[1];
        atom.z = s.x[3 * i + 2] - chain.Z * m_length[2];
    }
    return outcome;
}

} // namespace velt::cellpack
