#pragma once
// Growth of the chains of a cell: monomer by monomer from the template
// chains, with one of N rotation states chosen for every rotatable bond.
#include "CellChain.h"
#include "CellContacts.h"
#include "CellInput.h"
#include "CellTorsions.h"

#include "molrec/BuilderRandom.h"

#include <iosfwd>
#include <utility>
#include <vector>

namespace velt::cellpack {

// Every rotation state has this energy (J) plus its torsion energy
// (TorsionRule) and the repulsion of the atoms it moves (CellContacts).
constexpr double kStateEnergy = 1.0e-14;
constexpr double kBoltzmann = 1.3806505e-23; // J/K
// The gap given to a state whose energy cannot be taken.
constexpr double kRefusedGap = 10000;

class DecideConformation {
public:
    DecideConformation(int stateCount, double temperature);

    // Gaps from the lowest state that can be adopted, refused states,
    // warnings, and the Boltzmann probability of every state at the
    // temperature.
    void CalcProbability(std::ostream& spool);
    // One draw; the first state of non-zero probability whose running sum
    // reaches it, or the last such state when rounding leaves every sum
    // below it.
    void AdoptState(molrec::BuilderRandom& random);

    int stateCount;
    int adopted = 0;
    double temperature;
    std::vector<double> energies;
    std::vector<double> gaps;
    std::vector<double> weights;
    std::vector<double> probabilities;
};

// Tries the N states of list entry t of kind k on chain p, each scored by
// its torsion energy and the repulsion between the atoms the turn moves and
// every other atom of the cell, and adopts one; the adopted state's
// repulsion (J).
double DecideBondRotation(const std::vector<arrblist>& lists, const InputAccinData& input,
                          std::vector<polymer>& templates, std::vector<polymer>& chains, std::ostream& spool,
                          molrec::BuilderRandom& random, CellContacts& contacts, const TorsionRule& torsions, int p,
                          int k, int t);

// Turns the latest decisions of chain p (kind and entry index, oldest
// first) again, newest first, each to its turn of least repulsion plus
// torsion energy in steps of 10 degrees, until the newest decision's atoms
// are free or every one was tried three times; draws nothing.
void RepairChainEnd(const std::vector<arrblist>& lists, std::vector<polymer>& templates,
                    std::vector<polymer>& chains, CellContacts& contacts, const TorsionRule& torsions, int p,
                    const std::vector<std::pair<int, int>>& decided);

// The atoms of a chain whose positions a turn about the entry's bond
// changes: those built on b and every atom built from them.
std::vector<char> MovingAtoms(const polymer& chain, const molrec::rootrb& entry);

// Grows every chain of the cell over the entries of its kind's list.
void RotationalOperation(const std::vector<arrblist>& lists, const InputAccinData& input,
                         std::vector<polymer>& templates, std::vector<polymer>& chains, std::ostream& spool,
                         molrec::BuilderRandom& random);

} // namespace velt::cellpack
