#pragma once
// Joining one unit onto a growing molecule through a connection record,
// the step the dendrimer and the polymer builder share.
#include "molrec/ConnectionList.h"
#include "molrec/MolRecord.h"

namespace velt::molrec {

// The unit has fewer than the 3 atoms its first Z-matrix lines need.
constexpr int kUnitTooSmall = 541;
// The record's head atom lies outside the previous unit, or its tail atom
// outside the unit.
constexpr int kJoinAtomOutside = 542;

// Appends the unit's atoms, the joining bond (previous unit's head atom to
// the unit's tail atom, of the record's kind) and the unit's bonds, and its
// Z-matrix lines: the first three take the record's values and reference
// atoms, counted from previousOffset (the number of atoms before the
// previous unit); the others keep theirs, moved past the molecule's atoms.
// 0, kUnitTooSmall or kJoinAtomOutside.
int joinUnit(Molecule& molecule, const Molecule& unit, const rootcl& record, int previousOffset);

// After the positions were made from the joined Z-matrix: every line from
// firstAtom on whose first reference is bonded to its atom, or whose first
// two references are bonded to each other, gets fresh references and
// values from the positions. 0 or kNoReferenceTriple.
int renewJoinedLines(Molecule& molecule, int firstAtom);

} // namespace velt::molrec
