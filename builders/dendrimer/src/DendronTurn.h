#pragma once
// The choice of how a joined branch sits about its joining bond: of a few
// turns, the one that keeps its atoms farthest from the atoms already
// placed.
#include "molrec/MolRecord.h"

#include <vector>

namespace velt::arborgen {

// States tried per join: turns of 360/kTurnStates degrees.
constexpr int kTurnStates = 12;
// A state keeps every moved atom at least this far from the placed ones
// where one can (Å) ...
constexpr double kTurnClearance = 1.5;
// ... and, among those that do, has the least sum of (kTurnReach - d)^2
// over pairs closer than kTurnReach (Å).
constexpr double kTurnReach = 6.0;

// Branches of at most this many atoms are turned again once all are placed.
constexpr int kTurnBranchMost = 100;

// Turns the moved atoms (0-based) about the axis from carrier to pivot to
// the best state against the placed ones. Returns the turn in degrees.
double TurnAbout(std::vector<molrec::rootatom>& atoms, const std::vector<int>& moved, const std::vector<int>& placed,
                 int pivot, int carrier);

// Turns atoms firstBranch + 1 .. end (1-based) about the axis from carrier
// to firstBranch, the joining bond, to the best state; atoms 1 ..
// firstBranch - 1 are the placed ones. Returns the turn in degrees.
double TurnClear(std::vector<molrec::rootatom>& atoms, int firstBranch, int carrier);

} // namespace velt::arborgen
