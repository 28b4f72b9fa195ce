// Growth of the chains: the choice among rotation states, turning a
// dihedral, re-expressing the Z-matrix against a bond, the order in which
// list entries are decided, and the reader of rotatable-bond lists.
#include "CellChain.h"
#include "CellContacts.h"
#include "CellGrowth.h"
#include "MolFixtures.h"

#include "molrec/BuilderFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace velt::cellpack;
using velt::molrec::BuilderRandom;
using velt::molrec::rootrb;

namespace {

// A generator whose next draw is r.
BuilderRandom GeneratorDrawing(int r)
{
    // The inverse of the multiplier modulo 2^32, by Newton's iteration.
    std::uint32_t inverse = 214013u;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 214013u * inverse;
    const std::uint32_t next = static_cast<std::uint32_t>(r) << 16;
    return BuilderRandom((next - 2531011u) * inverse);
}

polymer ChainOf(const velt::molrec::Molecule& m)
{
    polymer chain;
    static_cast<velt::molrec::roothead&>(chain) = m.header;
    chain.label = "T_ra";
    chain.atoms = m.atoms.records;
    chain.bonds = m.bonds.records;
    chain.zmat = m.zmat.records;
    return chain;
}

rootrb Entry(int a, int b, const char* type, int c = 0, int d = 0)
{
    rootrb e;
    e.a = a;
    e.b = b;
    e.type = type;
    e.c = c;
    e.d = d;
    return e;
}

// C1-C2(-H3)-C4 | C5: the first monomer holds atoms 1 to 4, the second
// atom 5, built on C4. H3's bond is listed first, so a bond turned about
// C2-C4 refers the lines built on C4 to H3.
velt::molrec::Molecule TwoMonomers()
{
    velt::molrec::Molecule m = molrec_fixtures::FromZmat("T",
                                                         {{"C", 0, 0, 0, 0, 0, 0},
                                                          {"C", 1, 1.54, 0, 0, 0, 0},
                                                          {"H", 2, 1.09, 1, 109.47, 0, 0},
                                                          {"C", 2, 1.54, 1, 109.47, 3, 120},
                                                          {"C", 4, 1.54, 2, 109.47, 1, 180}},
                                                         {{2, 3}, {1, 2}, {2, 4}, {4, 5}});
    return m;
}

// Grows one chain of TwoMonomers over the list; the draws it took.
int GrowCounting(const std::vector<rootrb>& entries, polymer* grown = nullptr)
{
    InputAccinData input;
    input.stateCount = 4;
    input.temperature = 300;
    input.kinds.push_back({"f/", "T", 1});
    input.kindCount = 1;
    input.totalChainCount = 1;
    std::vector<arrblist> lists(1);
    std::ostringstream text;
    text << entries.size() << "\n";
    for (const rootrb& e : entries)
        text << e.a << " " << e.b << " " << e.type << " " << e.c << " " << e.d << "\n";
    std::istringstream in(text.str());
    lists[0].Read(in);
    std::vector<polymer> templates {ChainOf(TwoMonomers())}, chains {ChainOf(TwoMonomers())};
    lists[0].CheckAgainst(5, 4);
    BuilderRandom random(0), counter(0);
    std::ostringstream spool;
    RotationalOperation(lists, input, templates, chains, spool, random);
    int draws = 0;
    while (counter.State() != random.State() && draws < 1000) {
        counter.Draw();
        ++draws;
    }
    if (grown)
        *grown = chains[0];
    EXPECT_EQ(spool.str(), "\n [3] Rotational Operation Start\n") << "no warning with equal energies";
    return draws;
}

} // namespace

