// Rock salt as a user makes it: the shipped NaCl crystal repeated 4 x 4 x 4
// (512 ions), its potentials given by the shipped priority rules, saved and
// converted to the engine's input; then NPT at 1 atm through MDMAIN, the
// crystal at 300 K, and melted at 1800 K and held at 1200 K; and the same
// runs by LAMMPS directly on the engine's input (its atoms, charges and
// Born-Mayer-Huggins terms, LAMMPS's own tail). Prints the mean densities
// over the second half of each hold, with the standard error of five block
// means and the change from the first block to the last (a drift says the
// hold is too short), against the measured 2.165 and 1.49 g/cm3.
// Arguments: [steps of 2 fs of each hold (15000)].
#include "Dynacore/Dynacore.h"
#include "InputLimits.h"
#include "ShippedSalt.h"
#include "SystemModel.h"
#include "VeltBS/CFile64.h"
#include "VeltBuilding/ComponentFiles.h"
#include "VeltDB/ExpFile.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/CnvExp.h"
#include "VeltForcefield/ZepDocPotentials.h"
#include "platform/File.h"

#include <lammps/library.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

using namespace velt::db;

namespace {

constexpr double kMeasuredCrystal = 2.165; // g/cm3 at 300 K
constexpr double kMeasuredMelt = 1.49; // g/cm3 at 1200 K (Janz)
constexpr double kAtmInGPa = 101325.0 / 1e9;

// A temperature schedule of the engine: held, then a ramp, then held.
struct Stage {
    const char* name;
    std::vector<std::int32_t> steps;
    std::vector<double> temperatures;
    double measured;
};

// The same run by LAMMPS directly: its volumes every interval steps.
std::vector<double> LammpsVolumes(const EngineInput& in, const std::string& folder)
{
    const velt::engine::SystemModel m = velt::engine::BuildModelWithinLimits(in);
    std::string d = "rock salt\n\n" + std::to_string(m.atoms.size()) + " atoms\n2 atom types\n";
    char line[256];
    std::snprintf(line, sizeof line, "0 %.17g xlo xhi\n0 %.17g ylo yhi\n0 %.17g zlo zhi\n\nMasses\n\n", m.h[0], m.h[4],
                  m.h[8]);
    d += line;
    for (int t = 0; t < m.TypeCount(); ++t)
        d += std::to_string(t + 1) + " " + std::to_string(m.typeMass[std::size_t(t)]) + "\n";
    d += "\nAtoms # charge\n\n";
    for (std::size_t i = 0; i < m.atoms.size(); ++i) {
        const auto& a = m.atoms[i];
        std::snprintf(line, sizeof line, "%zu %d %.17g %.17g %.17g %.17g\n", i + 1, a.type, a.charge, a.r[0], a.r[1],
                      a.r[2]);
        d += line;
    }
    std::ofstream(folder + "/salt.data") << d;
    const char* args[] = {"salt", "-log", "none", "-screen", "none", "-nocite"};
    void* lmp = lammps_open_no_mpi(6, const_cast<char**>(args), nullptr);
    auto command = [&](const std::string& c) { lammps_command(lmp, c.c_str()); };
    command("units real");
    command("atom_style charge");
    command("read_data " + folder + "/salt.data");
    command("pair_style born/coul/long " + std::to_string(m.cutoff));
    // The published terms as the library gives them; LAMMPS's born adds D/r^8.
    for (const auto& t : m.pairTerms)
        if (t.params.size() == 5)
            command("pair_coeff " + std::to_string(t.typeI) + " " + std::to_string(t.typeJ) + " " +
                    std::to_string(t.params[0]) + " " + std::to_string(t.params[1]) + " " +
                    std::to_string(t.params[2]) + " " + std::to_string(t.params[3]) + " " +
                    std::to_string(-t.params[4]));
    command("pair_modify tail yes");
    command("kspace_style pppm 1e-5");
    command("neighbor 2.0 bin");
    command("timestep " + std::to_string(in.timeStep));
    const auto& s = in.schedule1;
    command("velocity all create " + std::to_string(s.values.front()) + " 4928459 mom yes rot no dist gaussian");
    std::vector<double> volumes;
    const double p = in.schedule2.values.front() / kAtmInGPa;
    for (std::size_t k = 0; k + 1 < s.steps.size(); ++k) {
        const int length = s.steps[k + 1] - s.steps[k];
        command("fix md all npt temp " + std::to_string(s.values[k]) + " " + std::to_string(s.values[k + 1]) + " " +
                std::to_string(100 * in.timeStep) + " iso " + std::to_string(p) + " " + std::to_string(p) + " " +
                std::to_string(1000 * in.timeStep));
        for (int done = 0; done < length; done += in.outputInterval) {
            command("run " + std::to_string(in.outputInterval) + " start " + std::to_string(s.steps[k]) + " stop " +
                    std::to_string(s.steps[k + 1]));
            volumes.push_back(lammps_get_thermo(lmp, "vol"));
        }
    }
    lammps_close(lmp);
    return volumes;
}

} // namespace

