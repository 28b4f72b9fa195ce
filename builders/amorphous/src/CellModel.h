#pragma once
// The force field a grown cell is relaxed with, so that the cell starts near
// rest for the model an MD run gives it: the all-atom OPLS-AA terms that the
// shipped Alkane and Polystyrene libraries hold for hydrocarbon chains, by
// each atom's element and number of bonded neighbours (the keys the priority
// rules choose those libraries by). What those libraries do not hold keeps
// the grown geometry: such bonds and angles are held at their grown values,
// bonds between two sp3 atoms take the growth's torsion rule, and atoms of
// other elements take Lennard-Jones sizes from their van der Waals radii.
#include "CellChain.h"

#include <vector>

namespace velt::cellpack {

// Atoms three bonds apart interact at this share of their Lennard-Jones and
// Coulomb terms; atoms one or two bonds apart not at all.
constexpr double kOneFourWeight = 0.5;
// kcal/mol Å per e²: the Coulomb term is kCoulombConstant q1 q2 / r.
constexpr double kCoulombConstant = 332.06371;

// k (r - r0)²: kcal/mol/Å², Å.
struct BondTerm {
    int i, j;
    double k, r0;
};
// k (θ - θ0)²: kcal/mol/rad², radians.
struct AngleTerm {
    int i, j, l;
    double k, theta0;
};
// V1/2 (1 + cos φ) + V2/2 (1 - cos 2φ) + V3/2 (1 + cos 3φ), kcal/mol.
struct TorsionTerm {
    int i, j, k, l;
    double v1, v2, v3;
};

// The terms of one chain; atom numbers 0-based within it.
struct ChainModel {
    // Lennard-Jones sigma (Å) and epsilon (kcal/mol), geometric means for
    // a pair, and the charge (e) of every atom.
    std::vector<double> sigma, epsilon, charge;
    std::vector<BondTerm> bonds;
    std::vector<AngleTerm> angles;
    std::vector<TorsionTerm> torsions;
    // Per atom, sorted: atoms one or two bonds away (no pair term) and
    // atoms three bonds away (pair terms at kOneFourWeight).
    std::vector<std::vector<int>> excluded, oneFour;
    // How many bonds and angles kept their grown values for want of a
    // library's (an atom the libraries do not type, a ring bond of another
    // type).
    int grownBonds = 0, grownAngles = 0;
};

// The terms of a full chain as it stands: rest values that the libraries
// do not give are taken from its present geometry.
ChainModel ModelOfChain(const polymer& chain);

} // namespace velt::cellpack
