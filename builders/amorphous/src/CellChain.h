#pragma once
// The chains of a cell: each a copy of its kind's molecule with Euler
// angles and an origin in the cell; the rotatable-bond list of a kind;
// loading, random placement and the Z-matrix operations of growth.
#include "CellInput.h"

#include "molrec/BuilderRandom.h"
#include "molrec/MolRecord.h"
#include "molrec/RotatableBonds.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace velt::cellpack {

// Radians of one degree in this builder's angles.
constexpr double kDegree = 3.1415926535 / 180.0;
constexpr int kOriginSets = 20;

class polymer : public molrec::roothead {
public:
    polymer()
        : roothead(molrec::kChainforgeNameLength)
    {
    }

    // Rotates atoms 1..atomCount by the Euler angles (z-x-z) about the
    // chain's own origin.
    void Orient();
    // Positions of atoms 1..atomCount from the Z-matrix; throws
    // kCoincidingReferences or kIncompleteReferences.
    void ZmatToCartesian();
    // Positions from the Z-matrix, then oriented.
    void Rebuild();
    void NumberAtomKinds();
    // Re-expresses the Z-matrix lines built on b against the bond a-b of
    // list entry; throws kNoRotatableBond, kBondStoredReversed, kNoThirdAtom.
    void ReferToBond(const molrec::rootrb& entry);
    // Adds x degrees (0 to 360) to the dihedral of every line built on b,
    // keeping dihedrals in (-180, 180].
    void RotateDihedral(double x, const molrec::rootrb& entry);

    std::string label; // "<kind>_r<letter>", the chain's name in spool.txt
    double phi = 0, theta = 0, psi = 0; // degrees
    double X = 0, Y = 0, Z = 0;         // fractional origin in the cell
    // The header's atom and bond counts are the chain's current ones; they
    // grow up to the sizes of the arrays while the chain is grown.
    std::vector<molrec::rootatom> atoms;
    std::vector<molrec::rootbond> bonds;
    std::vector<molrec::rootzmat> zmat;
};

class arrblist {
public:
    // Reads a whole list; throws kBadList on an unreadable count or entry,
    // a type of more than one letter, no "B" entry or a first entry that
    // is not "B".
    void Read(std::istream& in);
    // Refuses (kListDoesNotFitChain) a list naming atoms outside a chain of
    // atomCount atoms and bondCount bonds, or whose "B" counts shrink.
    void CheckAgainst(int atomCount, int bondCount) const;

    std::vector<molrec::rootrb> entries;
    std::vector<int> bAtomCounts; // c of every "B" entry, in list order
    std::vector<int> bBondCounts; // d of every "B" entry
};

// Loads every chain of the cell from its kind's molecule file, in kind
// order and copy order; throws kMoleculeCannotLoad or kPathTooLong.
std::vector<polymer> LoadPolymers(const InputAccinData& input);
// Three draws per chain: phi, theta and psi in [0, 180) degrees.
void DrawOrientations(std::vector<polymer>& chains, molrec::BuilderRandom& random);
// Draws kOriginSets sets of origins anywhere in the cell and
// keeps the one of least overlap, the first of equals; overlap is given
// the chains placed at a set's origins (without it every set is equal).
void SetInitialPositions(std::vector<polymer>& chains, molrec::BuilderRandom& random,
                         const std::function<double(const std::vector<polymer>&)>& overlap = {});

} // namespace velt::cellpack
