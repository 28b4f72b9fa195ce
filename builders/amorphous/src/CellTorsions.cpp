#include "CellTorsions.h"

#include "CellContacts.h"

#include "molrec/Vec3.h"

#include <cmath>

namespace velt::cellpack {

using molrec::Cross;
using molrec::Dot;
using molrec::Vec;

double DihedralAngle(const molrec::rootatom& i, const molrec::rootatom& a, const molrec::rootatom& b,
                     const molrec::rootatom& j)
{
    const Vec pi {i.x, i.y, i.z}, pa {a.x, a.y, a.z}, pb {b.x, b.y, b.z}, pj {j.x, j.y, j.z};
    const Vec u1 = pa - pi, u2 = pb - pa, u3 = pj - pb;
    const Vec n1 = Cross(u1, u2), n2 = Cross(u2, u3);
    return std::atan2(std::sqrt(Dot(u2, u2)) * Dot(u1, n2), Dot(n1, n2));
}

TorsionRule::TorsionRule(const std::vector<polymer>& templates)
{
    for (const polymer& chain : templates) {
        const int n = static_cast<int>(chain.atoms.size());
        std::vector<std::vector<int>> neighbours(n);
        for (const molrec::rootbond& bond : chain.bonds) {
            const int i = bond.first - 1, j = bond.second - 1;
            if (i < 0 || j < 0 || i >= n || j >= n || i == j)
                continue;
            neighbours[i].push_back(j);
            neighbours[j].push_back(i);
        }
        std::vector<char> heavy(n);
        for (int i = 0; i < n; ++i)
            heavy[i] = !IsHydrogen(chain.atoms[i].name);
        m_neighbours.push_back(std::move(neighbours));
        m_heavy.push_back(std::move(heavy));
    }
}

double TorsionRule::Energy(const polymer& chain, int p, const molrec::rootrb& entry) const
{
    const std::vector<std::vector<int>>& neighbours = m_neighbours[p];
    const int a = entry.a - 1, b = entry.b - 1;
    const int n = static_cast<int>(neighbours.size());
    if (a < 0 || b < 0 || a >= n || b >= n || neighbours[a].size() != 4 || neighbours[b].size() != 4)
        return 0;
    // Nine dihedrals share the barrier; the gauche energy is V (1 + cos φ)
    // with 0.75 V = kGaucheEnergy at ±60 degrees and 0 at 180.
    const double barrier = kTorsionBarrier / 9;
    const double gauche = kGaucheEnergy / 0.75;
    double energy = 0;
    for (int i : neighbours[a]) {
        if (i == b || i >= chain.atomCount)
            continue;
        for (int j : neighbours[b]) {
            if (j == a || j >= chain.atomCount)
                continue;
            const double phi = DihedralAngle(chain.atoms[i], chain.atoms[a], chain.atoms[b], chain.atoms[j]);
            energy += 0.5 * barrier * (1 + std::cos(3 * phi));
            if (m_heavy[p][i] && m_heavy[p][j])
                energy += 0.5 * gauche * (1 + std::cos(phi));
        }
    }
    return energy;
}

} // namespace velt::cellpack
