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
    double least = 0;
    bool any = false;
    for (int s = 0; s < stateCount; ++s) {
        const bool ng = e0 > 0 ? energies[s] < 0 : energies[s] <= 0;
        refused += ng;
        if (!ng && (!any || energies[s] < least)) {
            least = energies[s];
            any = true;
        }
    }
    // Gaps are taken from the lowest state that can be adopted, so that
    // every state weighs by its own energy: a state 1 kT above the lowest
    // keeps e^-1 of its weight, whichever state the bond started in.
    for (int s = 0; s < stateCount; ++s) {
        const bool ng = e0 > 0 ? energies[s] < 0 : energies[s] <= 0;
        gaps[s] = ng ? kRefusedGap : energies[s] - least;
    }
    const bool allRefused = refused == stateCount;
    if (allRefused && e0 < 0) {
        WriteSpoolLine(spool, kWarningLine);
        WriteSpoolLine(spool, " Maybe any conformations make a serious confliction occur between polymers.");
        WriteSpoolLine(spool, " But a current computation continues, for now ...");
        WriteSpoolLine(spool, kStarLine);
    }
    std::fill(probabilities.begin(), probabilities.end(), 0.0);
    if (allRefused) {
        const int m = static_cast<int>(std::min_element(gaps.begin(), gaps.end()) - gaps.begin());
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

std::vector<char> MovingAtoms(const polymer& chain, const molrec::rootrb& entry)
{
    std::vector<char> moving(static_cast<std::size_t>(std::max(chain.atomCount, 0)), 0);
    auto moves = [&](int atom) { return atom >= 1 && atom <= chain.atomCount && moving[atom - 1]; };
    for (int j = 0; j < chain.atomCount; ++j) {
        const molrec::rootzmat& line = chain.zmat[j];
        moving[j] = line.ref1 == entry.b || moves(line.ref1) || moves(line.ref2) || moves(line.ref3);
    }
    return moving;
}

namespace {

// The repulsion of the bond's moving atoms and its torsion energy (J) in
// each of its n states, state s standing s steps from the start.
struct StateEnergies {
    std::vector<double> repulsion, torsion;
    double Total(int s) const { return repulsion[s] + torsion[s]; }
};

// Scores the n states of a bond; the bond is left at its start.
StateEnergies ScoreStates(polymer& chain, int p, const molrec::rootrb& entry, int n, CellContacts& contacts,
                          const TorsionRule& torsions, const std::vector<char>& moving)
{
    const double step = 360.0 / n;
    StateEnergies e {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0)};
    for (int s = 0; s < n; ++s) {
        chain.ReferToBond(entry);
        chain.RotateDihedral(s == 0 ? 0.0 : step, entry);
        chain.Rebuild();
        e.repulsion[s] = contacts.Repulsion(chain, p, moving);
        e.torsion[s] = torsions.Energy(chain, p, entry);
    }
    // One more step brings the bond back to its start (the positions are
    // those of the last state until the chain is rebuilt).
    chain.RotateDihedral(step, entry);
    return e;
}

// Turns the bond from its start to state q; the template keeps the turn
// for the atoms added later.
void TurnTo(polymer& chain, polymer& model, const molrec::rootrb& entry, int q, int n)
{
    chain.RotateDihedral((q * 360.0) / n, entry);
    model.RotateDihedral((q * 360.0) / n, entry);
    chain.Rebuild();
}

// The repulsion of the latest decision's moving atoms above which the
// chain's end is turned again.
constexpr double kRepairEnergy = 0.25 * kRepulsion;
// How many of a chain's latest decisions a repair turns again.
constexpr int kRepairDepth = 12;
constexpr int kRepairPasses = 3;
// A repair turns in steps of 10 degrees, finer than the growth's states.
constexpr int kRepairStates = 36;
// The torsion energy above the bond's least that a repair may take.
constexpr double kRepairTorsion = 1.5 * kKcalPerMol;

} // namespace

