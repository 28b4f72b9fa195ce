/*
 * Relates a cell's volume to its mass density: one function computes the density, the other scales
 * the edges to reach a given one. Volumes are in Å³, and input without a positive volume is turned
 * down.
 */
#include "VeltBuilding/CellDensity.h"

#include <cmath>

namespace velt::building {

namespace {

// Avogadro's number over 10^24 Å³ a cm³, as the density is shown.
constexpr double kMolesPerCubicAngstrom = 0.6022;

} // namespace

double CellDensity(double totalMass, const db::DbCell& cell)
{
    const double volume = cell.GetVolume();
    if (!(volume > 0.0))
        return 0.0;
    return totalMass / kMolesPerCubicAngstrom / volume;
}

bool FitCellToDensity(db::DbCell& cell, double totalMass, double density)
{
    const double volume = cell.GetVolume();
    if (!(density > 0.0) || !(totalMass > 0.0) || !(volume > 0.0) || !std::isfinite(volume))
        return false;
    const double target = totalMass / 6.022e23 / (density * 1e-24);
    // The cube root shares the volume change equally among the edges, so angles and proportions
    // stay: going from 1000 to 8000 Å³ doubles each edge.
    const double scale = std::pow(target / volume, 0.3333333333333333);
    cell.a *= scale;
    cell.b *= scale;
    cell.c *= scale;
    return true;
}

} // namespace velt::building
