#pragma once
// The density of a cell's contents, and the cell lengths that give the
// contents a chosen density: what the cell wizards' lattice page shows and
// fits.
#include "VeltDB/DbCell.h"

#pragma GCC visibility push(default)

namespace velt::building {

// g/cm³ of totalMass (g/mol) in the cell; 0 when the cell has no volume.
double CellDensity(double totalMass, const db::DbCell& cell);

// Scales a, b and c alike so that totalMass (g/mol) fills the cell at
// density (g/cm³); the angles stay. False, with the cell untouched, when the
// density or the mass is not above 0 or the cell has no volume.
bool FitCellToDensity(db::DbCell& cell, double totalMass, double density);

} // namespace velt::building

#pragma GCC visibility pop
