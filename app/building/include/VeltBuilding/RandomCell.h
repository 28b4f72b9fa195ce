#pragma once
// The random cell: a cubic cell at a given density with atoms and molecules
// on the sites of a face-centred grid taken in random order, every molecule
// turned uniformly over all orientations (a uniform unit quaternion drawn
// with the suite's seeded generator). A copy that touches one placed before
// (closer than kContactFraction of the van der Waals distance) is turned
// again on its site, and then tried at random places in random
// orientations; one that still finds no place stays on its site in its
// least overlapping turn, and once all are placed the copies that touch
// are moved and turned a little at a time, rigidly, each move kept when it
// lessens the copy's overlap, until none touches. A copy with charges takes
// the turn on its site of least pair energy with the copies placed
// (ContactGrid::PairEnergy), and every such copy is turned again among all
// the others once the cell is full, its trial turns as uniform; a cell
// whose copies cannot be parted, or whose atom finds no place, is placed
// anew twice before it counts as crowded. Single atoms then leave their
// sites by random moves that keep their contact distances, so that a
// filled grid of atoms starts as a liquid rather than as a crystal.
#include "VeltBuilding/CellComponents.h"
#include "VeltBuilding/CellContacts.h"
#include "platform/CString.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::building {

// Å: the edge of a cube holding mass (g/mol) at density (g/cm³).
double RandomCellEdge(double mass, double density);

// Atoms of the rows for the total label: counts below 1 add nothing.
int ComponentsAtomCount(const std::vector<CellComponent>& rows);

// The size box: "%d (%d X %d X %d)" of atoms·n³ and n for n = 1, 2, …, 18,
// ending before the first n > 1 that passes 20000 atoms.
std::vector<CString> RandomCellSizeOffers(int atoms);

// Fills cell with the rows, every count times (sizeIndex + 1)³. Refused,
// with cell untouched, when there are no rows or no usable edge (a density
// of 0 or less); crowded, with cell untouched, when a copy finds no place
// clear of the others.
CellFill BuildRandomCell(const std::vector<CellComponent>& rows, int sizeIndex, double density,
                         db::KesDbMolCrystal& cell);

// Builds the random cell and hands it to the document; anything but built
// leaves the document as it was.
CellFill ExecuteRandomCell(CZepDoc& doc, const std::vector<CellComponent>& rows, int sizeIndex, double density);

} // namespace velt::building

#pragma GCC visibility pop
