#pragma once
// Relaxation of a grown cell: a minimisation that parts the atoms left too
// close while the chains keep their bond lengths, angles and flat rings.
// Growth chooses among few rotation states and spreading moves only the
// closest pairs; the many atoms left just inside their contact distance
// hold energy that an MD run would release as heat in its first steps.
#include "CellChain.h"

#include <vector>

namespace velt::cellpack {

// Pairs of atoms of different chains, and of one chain four or more bonds
// apart, closer than kWallFraction times the sum of their van der Waals
// radii (H-H 2.4 Å, C-H 2.9 Å, C-C 3.4 Å, near where a force field's
// repulsion sets in) repel by kWallDepth ((contact/r)^6 - 1)² (kcal/mol):
// the repulsive part of a Lennard-Jones pair, steep enough that no pair is
// left pressed together for the sake of many slight contacts.
constexpr double kWallFraction = 1.0;
constexpr double kWallDepth = 0.1; // kcal/mol
// Atoms one or two bonds apart are held at their grown distance by
// kHoldStiffness (r - r0)², and set back to it exactly afterwards: stiff,
// so that the walls turn the dihedrals rather than bend what is set back.
constexpr double kHoldStiffness = 20000.0; // kcal/mol/Å²

struct RelaxOutcome {
    int iterations = 0;
    double energy = 0; // kcal/mol at the end
    double largestForce = 0; // kcal/mol/Å at the end
};

class CellRelaxation {
public:
    // Lengths of 0 or below leave that axis without periodic images. The
    // templates give every chain's full bonds.
    CellRelaxation(double a, double b, double c, const std::vector<polymer>& templates);

    // Moves the atoms the chains hold now to a minimum of the walls, the
    // torsion energies about bonds between two sp3 atoms (the growth's
    // threefold barrier and gauche energy) and the held distances; then sets
    // the held distances back exactly. The origins and the cell stay.
    RelaxOutcome Relax(std::vector<polymer>& chains) const;
    // The walls' energy (kcal/mol) of the atoms the chains hold now.
    double WallEnergy(const std::vector<polymer>& chains) const;

private:
    struct System;
    System Gather(const std::vector<polymer>& chains) const;

    double m_length[3];
    std::vector<std::vector<double>> m_radii; // per chain, per atom
    std::vector<std::vector<char>> m_heavy;
    std::vector<std::vector<std::vector<int>>> m_direct, m_bonded, m_third;
};

} // namespace velt::cellpack
