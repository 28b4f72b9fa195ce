// The Monte Carlo engine and the MD engine sample the same canonical
// ensemble: the same potential must give the same average potential energy.
#include "EngineRunFixture.h"
#include "McFixtures.h"
#include "McSystem.h"

using namespace engine_test;
using namespace velt::db;

TEST_F(EngineRun, MonteCarloAverageEnergyMatchesAnNvtRun)
{
    // 256 argon atoms, a dense fluid at 150 K.
    const double temperature = 150.0;
    const EngineInput md = ArgonLiquid(4, 2, 16000, 20, 5.0, temperature);
    ASSERT_EQ(Run("argon", md), 0) << ReadText(File("argon.err"));
    const SimFile sim = ReadSim(File("argon.sim"));
    ASSERT_EQ(sim.frames.size(), 800u);
    const double kcalPerMol = 4184.0 / 1e7 / 6.02214076e23; // in the trajectory's energy unit
    std::vector<double> mdEnergy = Series(sim, 13, sim.frames.size() / 5); // equilibrated part
    for (double& e : mdEnergy)
        e /= kcalPerMol;

    KesDbMolCrystal argon;
    mc_test::ArgonLiquid(argon, 4);
    velt::mc::McSettings settings;
    settings.temperature = temperature;
    settings.cutoff = md.interCutoff;
    settings.delta = {0.013, 0.013, 0.013};
    velt::mc::McSystem mc(argon, mc_test::ArgonSet(), settings);
    for (int sweep = 0; sweep < 400; ++sweep)
        mc.Sweep();
    std::vector<double> mcEnergy;
    for (int sweep = 0; sweep < 1600; ++sweep) {
        mc.Sweep();
        mcEnergy.push_back(mc.KeptEnergy());
    }
    const double mdMean = Mean(mdEnergy), mcMean = Mean(mcEnergy);
    const double error = std::sqrt(std::pow(BlockError(mdEnergy), 2) + std::pow(BlockError(mcEnergy), 2));
    EXPECT_NEAR(mcMean, mdMean, 3 * error) << "kcal/mol; MD " << mdMean << " +- " << BlockError(mdEnergy) << ", MC "
                                           << mcMean << " +- " << BlockError(mcEnergy);
    EXPECT_LT(error, 0.02 * std::fabs(mdMean)) << "the runs are long enough to tell";
    EXPECT_NEAR(mc.KeptEnergy(), mc.TotalEnergy(), 1e-6 * std::fabs(mcMean));
}