double DecideBondRotation(const std::vector<arrblist>& lists, const InputAccinData& input,
                          std::vector<polymer>& templates, std::vector<polymer>& chains, std::ostream& spool,
                          molrec::BuilderRandom& random, CellContacts& contacts, const TorsionRule& torsions, int p,
                          int k, int t)
{
    const molrec::rootrb& entry = lists[k].entries[t];
    polymer& chain = chains[p];
    const int n = input.stateCount;
    DecideConformation decide(n, input.temperature);
    // The moving atoms are scored against every other atom of the cell;
    // among themselves they turn as one body.
    const std::vector<char> moving = MovingAtoms(chain, entry);
    contacts.Place(chains, p, moving);
    const StateEnergies states = ScoreStates(chain, p, entry, n, contacts, torsions, moving);
    for (int s = 0; s < n; ++s)
        decide.energies[s] = kStateEnergy + states.Total(s);
    decide.CalcProbability(spool);
    decide.AdoptState(random);
    TurnTo(chain, templates[p], entry, decide.adopted, n);
    return states.repulsion[decide.adopted];
}

void RepairChainEnd(const std::vector<arrblist>& lists, std::vector<polymer>& templates,
                    std::vector<polymer>& chains, CellContacts& contacts, const TorsionRule& torsions, int p,
                    const std::vector<std::pair<int, int>>& decided)
{
    polymer& chain = chains[p];
    const int newest = static_cast<int>(decided.size()) - 1;
    const int oldest = std::max(0, newest + 1 - kRepairDepth);
    const molrec::rootrb& latest = lists[decided[newest].first].entries[decided[newest].second];
    // Bonds nearer the end move fewer atoms: they are tried first.
    for (int pass = 0; pass < kRepairPasses; ++pass) {
        for (int d = newest; d >= oldest; --d) {
            const molrec::rootrb& entry = lists[decided[d].first].entries[decided[d].second];
            const std::vector<char> moving = MovingAtoms(chain, entry);
            contacts.Place(chains, p, moving);
            const StateEnergies states = ScoreStates(chain, p, entry, kRepairStates, contacts, torsions, moving);
            // Only turns near a torsion minimum are taken: a repair that
            // left a bond eclipsed would trade a clash for a strained bond.
            const double least = *std::min_element(states.torsion.begin(), states.torsion.end());
            int q = -1;
            for (int s = 0; s < kRepairStates; ++s)
                if (states.torsion[s] <= least + kRepairTorsion && (q < 0 || states.Total(s) < states.Total(q)))
                    q = s;
            TurnTo(chain, templates[p], entry, q, kRepairStates);
            const std::vector<char> end = MovingAtoms(chain, latest);
            contacts.Place(chains, p, end);
            if (contacts.Repulsion(chain, p, end) <= kRepairEnergy)
                return;
        }
    }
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
    CellContacts contacts(input.a, input.b, input.c, templates);
    const TorsionRule torsions(templates);
    // The decisions taken on every chain, oldest first; a decision that
    // leaves its atoms touching others turns the chain's end again.
    std::vector<std::vector<std::pair<int, int>>> decided(chains.size());
    auto decide = [&](int p, int k, int t) {
        decided[p].emplace_back(k, t);
        if (DecideBondRotation(lists, input, templates, chains, spool, random, contacts, torsions, p, k, t) >
            kRepairEnergy)
            RepairChainEnd(lists, templates, chains, contacts, torsions, p, decided[p]);
    };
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
                    decide(pi, pending[p].kind, pending[p].entry);
                }
                decide(pi, k, ti);
            } else if (type == "N") {
                decide(pi, k, ti);
            } else if (type == "S") {
                // A decision waits for the chain's next monomer; a later "S"
                // before it replaces this one.
                pending[p] = {true, k, ti};
            }
        }
    }
}

} // namespace velt::cellpack
