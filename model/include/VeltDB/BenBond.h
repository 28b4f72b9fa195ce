#pragma once
// The two ways the suite's files write benzene-like rings. BenBond turns the
// six-membered rings of "AR" bonds into an alternating (Kekulé) pattern for
// the time of writing and back; PerceiveAromaticBonds finds Kekulé rings in a
// molecule read from a file and marks them "AR".
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {

class DbBondV;
class DbMolecule;

class BenBond {
public:
    // Finds the records and rings; the molecule is not changed.
    explicit BenBond(DbMolecule* mol);
    BenBond(const BenBond&) = delete;
    BenBond& operator=(const BenBond&) = delete;
    // The molecule's bonds keep their present types.
    virtual ~BenBond();

    // Gives every ring bond "1 " or "2 " in an alternating pattern. 1 on
    // success (also without "AR" bonds); 0 when a ring cannot be assigned,
    // and then no bond type is changed.
    int Convert();
    // Every bond that was "AR" at construction is "AR" again.
    void Retrieve();

    int GetRingCount() const { return static_cast<int>(m_rings.size()); }

private:
    struct BondRecord {
        int atom1;
        int atom2;
        int state; // 0 unassigned, 1 single, 2 double
        int ringCount; // rings that contain the bond
        int ring1; // the first two rings that contain it, or -1
        int ring2;
        DbBondV* bond;
    };
    struct AnglePair {
        int armA;
        int centre;
        int armB;
        int bondA; // record centre–armA
        int bondB; // record centre–armB
        int taken;
    };
    struct Ring {
        int atom[6]; // in ring order
        int bond[6]; // bond[k] joins atom[k] and atom[(k + 1) % 6]
        int fused; // bonds shared with another ring
        int state; // 0 untouched, 1 assigned or being assigned, 2 next to one across a single bond
    };

    void FindRings();
    int FindPair(int from, int centre, int arm1, int arm2) const;
    int Neighbour(int ring, int bond) const;
    int Assign(int ring, int s, int d);
    int ConvertRing(int ring);

    std::vector<BondRecord> m_bonds;
    std::vector<AnglePair> m_pairs;
    std::vector<Ring> m_rings;
};

// Labels every non-hydrogen atom with its highest bond order at the third
// character of its name ('1', '2', '3' or 'R') and turns six-membered rings of
// conjugated double bonds with benzene geometry into "AR" bonds. 0 when done,
// 5 when the work arrays cannot be allocated (nothing changed then). Bonds
// must have the smaller atom number first to be recognised as ring bonds.
int PerceiveAromaticBonds(DbMolecule* mol);

} // namespace velt::db

#pragma GCC visibility pop