TEST(CellGrowthTest, ConformationChoiceFollowsTheGapsAndTheDraw)
{
    const struct {
        std::vector<double> energies;
        int draw;
        int adopted;
        int warnings; // blocks written
    } cases[] = {
        {{1e-14, 1e-14, 1e-14, 1e-14}, 16384, 1, 0}, // u = 0.5 reaches the second running sum
        {{1e-14, 1e-14, 1e-14, 1e-14}, 0, 0, 0},
        {{1e-14, 1e-14, 1e-14, 1e-14}, 32767, 3, 0},
        {{1.0, 2.0, 3.0}, 32767, 0, 0}, // the gaps leave state 0 alone
        {{2.0, 1.0}, 0, 1, 0},          // the smallest gap is taken outright, even by a draw of 0
        // 1 kT above the lowest state, state 0 keeps e^-1 of its weight
        // (probability 0.269) however the bond started: u = 0.25 takes it.
        {{1e-14 + 300 * kBoltzmann, 1e-14}, 8192, 0, 0},
        {{1e-14 + 300 * kBoltzmann, 1e-14}, 9175, 1, 0},
        {{0.0, 1.0}, 0, 1, 1},
        {{-1.0, -2.0, -3.0}, 32767, 0, 2},
    };
    for (const auto& c : cases) {
        DecideConformation decide(static_cast<int>(c.energies.size()), 300);
        decide.energies = c.energies;
        std::ostringstream spool;
        decide.CalcProbability(spool);
        BuilderRandom random = GeneratorDrawing(c.draw);
        decide.AdoptState(random);
        EXPECT_EQ(decide.adopted, c.adopted) << "draw " << c.draw << " over " << c.energies.size() << " states";
        const std::string text = spool.str();
        EXPECT_EQ(text.find("  The 1st conformation makes a serious confliction occur between polymers. \n") !=
                      std::string::npos,
                  c.warnings >= 1);
        EXPECT_EQ(text.find(" But a current computation continues, for now ...\n") != std::string::npos,
                  c.warnings == 2);
    }
    // Rounding may leave every running sum below the draw: the last state.
    DecideConformation decide(3, 300);
    decide.probabilities = {0.3, 0.3, 0.3};
    BuilderRandom random = GeneratorDrawing(32767);
    decide.AdoptState(random);
    EXPECT_EQ(decide.adopted, 2);
}

TEST(CellGrowthTest, TorsionEnergyMakesStaggeredStatesTheLowest)
{
    // C1-C2-C3-C4 with two hydrogens on each middle carbon: the bond C2-C3
    // joins two atoms of four bonds. Trans costs nothing, gauche the
    // gauche energy, eclipsed and cis the barrier and more.
    auto butane = [](double phi) {
        velt::molrec::Molecule m = molrec_fixtures::FromZmat("B",
                                                             {{"C", 0, 0, 0, 0, 0, 0},
                                                              {"C", 1, 1.54, 0, 0, 0, 0},
                                                              {"C", 2, 1.54, 1, 109.47, 0, 0},
                                                              {"C", 3, 1.54, 2, 109.47, 1, phi},
                                                              {"H", 2, 1.09, 3, 109.47, 1, 120},
                                                              {"H", 2, 1.09, 3, 109.47, 1, -120},
                                                              {"H", 3, 1.09, 2, 109.47, 4, 120},
                                                              {"H", 3, 1.09, 2, 109.47, 4, -120}},
                                                             {{1, 2}, {2, 3}, {3, 4}, {2, 5}, {2, 6}, {3, 7}, {3, 8}});
        polymer chain = ChainOf(m);
        chain.Rebuild();
        return chain;
    };
    const struct {
        double phi, low, high; // kcal/mol
    } cases[] = {{180, 0, 0.01}, {60, 0.59, 0.61}, {-60, 0.59, 0.61}, {120, 3.0, 3.3}, {0, 3.5, 4.0}};
    for (const auto& c : cases) {
        const polymer chain = butane(c.phi);
        const TorsionRule rule({chain});
        const double energy = rule.Energy(chain, 0, Entry(2, 3, "S")) / kKcalPerMol;
        EXPECT_GE(energy, c.low) << c.phi;
        EXPECT_LE(energy, c.high) << c.phi;
        EXPECT_EQ(rule.Energy(chain, 0, Entry(3, 4, "S")), 0) << "C4 has one bond: no rule for C3-C4";
    }
}

TEST(CellGrowthTest, TurningKeepsDihedralsInTheHalfOpenRange)
{
    const struct {
        double start, turn, expected;
    } cases[] = {
        {170, 20, -170}, {-170, 340, 170}, {10, 360, 10}, {180, 0, 180}, {-90, 90, 0}, {100, 180, -80},
    };
    for (const auto& c : cases) {
        polymer chain = ChainOf(molrec_fixtures::Propane());
        for (auto& line : chain.zmat)
            if (line.ref1 == 3)
                line.dihedral = c.start;
        chain.RotateDihedral(c.turn, Entry(2, 3, "N"));
        EXPECT_NEAR(chain.zmat[8].dihedral, c.expected, 1e-9) << c.start << " turned by " << c.turn;
        EXPECT_EQ(chain.zmat[6].dihedral, 120) << "a line built on another atom stays";
    }
}

