// Times a deposition as the cleaving dialog and the molecule generator make
// it: 500 carbon dioxide molecules (TraPPE charges, rigid C=O bonds, a
// bending angle) at 2000 K in a cone of 60 degrees onto a (1 1 1) slab of
// Lennard-Jones copper in its hexagonal cell (gamma 60 degrees), with
// Coulomb cut at the cut-off and with long-range Coulomb, back to back,
// through MDMAIN; prints the wall times and their ratios.
// Arguments: [steps (20000)] [repeats (1)] [molecules (500)] [rectangular (0)] [cells (10)].
#include "Dynacore/Dynacore.h"
#include "ExpBuilder.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace velt::db;

namespace {

// n x n cells of the (1 1 1) plane, four layers stacked ABC, under 60 A of
// supply height; rectangular: the cell of twice the area that repeats the
// same slab.
EngineInput CopperWithCarbonDioxide(int n, int molecules, int steps, bool longRange, bool rectangular)
{
    const double a = 3.615, d = a / std::sqrt(2.0), h = a / std::sqrt(3.0), s = std::sqrt(0.75);
    const int layers = 4;
    EngineInput in = SlabWithSupply(3, (layers - 1) * h + 60.0, molecules, 2000.0, {180.0, 0.0, 30.0}, steps, steps / 100);
    in.timeStep = 1.0;
    in.cellLength = {n * d, rectangular ? 2.0 * n * d * s : n * d, in.cellLength[2]};
    in.cellAngle = {90.0, 90.0, rectangular ? 90.0 : 60.0};
    std::vector<double> xyz;
    for (int k = 0; k < layers; ++k)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < (rectangular ? 2 * n : n); ++j) {
                const double shift = (k % 3) / 3.0;
                double x = (i + 0.5 * j + 1.5 * shift) * d;
                if (rectangular)
                    x -= n * d * std::floor(x / (n * d));
                xyz.insert(xyz.end(), {x, (j + shift) * s * d, k * h});
            }
    EngineMoleculeKind& copper = in.kinds[0];
    copper.name = "Copper";
    copper.molecules = static_cast<std::int32_t>(xyz.size() / 3);
    copper.atomName = {"Cu  "};
    copper.mass = {63.546};
    copper.charge = {0.0};
    SetPositions(in, xyz);
    std::fill(in.motionFlag.begin(), in.motionFlag.end(), 1);
    in.ensemble = 2;
    SetSchedule(in.schedule1, 300.0);

    EngineMoleculeKind co2;
    co2.name = "CO2";
    co2.molecules = 0;
    co2.atoms = 3;
    co2.bonds = 2;
    co2.atomKinds = 2;
    co2.atomKind = {2, 3, 3};
    co2.atomName = {"C   ", "O   ", "O   "};
    co2.mass = {12.011, 15.999, 15.999};
    co2.charge = {0.70, -0.35, -0.35};
    co2.bond1 = {1, 1};
    co2.bond2 = {2, 3};
    co2.bondType = {"2 ", "2 "};
    in.kinds[1] = co2;
    in.atomKindTotal = 3;
    in.supplyTemplate = {std::vector<double> {0.0, 1.16, -1.16}, std::vector<double> {0.0, 0.0, 0.0},
                         std::vector<double> {0.0, 0.0, 0.0}};
    // Copper (Heinz et al. 2008), TraPPE carbon dioxide, Lorentz-Berthelot between them.
    in.interFunctions[0].groups[0].terms = {
        EngineTerm {{1, 1}, {4.72, 2.33}},       EngineTerm {{1, 2}, {0.50326, 2.565}},
        EngineTerm {{1, 3}, {0.86080, 2.69}},    EngineTerm {{2, 2}, {0.0536545, 2.80}},
        EngineTerm {{2, 3}, {0.0917779, 2.925}}, EngineTerm {{3, 3}, {0.156989, 3.05}}};
    in.interFunctions.resize(1);
    in.interFunctions.push_back(WaterBox(1, 1, 1, 1, 1.0, 0.0).interFunctions[1]); // Coulomb
    in.chargeSwitch = 1;
    in.condition[23] = longRange ? 3 : 0;
    in.interCutoff = 10.0;
    in.intraFunctions = {EngineFunction {2, "", 3, 2, {EngineGroup {2, {EngineTerm {{2, 1, 3}, {55.48, 180.0}}}}}}};
    EngineBondedKind bonded;
    bonded.kindIndex = 1;
    bonded.cutoff = in.interCutoff;
    bonded.constraintMethod = 2;
    bonded.constraint1 = {1, 1};
    bonded.constraint2 = {2, 3};
    bonded.distance = {1.16, 1.16};
    in.bondedKinds = {bonded};
    return in;
}

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

std::string LastStatus(const std::string& name)
{
    std::ifstream f(name + ".sts");
    std::string line, last;
    while (std::getline(f, line))
        if (!line.empty())
            last = line;
    return last;
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
    const int molecules = argc > 3 ? std::atoi(argv[3]) : 500;
    const bool rectangular = argc > 4 && std::atoi(argv[4]) != 0;
    const int cells = argc > 5 ? std::atoi(argv[5]) : 10;
    const auto folder = std::filesystem::temp_directory_path() / "velt-supply-coulomb-bench";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    std::printf("%d CO2 onto %d x %d cells of Cu (1 1 1), %s cell, %d steps of 1 fs\n", molecules, cells, cells,
                rectangular ? "rectangular" : "hexagonal", steps);
    for (int r = 0; r < repeats; ++r) {
        double seconds[2] = {0.0, 0.0};
        for (int longRange = 0; longRange < 2; ++longRange) {
            const std::string name = longRange ? "long" : "cut";
            WriteExp(name + ".exp", CopperWithCarbonDioxide(cells, molecules, steps, longRange != 0, rectangular));
            const auto start = std::chrono::steady_clock::now();
            const int rc = MDMAIN(name.c_str(), static_cast<int>(name.size()));
            seconds[longRange] = Seconds(start);
            std::printf("  %-28s %8.1f s  (%s)\n", longRange ? "long-range Coulomb" : "Coulomb cut at the cut-off",
                        seconds[longRange], rc == 0 ? "normal end" : LastStatus(name).c_str());
        }
        std::printf("  ratio %.2f\n", seconds[1] / seconds[0]);
    }
    return 0;
}
