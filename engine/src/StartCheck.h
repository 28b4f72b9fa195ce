#pragma once
// What the check run looks for in the start configuration, without LAMMPS:
// atoms of different molecules that overlap, and how far the cut-off
// reaches against the pair potentials and the bonded terms.
#include "SystemModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::engine {

// Where two atom types meet: the contact distance inside which they
// repel (for pairs whose potentials do not repel, the sum of their van der
// Waals radii), and the bottom of their well and their reach.
using PairReach = PairShape;

class ContactTable {
public:
    // typeNames: an atom name of each type (index type − 1); its element
    // gives the van der Waals radius for pairs whose potentials do not repel.
    ContactTable(const SystemModel& model, std::vector<std::string> typeNames);

    const PairReach& Reach(int typeI, int typeJ) const;
    const std::string& Name(int type) const;
    // The energy (kcal/mol) of the pair potentials of two types r Å apart;
    // false from Acts when no pair potential joins them.
    double Energy(int typeI, int typeJ, double r) const;
    bool Acts(int typeI, int typeJ) const { return m_terms.count(Key(typeI, typeJ)) != 0; }

private:
    static std::uint64_t Key(int i, int j);
    PairReach Compute(int typeI, int typeJ) const;

    std::unordered_map<std::uint64_t, std::vector<PairTerm>> m_terms;
    std::vector<std::string> m_names;
    mutable std::unordered_map<std::uint64_t, PairReach> m_cache;
};

// An atom name of each type (index type − 1), as the input names its atoms.
std::vector<std::string> TypeNames(const velt::db::EngineInput& in, const SystemModel& model);

// A count with its noun as the messages give it: "1 warning", "2 warnings".
std::string Counted(long long count, const char* singular, const char* plural);

// The van der Waals radius (Å) of the element an atom name begins with
// ("O", "OW", "Cl", "CA" as carbon); 1.7 for a name that names none.
double VanDerWaalsRadius(const std::string& atomName);

// What the check run counts as beyond a sound start: atoms of different
// molecules closer than this fraction of their contact distance, a
// potential energy beyond this many kJ/mol per atom either way (ten times
// the binding of the most strongly bound ionic crystals), a pressure beyond
// this many GPa either way.
inline constexpr double kOverlapFraction = 0.5;
inline constexpr double kEnergyLimitPerAtom = 1.0e4;
inline constexpr double kPressureLimit = 100.0;

// Calls visit(i, j, r²) for every pair of the points r (Å, i < j) closer
// than reach under the cell's periodic boundaries (h: row-major, columns a,
// b, c), found through a cell list; once for each image within reach.
void ForEachPairWithin(const std::array<double, 9>& h, const std::vector<std::array<double, 3>>& r, double reach,
                       const std::function<void(std::size_t, std::size_t, double)>& visit);

// Atoms of different molecules (or loose atoms of one kind) closer than
// fraction × their contact distance, found through a cell list under
// periodic boundaries.
struct Overlaps {
    std::size_t pairs = 0;
    int atomI = 0, atomJ = 0; // 1-based ids of the closest pair; 0 when none
    double distance = 0.0, contact = 0.0; // Å
};
Overlaps FindOverlaps(const SystemModel& model, const ContactTable& contacts, double fraction);
// The closest pair of overlapping atoms in words: each atom's number, name,
// molecule kind and the molecule's number within its kind ("atom 6 (H of
// molecule 2 of kind 'Water')"; a loose atom's number within its kind).
std::string OverlapPairText(const velt::db::EngineInput& in, const SystemModel& model, const ContactTable& contacts,
                            const Overlaps& overlaps);
// What mends the overlaps found: a few pairs among many atoms are atoms
// put or moved there (move them apart); many are a cell packed too dense.
std::string OverlapRemedy(const SystemModel& model, const Overlaps& overlaps);

// The longest distance between two atoms of one bonded term or constraint
// (bonds, angles, torsions, out-of-plane terms) at the start, between the
// nearest images of its atoms.
struct BondedSpan {
    double length = 0.0; // Å
    int molecule = 0; // the term's molecule; 0 when there is no term
};
BondedSpan LongestBondedSpan(const SystemModel& model);