TEST(CellGrowthTest, ReferringToABondKeepsEveryAtomInPlace)
{
    // Obtuse angles in propane, an acute one in the bent chain.
    velt::molrec::Molecule bent = molrec_fixtures::FromZmat(
        "bent", {{"C", 0, 0, 0, 0, 0, 0}, {"C", 1, 1.5, 0, 0, 0, 0}, {"C", 2, 1.5, 1, 70, 0, 0}, {"C", 3, 1.5, 2, 60, 1, 40}},
        {{1, 2}, {2, 3}, {3, 4}});
    const struct {
        velt::molrec::Molecule molecule;
        rootrb entry;
    } cases[] = {{molrec_fixtures::Propane(), Entry(2, 3, "N")}, {bent, Entry(2, 3, "N")}};
    for (const auto& c : cases) {
        polymer chain = ChainOf(c.molecule);
        chain.phi = 30;
        chain.theta = 60;
        chain.psi = 90;
        chain.Rebuild();
        const polymer before = chain;
        chain.ReferToBond(c.entry);
        chain.Rebuild();
        for (int i = 0; i < chain.atomCount; ++i) {
            EXPECT_NEAR(chain.atoms[i].x, before.atoms[i].x, 1e-6) << c.molecule.header.name << " atom " << i + 1;
            EXPECT_NEAR(chain.atoms[i].y, before.atoms[i].y, 1e-6);
            EXPECT_NEAR(chain.atoms[i].z, before.atoms[i].z, 1e-6);
        }
        for (const auto& line : chain.zmat) {
            if (line.ref1 == c.entry.b) {
                EXPECT_EQ(line.ref2, c.entry.a);
            }
        }
    }
}

TEST(CellGrowthTest, ReferringRefusesBondsItCannotTurn)
{
    polymer propane = ChainOf(molrec_fixtures::Propane());
    const struct {
        rootrb entry;
        int bonds; // bonds kept from the start of the list
        int code;
    } cases[] = {
        {Entry(1, 3, "N"), 10, kNoRotatableBond},
        {Entry(3, 2, "N"), 10, kBondStoredReversed},
        {Entry(1, 2, "N"), 2, kNoThirdAtom},
    };
    for (const auto& c : cases) {
        polymer chain = propane;
        chain.bondCount = c.bonds;
        int code = 0;
        try {
            chain.ReferToBond(c.entry);
        } catch (const velt::molrec::BuildFailure& f) {
            code = f.code;
        }
        EXPECT_EQ(code, c.code) << c.entry.a << "-" << c.entry.b;
    }
}

