#pragma once
// The liquid-crystal cell: copies of oriented molecules on layers of a
// square grid, on a face-centred lattice, or on face-centred blocks stacked
// as layers that turn by a fixed angle from layer to layer. Sites are taken
// in random order; every copy keeps the orientation its molecule was given.
// A copy that would touch one placed before takes the next free site.
#include "VeltBuilding/CellComponents.h"
#include "VeltBuilding/CellContacts.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::building {

enum class LcArrangement { Layers = 0, Lattice = 1, TwistedLayers = 2 };

struct LcCellSettings {
    double a = 20.0, b = 20.0, c = 20.0; // Å; c is one layer's height
    double alpha = 90.0, beta = 90.0, gamma = 90.0; // degrees
    LcArrangement arrangement = LcArrangement::Layers;
    int layers = 1; // L, at least 1; the lattice always has one
    bool independentLayers = false; // layers draw their own arrangement
    bool alternateFlip = false; // odd layers turned 180° about y
    double twist = 0.0; // degrees from layer to layer
};

// Fills cell with the molecule rows (atom rows are skipped). Refused, with
// cell untouched, when no row holds a molecule, the layer count is below 1
// or the cell has no invertible H matrix; crowded, with cell untouched,
// when a copy finds no free site clear of the others.
CellFill BuildLiquidCrystalCell(const std::vector<CellComponent>& rows, const LcCellSettings& settings,
                                db::KesDbMolCrystal& cell);

// Builds the cell and hands it to the document; anything but built leaves
// the document as it was.
CellFill ExecuteLiquidCrystalCell(CZepDoc& doc, const std::vector<CellComponent>& rows,
                                  const LcCellSettings& settings);

} // namespace velt::building

#pragma GCC visibility pop
