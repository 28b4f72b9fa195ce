// The relaxation's model: its forces and its stress are the slopes of its
// energy, for the whole model and for the repulsion alone, and a
// minimisation with it comes to rest.
#include "CellChain.h"
#include "CellRelaxation.h"

#include "molrec/BuilderFiles.h"
#include "molrec/MolRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace velt::cellpack;

namespace {

// count copies of a shipped chain in a cube of edge Å, their origins
// spread along the diagonal; the atoms pressed together are parted by the
// repulsion until its largest force falls below parted (kcal/mol/Å).
std::vector<polymer> ShippedChains(const std::string& name, int count, double edge, double parted = 1.0)
{
    std::ifstream in(std::string(VELT_SOURCE_DIR) + "/data/Polymer/polymer/" + name + ".mol");
    velt::molrec::Molecule m(velt::molrec::kChainforgeNameLength);
    EXPECT_EQ(velt::molrec::ReadMolecule(in, m), velt::molrec::kReadOk) << name;
    polymer chain;
    static_cast<velt::molrec::roothead&>(chain) = m.header;
    chain.label = name + "_ra";
    chain.atoms = m.atoms.records;
    chain.bonds = m.bonds.records;
    chain.zmat = m.zmat.records;
    std::vector<polymer> chains(count, chain);
    for (int p = 0; p < count; ++p)
        chains[p].X = chains[p].Y = chains[p].Z = static_cast<double>(p) / count;
    CellRelaxation(edge, edge, edge, chains).Relax(chains, 2000, parted, PairTerms::kRepulsive);
    return chains;
}

double& Coordinate(polymer& chain, int atom, int axis)
{
    velt::molrec::rootatom& a = chain.atoms[atom];
    return axis == 0 ? a.x : axis == 1 ? a.y : a.z;
}

} // namespace

TEST(CellRelaxationTest, ForcesAndStressAreTheSlopesOfTheEnergy)
{
    // Polystyrene holds every kind of term (aromatic and aliphatic bonds,
    // angles and torsions, the ring's twofold ones, charges), polyethylene
    // the aliphatic ones alone. Each force is the energy's slope along its
    // atom's axis; the virial is the slope of the energy as the cell and
    // every atom in it are stretched alike.
    const struct {
        const char* chain;
        int count;
        double edge; // Å
    } cases[] = {{"PS20", 2, 24.0}, {"PE50", 2, 22.0}};
    for (const auto& c : cases) {
        for (const PairTerms pairs : {PairTerms::kFull, PairTerms::kRepulsive}) {
            SCOPED_TRACE(std::string(c.chain) + (pairs == PairTerms::kFull ? " whole model" : " repulsion"));
            // Parted only so far that the repulsion still pushes.
            std::vector<polymer> chains = ShippedChains(c.chain, c.count, c.edge, 5.0);
            const CellRelaxation relaxation(c.edge, c.edge, c.edge, chains);
            const CellState state = relaxation.State(chains, pairs);
            ASSERT_EQ(state.forces.size(), static_cast<std::size_t>(3 * state.atoms));
            ASSERT_EQ(state.atoms, c.count * chains[0].atomCount);
            EXPECT_GT(state.largestForce, 2.0) << "kcal/mol/A: the forces are tested where they are not slight";
            // Every atom is slow under the sanitizers: a sample of each chain,
            // and the atom of the largest force.
            const int n = chains[0].atomCount;
            std::vector<int> sample; // atom numbers over the cell
            std::size_t strongest = 0;
            for (std::size_t a = 0; 3 * a < state.forces.size(); ++a) {
                if (a % (n / 12) == 0)
                    sample.push_back(static_cast<int>(a));
                auto size = [&](std::size_t b) {
                    return std::hypot(state.forces[3 * b], state.forces[3 * b + 1], state.forces[3 * b + 2]);
                };
                if (size(a) > size(strongest))
                    strongest = a;
            }
            sample.push_back(static_cast<int>(strongest));
            const double h = 1e-5; // Å
            for (int atom : sample) {
                const std::size_t p = static_cast<std::size_t>(atom / n);
                const int i = atom % n;
                for (int axis = 0; axis < 3; ++axis) {
                    std::vector<polymer> moved = chains;
                    Coordinate(moved[p], i, axis) += h;
                    const double up = relaxation.State(moved, pairs).energy;
                    Coordinate(moved[p], i, axis) -= 2 * h;
                    const double down = relaxation.State(moved, pairs).energy;
                    const double slope = -(up - down) / (2 * h);
                    const double force = state.forces[3 * static_cast<std::size_t>(atom) + axis];
                    EXPECT_NEAR(force, slope, 1e-3 + 1e-4 * std::fabs(slope))
                        << "chain " << p << " atom " << i + 1 << " axis " << axis;
                }
            }

            const double e = 1e-6;
            auto stretched = [&](double factor) {
                std::vector<polymer> scaled = chains;
                for (polymer& chain : scaled)
                    for (velt::molrec::rootatom& atom : chain.atoms)
                        atom.x *= factor, atom.y *= factor, atom.z *= factor;
                const double edge = c.edge * factor;
                return CellRelaxation(edge, edge, edge, chains).State(scaled, pairs).energy;
            };
            const double virial = -(stretched(1 + e) - stretched(1 - e)) / (2 * e);
            EXPECT_NEAR(state.virial, virial, 1e-3 * std::max(1.0, std::fabs(virial)));
            EXPECT_GT(std::fabs(virial), 10.0) << "kcal/mol";
        }
    }
}

TEST(CellRelaxationTest, MinimisationComesToRestAndSaysWhetherItDid)
{
    // Two polystyrene chains parted by their repulsion: the minimisation
    // with the whole model lowers the energy until the largest force falls
    // below the tolerance, and reports it; cut short, it reports that it
    // did not converge, with the force it stopped at.
    std::vector<polymer> chains = ShippedChains("PS20", 2, 24.0);
    const CellRelaxation relaxation(24.0, 24.0, 24.0, chains);
    const CellState before = relaxation.State(chains);

    std::vector<polymer> cut = chains;
    const RelaxOutcome short_ = relaxation.Relax(cut, 5, CellRelaxation::kForceTolerance);
    EXPECT_FALSE(short_.converged);
    EXPECT_EQ(short_.iterations, 5);
    EXPECT_NEAR(short_.largestForce, relaxation.State(cut).largestForce, 1e-9);

    const RelaxOutcome outcome = relaxation.Relax(chains, CellRelaxation::kRelaxSteps, CellRelaxation::kForceTolerance);
    EXPECT_TRUE(outcome.converged);
    EXPECT_LT(outcome.iterations, CellRelaxation::kRelaxSteps / 2);
    const CellState after = relaxation.State(chains);
    EXPECT_LT(after.largestForce, CellRelaxation::kForceTolerance);
    EXPECT_NEAR(outcome.energy, after.energy, 1e-6 * std::fabs(after.energy) + 1e-9);
    EXPECT_LT(after.energy, before.energy - 10.0) << "kcal/mol";
}