TEST(CellGrowthTest, EntriesAreDecidedInTheirOrder)
{
    // One draw per decision; an "S" waits for the next monomer, a second
    // "S" replaces the first, and one left at the end is never decided.
    const struct {
        const char* what;
        std::vector<rootrb> entries;
        int draws;
    } cases[] = {
        {"B S B", {Entry(2, 4, "B", 4, 3), Entry(2, 4, "S"), Entry(4, 5, "B", 5, 4)}, 3},
        {"B S S B", {Entry(2, 4, "B", 4, 3), Entry(1, 2, "S"), Entry(2, 4, "S"), Entry(4, 5, "B", 5, 4)}, 3},
        {"B N B", {Entry(2, 4, "B", 4, 3), Entry(2, 4, "N"), Entry(4, 5, "B", 5, 4)}, 3},
        {"B S", {Entry(2, 4, "B", 4, 3), Entry(1, 2, "S")}, 1},
        {"B X B", {Entry(2, 4, "B", 4, 3), Entry(1, 2, "X"), Entry(4, 5, "B", 5, 4)}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GrowCounting(c.entries), c.draws) << c.what;

    // The "S" bond C2-C4 is decided once C5 is in the chain: C5's line is
    // then referred to the bond (third reference H3, the first other
    // neighbour of C2), which the template's line for C5 is not.
    polymer grown;
    GrowCounting(cases[0].entries, &grown);
    EXPECT_EQ(grown.atomCount, 5);
    EXPECT_EQ(grown.zmat[4].ref2, 2);
    EXPECT_EQ(grown.zmat[4].ref3, 3);
    EXPECT_NEAR(std::hypot(grown.atoms[4].x - grown.atoms[3].x, grown.atoms[4].y - grown.atoms[3].y,
                           grown.atoms[4].z - grown.atoms[3].z),
                1.54, 1e-9);
}

TEST(CellGrowthTest, ChainsAreLabelledAndPlacedByTheirDraws)
{
    InputAccinData input;
    input.kinds = {{"f/polymer/", "PE", 3}, {"f\\polymer\\", "PP", 1}};
    std::vector<polymer> chains(4);
    EXPECT_EQ(RotatableBondListPath(input.kinds[0]), "f/rblist/rblist_PE.dat");
    EXPECT_EQ(RotatableBondListPath(input.kinds[1]), "f/rblist/rblist_PP.dat");
    EXPECT_EQ(MoleculePath(input.kinds[1]), "f/polymer/PP.mol");
    BuilderRandom random(0);
    DrawOrientations(chains, random);
    EXPECT_NEAR(chains[0].phi, 38 / 32768.0 * 180, 1e-12) << "the first draw from state 0 is 38";
    SetInitialPositions(chains, random);
    // 12 orientation draws, then 20 sets of 12: chain 1's origin is draws 13 to 15.
    BuilderRandom replay(0);
    for (int i = 0; i < 12; ++i)
        replay.Draw();
    EXPECT_EQ(chains[0].X, replay.Fraction()) << "origins range over the whole cell";
    for (int i = 0; i < 20 * 12 - 1; ++i)
        replay.Draw();
    EXPECT_EQ(replay.State(), random.State()) << "the 19 unused sets still take their draws";

    // The set of least overlap is kept, the first of equals.
    BuilderRandom judged(0);
    int set = 0;
    SetInitialPositions(chains, judged, [&](const std::vector<polymer>&) { return set++ % 10 == 7 ? 1.0 : 2.0; });
    BuilderRandom seventh(0);
    for (int i = 0; i < 7 * 12; ++i)
        seventh.Draw();
    EXPECT_EQ(chains[0].X, seventh.Fraction());
}

TEST(CellGrowthTest, ContactsThatAMdRunCannotTakeAreOverlapsWithinAChainAsBetweenChains)
{
    // A chain X1-X2-X3-X4 whose end atoms lie d apart (three bonds apart,
    // no bond between them), or two such chains whose first atoms do: below
    // 0.625 of the radii's sum (H-H 1.5 Å, C-C 2.125 Å) either counts.
    const struct {
        const char* element;
        bool twoChains;
        double distance; // Å
        bool overlap;
    } cases[] = {{"C", false, 2.0, true},  {"C", false, 2.2, false}, {"C", true, 2.0, true},
                 {"C", true, 2.2, false},  {"H", false, 1.4, true},  {"H", false, 1.6, false},
                 {"H", true, 1.4, true},   {"H", true, 1.6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + (c.twoChains ? " two chains " : " one chain ") +
                     std::to_string(c.distance));
        polymer chain;
        chain.atomCount = 4;
        chain.bondCount = 3;
        chain.atoms.resize(4);
        chain.zmat.resize(4);
        // A square of side 3 Å, closed by atoms 1 and 4 at the distance asked.
        const double at[4][3] = {{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {c.twoChains ? 3.0 : c.distance, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            chain.atoms[i].name = std::string(c.element) + "   ";
            chain.atoms[i].mass = 12;
            chain.atoms[i].x = at[i][0] + 10, chain.atoms[i].y = at[i][1] + 10, chain.atoms[i].z = at[i][2] + 10;
        }
        chain.bonds.resize(3);
        for (int i = 0; i < 3; ++i)
            chain.bonds[i].first = i + 1, chain.bonds[i].second = i + 2;
        std::vector<polymer> chains = {chain};
        if (c.twoChains) {
            // The second chain's first atom lies the distance from the
            // first chain's first atom.
            chains.push_back(chain);
            for (auto& atom : chains[1].atoms)
                atom.z += c.distance;
        }
        CellContacts contacts(50, 50, 50, chains);
        contacts.Place(chains);
        const ClosestContact closest = contacts.Closest();
        EXPECT_NEAR(closest.distance, c.distance, 1e-9);
        EXPECT_EQ(closest.overlaps > 0, c.overlap);
    }
}
