#pragma once
// The torsion energy of a rotation state, by a rotational-isomeric rule for
// a bond between two atoms of four bonds each (sp3): a threefold barrier
// spread over the bond's dihedrals, and a gauche energy for every dihedral
// whose two end atoms are heavy (not hydrogen). Other bonds have none: their
// states are told apart by the repulsion alone.
#include "CellChain.h"

#include <vector>

namespace velt::cellpack {

// 1 kcal/mol in J per molecule.
constexpr double kKcalPerMol = 4184.0 / 6.0221415e23;
// Staggered to eclipsed, about ethane's 2.9 kcal/mol and an alkane force
// field's 3.1.
constexpr double kTorsionBarrier = 3.0 * kKcalPerMol;
// Gauche over trans for a pair of heavy end atoms, butane's 0.6 kcal/mol
// (polyethylene's rotational-isomeric 0.5, the shipped alkane torsions'
// 1.2); the repulsion adds the clash of two opposite gauche states.
constexpr double kGaucheEnergy = 0.6 * kKcalPerMol;

class TorsionRule {
public:
    // The templates give every chain's full bonds.
    explicit TorsionRule(const std::vector<polymer>& templates);

    // The torsion energy (J) about the entry's bond of chain p as its atoms
    // stand, over the atoms grown so far; 0 for a bond the rule leaves out.
    double Energy(const polymer& chain, int p, const molrec::rootrb& entry) const;

private:
    std::vector<std::vector<std::vector<int>>> m_neighbours; // per chain, per atom (0-based)
    std::vector<std::vector<char>> m_heavy; // per chain, per atom
};

// The signed dihedral i-a-b-j (radians) of four positions.
double DihedralAngle(const molrec::rootatom& i, const molrec::rootatom& a, const molrec::rootatom& b,
                     const molrec::rootatom& j);

} // namespace velt::cellpack
