#pragma once
// Contacts between the atoms of a cell: a soft repulsion that scores the
// rotation states of growth and the candidate origin sets, and the search
// for atoms left too close. Pairs are taken with their nearest periodic
// image; a neighbour grid keeps every query local.
#include "CellChain.h"

#include <string>
#include <vector>

namespace velt::cellpack {

// A pair closer than its contact distance sigma adds
// kRepulsion * (sigma²/r² - 1)² (J): sigma is kContactFraction times the sum
// of the atoms' van der Waals radii.
constexpr double kRepulsion = 1.0e-19;
constexpr double kContactFraction = 0.75;
// After growth, atoms closer than kSpreadFraction times the sum of their
// radii are pushed apart, for at most kSpreadPasses passes.
constexpr double kSpreadFraction = 0.8;
constexpr int kSpreadPasses = 300;
// Pairs still closer than kPartFraction times the sum of their radii after
// spreading are then pushed apart alone, each push followed by holding the
// bonds and angles again (at most kHoldSweeps sweeps): pushed together with
// every pair short of kSpreadFraction, two atoms of one chain whose bonds
// hold them in place stay pressed together.
constexpr double kPartFraction = 0.66;
constexpr int kHoldSweeps = 50;
// Spreading turns a dihedral of heavy end atoms about a bond of two sp3
// atoms at most this far (radians) from its grown angle.
constexpr double kSpreadTorsion = 25.0 * 3.1415926535 / 180.0;
constexpr double kPi = 3.1415926535;
// Atoms closer than kOverlapFraction times the sum of their radii overlap
// (H-H 1.5 Å, C-H 1.81 Å, C-C 2.13 Å), of one chain as of two: the cell is
// reported as not grown apart. Closer pairs throw their atoms apart in the
// first steps of an MD run, and a run of 1 fs steps loses them.
constexpr double kOverlapFraction = 0.625;

// The van der Waals radius (Å) of an atom by the element its name begins
// with; 1.7 for an element not in the table.
double VanDerWaalsRadius(const std::string& atomName);
// Whether an atom's name begins with the element hydrogen.
bool IsHydrogen(const std::string& atomName);
// The symbol of the element of the radius table an atom's name begins with
// ("C", "Cl", "H", ...); empty when none fits.
std::string ElementSymbol(const std::string& atomName);

// The bonded neighbourhood of every atom of a chain (0-based, sorted):
// the atoms bonded to it, those one or two bonds away, and those exactly
// three bonds away. Bonds naming an atom outside the chain are left out.
struct ChainNeighbours {
    std::vector<std::vector<int>> direct, bonded, third;
};
ChainNeighbours FindNeighbours(const polymer& chain);

// The closest pair of atoms in a cell, relative to its overlap distance.
struct ClosestContact {
    int chainA = -1, atomA = -1, chainB = -1, atomB = -1; // 0-based
    double distance = 0; // Å
    // distance divided by the sum of the two radii; above any value when
    // no pair lies within reach.
    double ratio = 1e300;
    int overlaps = 0; // pairs below kOverlapFraction
    // The least distance the closest pair may keep: kOverlapFraction of
    // its radii (Å).
    double limit = 0;
};

class CellContacts {
public:
    // Lengths of 0 or below leave that axis without periodic images. The
    // templates give every chain's full bonds: pairs within a chain fewer
    // than three bonds apart have no contact.
    CellContacts(double a, double b, double c, const std::vector<polymer>& templates);

    // Places every atom that the chains hold now, except chain skip's atoms
    // marked in skipAtoms (which may be empty).
    void Place(const std::vector<polymer>& chains, int skip = -1, const std::vector<char>& skipAtoms = {});
    // The repulsion (J) between the marked atoms of chain p and every atom
    // placed.
    double Repulsion(const polymer& chain, int p, const std::vector<char>& atoms) const;
    // The closest pair among the atoms placed, over all pairs that have a
    // contact.
    ClosestContact Closest() const;
    // Pushes the atoms of pairs with a contact apart until none is closer
    // than kSpreadFraction of their radii (then kPartFraction, for the pairs
    // left closer than that alone), holding every distance of atoms
    // one or two bonds apart (bond lengths and angles) at its value; the
    // dihedrals give. Places the chains as they end.
    void Spread(std::vector<polymer>& chains);

private:
    struct Site {
        double x, y, z, radius;
        int chain, atom;
    };
    bool Excluded(int chain, int atom, int other) const;
    // Moves the atoms of every contact closer than fraction times the sum
    // of radii apart by part of the gap, lighter atoms more; the largest
    // gap (Å).
    double Push(std::vector<polymer>& chains, double fraction);
    template <class Visit>
    void Near(double x, double y, double z, Visit visit) const;
    void Wrap(double& x, double& y, double& z) const;
    double Image(double d, int axis) const;

    double m_length[3];
    int m_cells[3];
    double m_reach; // the largest contact distance
    std::vector<Site> m_sites;
    std::vector<int> m_first, m_next; // per grid cell, per site
    std::vector<std::vector<double>> m_radii; // per chain, per atom
    // Per chain, per atom: the atoms one or two bonds away, sorted (0-based).
    std::vector<std::vector<std::vector<int>>> m_bonded;
    // Per chain, per atom: the atoms three bonds away, sorted; their
    // distance is the dihedral's, which spreading leaves alone.
    std::vector<std::vector<std::vector<int>>> m_third;
    // Per chain, per atom: the one atom it is bonded to, or -1 for an atom
    // of several bonds (or none).
    std::vector<std::vector<int>> m_anchor;
    // Per chain, per atom: the atoms bonded to it.
    std::vector<std::vector<std::vector<int>>> m_direct;
};

} // namespace velt::cellpack
