#pragma once
// The choice of how a joined branch sits about its joining bond: of a few
// turns, the one that keeps its atoms farthest from the atoms already
// placed.
#include "molrec/Geometry.h"
#include "molrec/MolRecord.h"

#include <utility>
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
// Atoms three or more bonds apart closer than kTurnClearance are pulled
// apart by turning the side of one of them, of at most this many atoms,
// about a single bond on the path between them, in at most kUntangleRounds
// rounds over all such pairs.
constexpr int kUntangleSideMost = 400;
constexpr int kUntangleRounds = 4;
// Finer turns than a join's: a crowded pair may clear within a few degrees.
constexpr int kUntangleStates = 36;
// At most this many atoms turned, summed over all turns, per atom of the
// dendrimer.
constexpr int kUntangleWork = 50;
// Å: what two atoms three or more bonds apart keep at least in a finished
// dendrimer.
constexpr double kLeastApart = 1.0;

// Turns the moved atoms (0-based) about the axis from carrier to pivot to
// the best of states turns against the placed ones. Returns the turn in
// degrees.
double TurnAbout(std::vector<molrec::rootatom>& atoms, const std::vector<int>& moved, const std::vector<int>& placed,
                 int pivot, int carrier, int states = kTurnStates);

// Turns atoms firstBranch + 1 .. end (1-based) about the axis from carrier
// to firstBranch, the joining bond, to the best state; atoms 1 ..
// firstBranch - 1 are the placed ones. Returns the turn in degrees.
double TurnClear(std::vector<molrec::rootatom>& atoms, int firstBranch, int carrier);

// The pairs (0-based, closest first) of atoms three or more bonds apart
// that lie closer than within (Å).
std::vector<std::pair<int, int>> CrowdedPairs(const std::vector<molrec::rootatom>& atoms,
                                              const molrec::BondGraph& graph, double within);

// Turns sides about the single bonds (type "1") between crowded pairs, each
// to the best state of TurnAbout, so that no closest distance of a turned
// side ever shrinks. Returns whether an atom moved.
bool UntangleCrowdedPairs(std::vector<molrec::rootatom>& atoms, const std::vector<molrec::rootbond>& bonds);

} // namespace velt::arborgen
