#pragma once
// The Monte Carlo kernel: Metropolis moves of rigid units (the bonded parts
// of the molecules; an unbonded atom is a unit of its own) in a periodic,
// possibly triclinic cell, with Lennard-Jones and Coulomb pairs under a
// cut-off found through cell lists. Energies are in kcal/mol.
#include "VeltMc/PotentialSet.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace velt::db {
class KesDbMolCrystal;
class DbAtomV;
}

namespace velt::mc {

struct McSettings {
    double temperature = 300.0; // K
    double cutoff = 10.0; // Å
    std::array<double, 3> delta {0.1, 0.1, 0.1}; // largest translation, cell fractions
    bool translation = true, rotation = true, twist = true;
    bool inter14 = true; // 1-4 pairs count, scaled; else they are left out like 1-2 and 1-3
    double scaling14 = 0.5;
    std::uint64_t seed = 20261215;
};

enum MoveKind { kTranslation = 0, kRotation = 1, kTwist = 2, kMoveKinds = 3 };

class McSystem {
public:
    using Vec = std::array<double, 3>;

    // Takes the crystal's atoms (it must outlive this object for Store).
    // Throws McFileError for a cell without a matrix, a cut-off longer than
    // half the narrowest cell width, or an atom the set has no entry for.
    McSystem(velt::db::KesDbMolCrystal& crystal, const PotentialSet& set, const McSettings& settings);

    // One trial move of a unit chosen at random; true when accepted.
    bool TrialMove();
    // As many trial moves as there are units.
    void Sweep();

    // The energy kept up to date by the accepted moves, and the same
    // recomputed from scratch.
    double KeptEnergy() const { return m_energy; }
    double TotalEnergy() const;
    // Each atom's share of the energy (half of each of its pairs, and its
    // share of the tail beyond the cut-off).
    void AtomEnergies(std::vector<double>& out) const;

    // Positions back into the crystal as cell fractions, each unit whole
    // with its centre of mass inside the cell.
    void Store() const;
    // Cartesian positions (Å), units whole, centres of mass inside the cell.
    std::vector<Vec> WrappedUnits() const;

    int AtomCount() const { return static_cast<int>(m_pos.size()); }
    const velt::db::DbAtomV* AtomAt(int i) const { return m_atoms[std::size_t(i)]; }
    int UnitCount() const { return static_cast<int>(m_units.size()); }
    long Attempts(int kind) const { return m_attempts[kind]; }
    long Accepted(int kind) const { return m_accepted[kind]; }
    const double (&Hmatrix() const)[3][3] { return m_h; }
    double Volume() const;

    // Pair energy of two atom kinds at squared distance r2 (0 beyond the
    // cut-off); the Lennard-Jones part is shifted to zero there. The energies
    // above add the attraction beyond the cut-off as the MD engine does: the
    // tail of a cell filled evenly, constant in a cell of constant shape.
    double PairEnergy(int ti, int tj, double qi, double qj, double r2) const;

private:
    struct Unit {
        int first = 0, count = 0;
        // Rotatable bonds: the two atoms of the axis and the atoms on the
        // smaller side, which a twist turns.
        struct Twist {
            int b = 0, c = 0;
            std::vector<int> side;
        };
        std::vector<Twist> twists;
    };

    void Bin(int atom);
    void Unbin(int atom);
    void Locate(const Vec& r, Vec& wrapped, std::array<int, 3>& bin) const;
    // Atom i at pos with every atom that is not marked moving: pairs inside
    // its unit by their bond distance (1-2 and 1-3 none, 1-4 weighted).
    double AtomEnergy(int i, const Vec& pos) const;
    // The moving atoms at the given positions with the others.
    double MovingEnergy(const Vec* pos) const;
    double Uniform() { return m_uniform(m_rng); }

    McSettings m_s;
    velt::db::KesDbMolCrystal& m_crystal;
    std::vector<velt::db::DbAtomV*> m_atoms;
    std::vector<Vec> m_pos; // Cartesian, units whole
    std::vector<Vec> m_wrapped; // the same inside the cell
    std::vector<int> m_unitOf, m_type, m_binOf, m_slot;
    std::vector<double> m_charge, m_mass;
    std::vector<Unit> m_units;
    std::vector<std::vector<int>> m_bins;
    std::array<int, 3> m_nBins {1, 1, 1};
    double m_h[3][3] {}, m_inv[3][3] {};
    std::vector<std::array<double, 3>> m_pair; // per kind pair: A, B, shift
    int m_kinds = 0;
    double m_rc2 = 0.0, m_beta = 0.0, m_weight14 = 0.0;
    bool m_charged = false;
    double m_energy = 0.0;
    // Per kind: each atom's share of the Lennard-Jones tail beyond the
    // cut-off, the mean field of the evenly filled cell (kcal/mol).
    std::vector<double> m_tail;
    std::mt19937_64 m_rng;
    std::uniform_real_distribution<double> m_uniform {0.0, 1.0};
    // Per atom: the atoms of its unit up to three bonds away, sorted, with 0
    // for 1-2 and 1-3 (left out) and 1 for 1-4 (weighted).
    std::vector<std::vector<std::pair<int, int>>> m_near;
    mutable std::vector<char> m_moving; // marks the atoms whose pairs are being summed
    // Reused between moves.
    std::vector<Vec> m_trial, m_before, m_after;
    std::vector<int> m_movingAtoms;
    std::array<long, kMoveKinds> m_attempts {}, m_accepted {};
};

} // namespace velt::mc
