#pragma once
// Molecular geometry on molecule records: internal coordinates, positions
// from a Z-matrix, the choice of Z-matrix references from the bonds, the
// bond-graph walks and the numbering of atom kinds. Atom numbers are
// 1-based positions in the atom list; angles are in degrees.
#include "molrec/MolRecord.h"

#include <vector>

namespace velt::molrec {

// Two references of a Z-matrix line lie on one point.
constexpr int kCoincidingReferences = 500;
// A Z-matrix line lacks a complete reference triple: no triple was found
// for it, or a reference does not name an earlier atom.
constexpr int kNoReferenceTriple = 530;

// The bonds of every atom, in bond order.
class BondGraph {
public:
    BondGraph(int atomCount, const std::vector<rootbond>& bonds);
    const std::vector<int>& Neighbours(int atom) const { return m_neighbours[atom]; }
    bool Bonded(int a, int b) const;
    int AtomCount() const { return static_cast<int>(m_neighbours.size()) - 1; }

private:
    std::vector<std::vector<int>> m_neighbours; // index 0 unused
};

struct InternalCoordinates {
    double length = 0;
    double angle = 0;
    double dihedral = 0;
};

// Length, angle and dihedral of atom i against its references.
InternalCoordinates internalCoordinates(const std::vector<rootatom>& atoms, int i, int ref1, int ref2, int ref3);

// Places every atom from its Z-matrix line: 0, kCoincidingReferences or
// kNoReferenceTriple.
int zmatToCartesian(std::vector<rootatom>& atoms, const std::vector<rootzmat>& zmat);
// The same for the first count atoms only, with degree the radians of one
// degree that the caller's files were made with.
int zmatToCartesian(std::vector<rootatom>& atoms, const std::vector<rootzmat>& zmat, int count, double degree);

// References for atom i among the earlier atoms bonded around it; the two
// excluded hydrogens (0: none) are never taken as third reference. False
// when no complete triple exists.
bool findZmatReferences(const BondGraph& graph, int i, int excluded1, int excluded2, int& ref1, int& ref2, int& ref3);

// A fresh Z-matrix line for atom i from the positions: the first three
// atoms by their fixed rules, the others with findZmatReferences. False
// when no triple exists.
bool freshZmatLine(const std::vector<rootatom>& atoms, const BondGraph& graph, int i, int excluded1, int excluded2,
                   rootzmat& line);

// Depth-first search over atoms that are not exactly hydrogen, from start
// to target; the path starts with the start atom. True when the target
// was reached.
bool findHeavyPath(int start, int target, const std::vector<rootatom>& atoms, const BondGraph& graph,
                   std::vector<int>& path, std::vector<int>& deadEnds);

// Appends every atom reachable from root over atoms that are neither
// listed nor hydrogen-like (a name starting with H), depth first.
void collectHeavyBranch(int root, const std::vector<rootatom>& atoms, const BondGraph& graph, std::vector<int>& list,
                        std::vector<char>& listed);

// Kind numbers by first appearance of each name; the header's kind count.
void numberAtomKinds(roothead& header, std::vector<rootatom>& atoms);

// The carrier of a hydrogen: the first atom of the first bond whose second
// atom is the hydrogen; 0 when there is none.
int CarrierOf(const std::vector<rootbond>& bonds, int hydrogen);

bool IsExactHydrogen(const rootatom& atom);

} // namespace velt::molrec
