#pragma once
// Keeping atoms of different molecules apart while the cell wizards place
// copies: two atoms may come no closer than kContactFraction times the sum
// of their van der Waals radii, periodic images included.
#include "VeltBS/Vertex3D.h"

#include <cstddef>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {
class DbMolecule;
}

namespace velt::building {

constexpr double kContactFraction = 0.75;
// A hydrogen bond: H···O 1.80 Å.
constexpr double kHydrogenBondFraction = 0.66;

// What a cell wizard's build came to. Crowded: the count does not fit the
// cell without atoms of different molecules touching.
struct CellFill {
    enum Outcome { kBuilt, kRefused, kCrowded } outcome = kRefused;
    explicit operator bool() const { return outcome == kBuilt; }
};

// Å: the van der Waals radius of the element an atom name stands for (a
// force field's name such as HO, which no element has, that of its
// capital); 1.7 for a name that is no element.
double VanDerWaalsRadius(const char* atomName);

// The radii of a molecule's atoms, in atom order.
std::vector<double> VanDerWaalsRadii(const velt::db::DbMolecule& molecule);

// The atoms placed so far in a periodic cell, binned so that a new
// molecule is checked against its neighbourhood only.
class ContactGrid {
public:
    using Vertex3D = velt::base::Vertex3D;

    // h: the cell matrix (Cartesian = h · fractions); largestRadius: the
    // largest radius that will be added or asked about.
    ContactGrid(const double h[3][3], double largestRadius);

    // Whether atoms at these fractions with these radii keep their distance
    // to every atom added so far, but owner skip's. With charges (e, one per
    // atom) a hydrogen of at least +0.2 e and a negative atom need only keep
    // kHydrogenBondFraction.
    bool Fits(const std::vector<Vertex3D>& fractions, const std::vector<double>& radii,
              const std::vector<double>& charges = {}, int skip = -1) const;
    // Å²: how far atoms at these fractions reach into the contact distance
    // of the atoms added (but owner skip's), the sum of (limit - d)² over
    // the pairs closer than Fits() allows; 0 exactly when they fit.
    double Overlap(const std::vector<Vertex3D>& fractions, const std::vector<double>& radii,
                   const std::vector<double>& charges = {}, int skip = -1) const;
    // charges (e, one per atom, or none: all 0) are kept for PairEnergy();
    // owner names the atoms for Remove().
    void Add(const std::vector<Vertex3D>& fractions, const std::vector<double>& radii,
             const std::vector<double>& charges = {}, int owner = -1);
    // Takes the atoms of owner (added at these fractions) out again; Undo
    // takes back nothing added before.
    void Remove(const std::vector<Vertex3D>& fractions, int owner);
    // kcal/mol: a pair energy that judges turns of a copy, of atoms at these
    // fractions with every atom added so far (but owner skip's) within
    // cutoff (Å, nearest images only): Coulomb with the charges, and between
    // atoms other than hydrogens 0.6 ((R1 + R2) / r)^12 of their radii.
    double PairEnergy(const std::vector<Vertex3D>& fractions, const std::vector<double>& radii,
                      const std::vector<double>& charges, double cutoff, int skip = -1) const;
    // Takes back the last count atoms added.
    void Undo(std::size_t count);
    // Adds the atoms when they fit; false, adding nothing, when not.
    bool TryAdd(const std::vector<Vertex3D>& fractions, const std::vector<double>& radii);

private:
    // Plain doubles: the searches run over many of them.
    struct Entry {
        double fx, fy, fz; // wrapped into [0, 1)
        double radius;
        double charge;
        int owner;
    };
    int BinOf(const Vertex3D& wrapped, int axis) const;
    size_t BinIndex(const Vertex3D& wrapped) const;
    // Sums (limit - d)² over the atoms too close to one at f; with stop,
    // ends at the first such atom (the sum then only tells that one is).
    double Intrusion(const Vertex3D& f, double radius, double charge, int skip, bool stop) const;

    double m_h[3][3];
    bool m_orthogonal;
    int m_n[3];
    double m_height[3]; // Å between the cell's opposite faces
    std::vector<std::vector<Entry>> m_bins;
    std::vector<std::size_t> m_added; // the bin of every atom added, in order
};

} // namespace velt::building

#pragma GCC visibility pop
