#pragma once
// Growth of the chains of a cell: monomer by monomer from the template
// chains, with one of N rotation states chosen for every rotatable bond.
#include "CellChain.h"
#include "CellInput.h"

#include "molrec/BuilderRandom.h"

#include <iosfwd>
#include <vector>

namespace velt::cellpack {

// Every rotation state is given this energy (J): no energy model scores
// the states, so the choice among them is uniform.
constexpr double kStateEnergy = 1.0e-14;
constexpr double kBoltzmann = 1.3806505e-23; // J/K
// The gap given to a state whose energy cannot be taken.
constexpr double kRefusedGap = 10000;

class DecideConformation {
public:
    DecideConformation(int stateCount, double temperature);

    // Gaps, refused states, warnings and the probability of every state.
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

// Tries the N states of list entry t of kind k on chain p and adopts one.
void DecideBondRotation(const std::vector<arrblist>& lists, const InputAccinData& input,
                        std::vector<polymer>& templates, std::vector<polymer>& chains, std::ostream& spool,
                        molrec::BuilderRandom& random, int p, int k, int t);

// Grows every chain of the cell over the entries of its kind's list.
void RotationalOperation(const std::vector<arrblist>& lists, const InputAccinData& input,
                         std::vector<polymer>& templates, std::vector<polymer>& chains, std::ostream& spool,
                         molrec::BuilderRandom& random);

} // namespace velt::cellpack
