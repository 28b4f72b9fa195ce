#include "CellGrowth.h"

#include <algorithm>
#include <cmath>
#include <ostream>

namespace velt::cellpack {

namespace {

const char* const kWarningLine = " ******************************** WARNING *********************************";
const char* const kStarLine = " **************************************************************************";

struct PendingEntry {
    bool set = false;
    int kind = 0;
    int entry = 0;
};

// Copies the records a monomer adds from the template into the chain.
void AddMonomer(const polymer& from, polymer& to, int atomsBefore, int bondsBefore, int atoms, int bonds)
{
    for (int i = atomsBefore; i < atoms; ++i) {
        to.atoms[i] = from.atoms[i];
        to.zmat[i] = from.zmat[i];
    }
    for (int i = bondsBefore; i < bonds; ++i)
        to.bonds[i] = from.bonds[i];
    to.atomCount = atoms;
    to.bondCount = bonds;
}

} // namespace

DecideConformation::DecideConformation(int stateCount_, double temperature_)
    : stateCount(stateCount_)
    , temperature(temperature_)
    , energies(stateCount_, 0.0)
    , gaps(stateCount_, 0.0)
    , weights(stateCount_, 0.0)
    , probabilities(stateCount_, 0.0)
{
}

void DecideConformation::CalcProbability(std::ostream& spool)
{
    const double e0 = energies[0];
    if (e0 <= 0) {
        WriteSpoolLine(spool, kWarningLine);
        WriteSpoolLine(spool, "  The 1st conformation makes a serious confliction occur between polymers. ");
        WriteSpoolLine(spool, kStarLine);
    }
    int refused = 0;
    for (int s = 0; s < stateCount; ++s) {
        const bool ng = e0 > 0 ? energies[s] < 0 : energies[s] <= 0;
        gaps[s] = ng ? kRefusedGap : energies[s] - e0;
        refused += ng;
    }
    const bool allRefused = refused == stateCount;
    if (allRefused && e0 < 0) {
        WriteSpoolLine(spool, kWarningLine);
        WriteSpoolLine(spool, " Maybe any conformations make a serious confliction occur between polymers.");
        WriteSpoolLine(spool, " But a current computation continues, for now ...");
        WriteSpoolLine(spool, kStarLine);
    }
    const int m = static_cast<int>(std::min_element(gaps.begin(), gaps.end()) - gaps.begin());
    std::fill(probabilities.begin(), probabilities.end(), 0.0);
    if (m != 0 || allRefused) {
        probabilities[m] = 1;
        return;
    }
    double sum = 0;
    for (int s = 0; s < stateCount; ++s) {
        weights[s] = std::exp(-gaps[s] / (temperature * kBoltzmann));
        sum += weights[s];
    }
    for (int s = 0; s < stateCount; ++s)
        probabilities[s] = weights[s] / sum;
}

void DecideConformation::AdoptState(molrec::BuilderRandom& random)
{
    const double u = random.Fraction();
    double sum = 0;
    // A state of probability 0 is never adopted, not even by a draw of 0;
    // when rounding leaves every sum below the draw, the last state that
    // can be adopted is.
    adopted = -1;
    for (int s = 0; s < stateCount; ++s) {
        if (!(probabilities[s] > 0))
            continue;
        sum += probabilities[s];
        adopted = s;
        if (sum >= u)
            return;
    }
    if (adopted < 0)
        adopted = stateCount - 1;
}

void DecideBondRotation(const std::vector<arrblist>& lists, const InputAccinData& input,
                        std::vector<polymer>& templates, std::vector<polymer>& chains, std::ostream& spool,
                        molrec::BuilderRandom& random, int p, int k, int t)
{
    const molrec::rootrb& entry = lists[k].entries[t];
    polymer& chain = chains[p];
    const int n = input.stateCount;
    const double step = 360.0 / n;
    DecideConformation decide(n, input.temperature);
    // Each state stands s steps from the starting conformation; it is built
    // as it would be scored.
    for (int s = 0; s < n; ++s) {
        chain.ReferToBond(entry);
        chain.RotateDihedral(s == 0 ? 0.0 : step, entry);
        chain.Rebuild();
        decide.energies[s] = kStateEnergy;
    }
    decide.CalcProbability(spool);
    decide.AdoptState(random);
    const int q = decide.adopted;
    // One more step brings the bond back to its start, then the adopted
    // state; the template keeps the rotation for the atoms added later.
    chain.RotateDihedral(step, entry);
    chain.RotateDihedral((q * 360.0) / n, entry);
    templates[p].RotateDihedral((q * 360.0) / n, entry);
    chain.Rebuild();
}

void RotationalOperation(const std::vector<arrblist>& lists, const InputAccinData& input,
                         std::vector<polymer>& templates, std::vector<polymer>& chains, std::ostream& spool,
                         molrec::BuilderRandom& random)
{
    // The kind of every chain and the last chain of every kind.
    std::vector<int> kindOf;
    std::vector<int> lastChain(input.kinds.size(), -1);
    for (std::size_t k = 0; k < input.kinds.size(); ++k) {
        for (int j = 0; j < input.kinds[k].chainCount; ++j) {
            lastChain[k] = static_cast<int>(kindOf.size());
            kindOf.push_back(static_cast<int>(k));
        }
    }
    for (std::size_t p = 0; p < chains.size(); ++p) {
        const arrblist& list = lists[kindOf[p]];
        chains[p].atomCount = list.bAtomCounts.front();
        chains[p].bondCount = list.bBondCounts.front();
        chains[p].NumberAtomKinds();
    }
    std::size_t steps = 0;
    for (const arrblist& list : lists)
        steps = std::max(steps, list.entries.size());
    std::vector<int> nextB(lists.size(), 0);
    std::vector<PendingEntry> pending(chains.size());
    WriteSpoolLine(spool, "\n [3] Rotational Operation Start");

    for (std::size_t t = 0; t < steps; ++t) {
        for (std::size_t p = 0; p < chains.size(); ++p) {
            const int k = kindOf[p];
            const arrblist& list = lists[k];
            if (t >= list.entries.size())
                continue;
            const std::string& type = list.entries[t].type;
            const int ti = static_cast<int>(t);
            const int pi = static_cast<int>(p);
            if (type == "B") {
                const int i = nextB[k];
                const int atomsBefore = t == 0 ? 0 : list.bAtomCounts[i - 1];
                const int bondsBefore = t == 0 ? 0 : list.bBondCounts[i - 1];
                if (lastChain[k] == pi)
                    ++nextB[k];
                AddMonomer(templates[p], chains[p], atomsBefore, bondsBefore, list.bAtomCounts[i],
                           list.bBondCounts[i]);
                chains[p].Rebuild();
                chains[p].NumberAtomKinds();
                if (pending[p].set) {
                    pending[p].set = false;
                    DecideBondRotation(lists, input, templates, chains, spool, random, pi, pending[p].kind,
                                       pending[p].entry);
                }
                DecideBondRotation(lists, input, templates, chains, spool, random, pi, k, ti);
            } else if (type == "N") {
                DecideBondRotation(lists, input, templates, chains, spool, random, pi, k, ti);
            } else if (type == "S") {
                // A decision waits for the chain's next monomer; a later "S"
                // before it replaces this one.
                pending[p] = {true, k, ti};
            }
        }
    }
}

} // namespace velt::cellpack
