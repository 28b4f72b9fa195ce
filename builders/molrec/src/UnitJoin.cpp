/*
 * Appends a unit to a growing molecule and afterwards renews Z-matrix lines from bonds and
 * positions. joinUnit copies the unit's positions unchanged, so they have to be made again from
 * the joined Z-matrix before renewJoinedLines can measure them.
 */
#include "molrec/UnitJoin.h"
#include "molrec/Geometry.h"

#include <algorithm>

namespace velt::molrec {

int joinUnit(Molecule& molecule, const Molecule& unit, const rootcl& record, int previousOffset)
{
    // Taken before anything is appended, as it is the offset for the unit's own atoms. The unit
    // must not be the molecule itself, whose lists grow while the unit's are read.
    const int before = molecule.AtomCount();
    const int size = unit.AtomCount();
    if (size < 3 || static_cast<int>(unit.zmat.records.size()) < size)
        return kUnitTooSmall;
    const int headAtom = previousOffset + record.headAtom;
    if (record.headAtom < 1 || headAtom > before || record.tailAtom < 1 || record.tailAtom > size)
        return kJoinAtomOutside;

    // A reference of 0 stays unset, so a line that needs it is refused
    // when positions are made instead of pointing at an unrelated atom.
    auto own = [before](int ref) { return ref > 0 ? ref + before : 0; };
    auto previous = [previousOffset](int ref) { return ref > 0 ? ref + previousOffset : 0; };

    for (const rootatom& a : unit.atoms.records)
        molecule.atoms.records.push_back(a);
    // With 10 atoms before, an offset of 0, headAtom 2 and tailAtom 1, the joining bond runs from
    // 2 to 11.
    molecule.bonds.records.push_back({headAtom, before + record.tailAtom, record.kind});
    for (const rootbond& b : unit.bonds.records)
        molecule.bonds.records.push_back({b.first + before, b.second + before, b.type});

    for (int k = 1; k <= size; ++k) {
        rootzmat line = unit.zmat.records[k - 1];
        // On its own, a unit has no earlier atoms to place its first three by: they lack three,
        // two and one references. The record supplies these six from the previous unit, along with
        // the angles and dihedrals that go with them.
        if (k == 1) {
            line.length = record.value[0];
            line.angle = record.value[1];
            line.dihedral = record.value[2];
            line.ref1 = previous(record.ref[0]);
            line.ref2 = previous(record.ref[1]);
            line.ref3 = previous(record.ref[2]);
        } else if (k == 2) {
            line.ref1 = own(line.ref1);
            line.angle = record.value[3];
            line.ref2 = previous(record.ref[3]);
            line.dihedral = record.value[4];
            line.ref3 = previous(record.ref[4]);
        } else if (k == 3) {
            line.ref1 = own(line.ref1);
            line.ref2 = own(line.ref2);
            line.dihedral = record.value[5];
            line.ref3 = previous(record.ref[5]);
        } else {
            line.ref1 = own(line.ref1);
            line.ref2 = own(line.ref2);
            line.ref3 = own(line.ref3);
        }
        molecule.zmat.records.push_back(line);
    }
    molecule.header.atomCount = molecule.AtomCount();
    molecule.header.bondCount = static_cast<std::int32_t>(molecule.bonds.records.size());
    return 0;
}

int renewJoinedLines(Molecule& molecule, int firstAtom)
{
    const int n = molecule.AtomCount();
    const BondGraph graph(n, molecule.bonds.records);
    // The first three lines are placed by their fixed rules and keep theirs.
    for (int i = std::max(firstAtom, 4); i <= n; ++i) {
        rootzmat& line = molecule.zmat.records[i - 1];
        if (!graph.Bonded(i, line.ref1) && !graph.Bonded(line.ref1, line.ref2))
            continue;
        if (!findZmatReferences(graph, i, 0, 0, line.ref1, line.ref2, line.ref3))
            return kNoReferenceTriple;
        // The values are measured anew because the old ones belonged to the old references;
        // keeping them would move the atom.
        const InternalCoordinates ic = internalCoordinates(molecule.atoms.records, i, line.ref1, line.ref2, line.ref3);
        line.length = ic.length;
        line.angle = ic.angle;
        line.dihedral = ic.dihedral;
    }
    return 0;
}

} // namespace velt::molrec