// The pair of types whose potentials reach farthest.
struct PotentialRange {
    double well = 0.0; // Å
    int typeI = 0, typeJ = 0;
};
PotentialRange LongestPotentialRange(const SystemModel& model, const ContactTable& contacts);

// A sentence on a cut-off shorter than the reach of the pair potentials, or
// than the span of a molecule's bonded terms and constraints; empty when it
// is not. The check run warns with them, and a normal run writes them into
// its warning file at its start. cutoff: the cut-off the run can use (Å).
std::string PairReachText(const SystemModel& model, const ContactTable& contacts, double cutoff);
std::string BondedSpanText(const SystemModel& model, double cutoff);
// A sentence on a cell too narrow for the reach of its pair potentials
// (PairReach::reach): the longest cut-off it holds, the pair that reaches
// farther, and how often the cell must be repeated to hold that reach;
// empty when the cell holds it. h: the cell the run starts from.
std::string CellReachText(const SystemModel& model, const ContactTable& contacts, const std::array<double, 9>& h);

// A sentence on placed charges that do not add up to zero (beyond
// kNeutralTolerance e): what the run's Coulomb does with the net charge, and
// the remedy; empty for a neutral system.
inline constexpr double kNeutralTolerance = 1e-6;
std::string NetChargeText(const SystemModel& model);

// One sentence on a cut-off too short for the pair potentials, for the
// first of its causes, since each of them brings the next: a cell too
// narrow for their reach, a cut-off inside their well (where the run takes
// no tail for them), or a cut-off short of their reach, with the share of
// the start's potential energy (kcal/mol; 0: not named) that the tail then
// holds and, under long-range Coulomb, the mesh it costs. Empty when the
// cut-off holds every reach, or the tail takes the rest in (kTailShareLimit). cutoff: the cut-off the run can use (Å); h:
// the cell the run starts from.
// A cut-off that holds every well but not every reach is no fault where the
// filled cell's tail takes the attraction beyond it in and holds less than
// this share of the start's potential energy.
inline constexpr double kTailShareLimit = 0.05;
enum class CutoffShortfall { None, Cell, Well, Reach };
struct CutoffFinding {
    CutoffShortfall cause = CutoffShortfall::None;
    std::string text;
};
CutoffFinding FindShortCutoff(const SystemModel& model, const ContactTable& contacts, double cutoff,
                              const std::array<double, 9>& h, double potentialEnergy);

// A sentence for each supply record whose molecules never reach the placed
// atoms: sent at 0 K with nothing pulling them down, or turned back by the
// electric field or gravity before they arrive (from the middle of the
// supply band, at the mean speed of their temperature along the direction of
// incidence).
std::vector<std::string> SupplyArrivalTexts(const velt::db::EngineInput& in, const SystemModel& model);

// Why the atoms of a run may move too far in one step, as a sentence that
// says what to change: a cut-off shorter than the potentials' reach (atoms
// meet inside their repulsion), atoms that start overlapping, or else a
// time step too long for the forces.
std::string LikelyCauseOfBlowUp(const velt::db::EngineInput& in, const SystemModel& model);

// Pairs of molecule kinds that meet in the run (both have molecules placed
// or supplied; a kind meets itself when it has two or more, or two loose
// atoms) while no pair potential that repels acts between any of their
// atoms, nor Coulomb between charges all of one sign: nothing keeps them
// from passing through each other. kindI <= kindJ, 0-based.
struct UnheldKindPair {
    std::size_t kindI = 0, kindJ = 0;
};
std::vector<UnheldKindPair> KindPairsWithoutPotential(const velt::db::EngineInput& in, const SystemModel& model,
                                                      const ContactTable& contacts);
// A sentence naming each such pair, the first kMostNamedKindPairs of them,
// then one that counts the rest.
inline constexpr std::size_t kMostNamedKindPairs = 10;
std::vector<std::string> KindPairsWithoutPotentialTexts(const velt::db::EngineInput& in, const SystemModel& model,
                                                        const ContactTable& contacts);

} // namespace velt::engine

#pragma GCC visibility pop