int main(int argc, char** argv)
{
    const int hold = argc > 1 ? std::atoi(argv[1]) : 15000;
    if (hold < 1000) {
        std::printf("a hold of at least 1000 steps gives each block of the average samples\n");
        return 2;
    }
    const auto folder = std::filesystem::temp_directory_path() / "velt-rock-salt-bench";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    KesEnv::SetDir(5, VELT_SHIPPED_POTLIB);

    velt::doc::CZepDoc doc;
    if (!bench::MakeShippedSalt(doc, 4)) {
        std::printf("cannot read the shipped NaCl crystal\n");
        return 1;
    }
    for (int r : bench::AllInterRows(doc))
        std::printf("row %d: %s\n", r, velt::ff::GetInterLibName(doc, r).GetString());
    const std::string base = (folder / "salt").string();
    if (!doc.OnSaveDocument((base + ".zep").c_str()))
        return 1;
    velt::doc::CnvExp cnv;
    if (cnv.Convert("salt", folder.c_str(), folder.c_str(), VELT_SHIPPED_POTLIB, ".zep", ".exp", ".rst",
                    "functype.dat") != 0) {
        std::printf("not converted: %s\n", cnv.GetErrorText().GetString());
        return 1;
    }
    const EngineInput converted = ExpFile::ReadFile(base + ".exp");
    std::printf("%d ions, cut-off %g A\n", converted.placementCount, converted.interCutoff);

    const Stage stages[] = {
        {"crystal at 300 K", {0, 2 * hold}, {300.0, 300.0}, kMeasuredCrystal},
        {"melted at 1800 K, held at 1200 K",
         {0, hold, hold + hold / 2, 6 * hold + hold / 2},
         {1800.0, 1800.0, 1200.0, 1200.0},
         kMeasuredMelt},
    };
    const double mass = bench::CellMass(converted);
    for (const Stage& stage : stages) {
        const EngineInput in = bench::NptHold(converted, stage.steps, stage.temperatures, 100);
        const std::string name = stage.measured == kMeasuredCrystal ? "crystal" : "melt";
        const std::vector<double> engine = bench::EngineVolumes(in, name);
        const std::vector<double> lammps = LammpsVolumes(in, folder.string());
        if (engine.empty() || lammps.empty()) {
            std::printf("%s: the run failed\n", stage.name);
            return 1;
        }
        // The second half of the last hold.
        const std::size_t lastHold = std::size_t(stage.steps[stage.steps.size() - 2]) / 100;
        const std::size_t from = lastHold + (engine.size() - lastHold) / 2;
        const bench::DensityEstimate rhoEngine = bench::Densities(engine, from, mass);
        const bench::DensityEstimate rhoLammps = bench::Densities(lammps, from, mass);
        std::printf("%s, measured %.3f g/cm3:\n", stage.name, stage.measured);
        for (const auto& [who, rho] : {std::pair {"engine", rhoEngine}, std::pair {"LAMMPS directly", rhoLammps}})
            std::printf("  %s %.4f +- %.4f g/cm3 (%+.1f %%), first to last block %+.4f\n", who, rho.mean, rho.error,
                        100.0 * (rho.mean / stage.measured - 1.0), rho.drift);
    }
    return 0;
}
