// Times a deposition as the cleaving dialog and the molecule generator make
// it: 500 carbon dioxide molecules (TraPPE charges, rigid C=O bonds, a
// bending angle) at 2000 K in a cone of 60 degrees onto a (1 1 1) slab of
// Lennard-Jones copper in its hexagonal cell (gamma 60 degrees), with
// Coulomb cut at the cut-off and with long-range Coulomb, back to back,
// through MDMAIN, at each cut-off asked for; prints the real-space
// Coulomb cut-off, splitting and largest mesh the engine chose, the wall
// times and their ratios, and the long-range Coulomb's force error over the
// supplied atoms against Ewald sums to 1e-10 (LAMMPS run directly) with a
// tenth of the molecules and with all of them present. The two runs go side
// by side, each in a process of its own (pin the benchmark to two idle
// cores: taskset -c 6,7), or one after the other; each gives its wall and
// processor time. The default document is the last round's: 12 x 12 cells.
// With estimates on, each run's Estimate Run comes first, and its seconds
// stand beside the run's.
// Arguments: [steps (20000)] [repeats (1)] [molecules (500)] [rectangular (0)] [cells (12)]
//            [cut-offs, A (8,10,12)] [accuracy check (1)] [side by side (1)] [estimates (0)].
#include "Dynacore/Dynacore.h"
#include "EwaldReference.h"
#include "ExpBuilder.h"
#include "InputLimits.h"
#include "LammpsRun.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velt::db;

namespace {

// n x n cells of the (1 1 1) plane, four layers stacked ABC, under 60 A of
// supply height; rectangular: the cell of twice the area that repeats the
// same slab.
EngineInput CopperWithCarbonDioxide(int n, int molecules, int steps, bool longRange, bool rectangular, double cutoff)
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
    in.interCutoff = cutoff;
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

// f's numbers, computed in a child process: LAMMPS run directly keeps its
// MPI's state for the life of the process it runs in.
std::vector<double> InChildProcess(const std::function<std::vector<double>()>& f)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        const std::vector<double> v = f();
        const auto bytes = static_cast<ssize_t>(v.size() * sizeof(double));
        const bool written = write(pipeEnds[1], v.data(), static_cast<std::size_t>(bytes)) == bytes;
        _exit(written ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::vector<double> v;
    double x = 0.0;
    while (read(pipeEnds[0], &x, sizeof x) == static_cast<ssize_t>(sizeof x))
        v.push_back(x);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return v;
}

// Wall and processor seconds of one run.
struct Timing {
    double wall = 0.0, processor = 0.0;
    int rc = -1;
};

double ProcessorSeconds(const rusage& u)
{
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Runs {name}.exp through MDMAIN in a child process of its own, which the
// caller reaps with Reap.
pid_t StartRun(const std::string& name, int wallPipe)
{
    const pid_t child = fork();
    if (child == 0) {
        const auto start = std::chrono::steady_clock::now();
        const int rc = MDMAIN(name.c_str(), static_cast<int>(name.size()));
        const double wall = Seconds(start);
        const bool written = write(wallPipe, &wall, sizeof wall) == static_cast<ssize_t>(sizeof wall);
        _exit(written ? (rc == 0 ? 0 : 1) : 2);
    }
    return child;
}

Timing Reap(pid_t child, int wallPipe)
{
    Timing t;
    int status = 0;
    rusage usage {};
    if (wait4(child, &status, 0, &usage) == child) {
        t.processor = ProcessorSeconds(usage);
        t.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (read(wallPipe, &t.wall, sizeof t.wall) != static_cast<ssize_t>(sizeof t.wall))
        t.wall = 0.0;
    return t;
}

// The cut and long-range runs, side by side or one after the other.
std::array<Timing, 2> RunBoth(bool sideBySide)
{
    std::array<Timing, 2> timings;
    int pipes[2][2];
    for (auto& p : pipes)
        if (pipe(p) != 0)
            return timings;
    const char* names[2] = {"cut", "long"};
    pid_t children[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        children[k] = StartRun(names[k], pipes[k][1]);
        if (!sideBySide)
            timings[static_cast<std::size_t>(k)] = Reap(children[k], pipes[k][0]);
    }
    if (sideBySide)
        for (int k = 0; k < 2; ++k)
            timings[static_cast<std::size_t>(k)] = Reap(children[k], pipes[k][0]);
    for (auto& p : pipes) {
        close(p[0]);
        close(p[1]);
    }
    return timings;
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 1;
    const int molecules = argc > 3 ? std::atoi(argv[3]) : 500;
    const bool rectangular = argc > 4 && std::atoi(argv[4]) != 0;
    const int cells = argc > 5 ? std::atoi(argv[5]) : 12;
    std::vector<double> cutoffs;
    {
        std::istringstream list(argc > 6 ? argv[6] : "8,10,12");
        for (std::string item; std::getline(list, item, ',');)
            cutoffs.push_back(std::atof(item.c_str()));
    }
    const bool accuracy = argc <= 7 || std::atoi(argv[7]) != 0;
    const bool sideBySide = argc <= 8 || std::atoi(argv[8]) != 0;
    const bool estimates = argc > 9 && std::atoi(argv[9]) != 0;
    const auto folder = std::filesystem::temp_directory_path() / "velt-supply-coulomb-bench";
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    std::printf("%d CO2 onto %d x %d cells of Cu (1 1 1), %s cell, %d steps of 1 fs, the runs %s\n", molecules,
                cells, cells, rectangular ? "rectangular" : "hexagonal", steps,
                sideBySide ? "side by side" : "one after the other");
    for (double cutoff : cutoffs) {
        const EngineInput longInput = CopperWithCarbonDioxide(cells, molecules, steps, true, rectangular, cutoff);
        const velt::engine::SupplyCoulomb choice =
            velt::engine::ChooseSupplyCoulomb(velt::engine::BuildModelWithinLimits(longInput));

        const velt::engine::SystemModel model = velt::engine::BuildModelWithinLimits(longInput);
        const velt::engine::MeshChoice alone =
            velt::engine::SupplyMeshAtMost(model, velt::engine::SupplyEwaldSplitting(model, cutoff));
        std::printf("cut-off %g A: real-space Coulomb cut at %g A, splitting %.4f/A, mesh at most %d x %d x %d "
                    "(%lld points), order %d; cut at %g A it would take %lld points\n",
                    cutoff, choice.cutoff, choice.splitting, choice.mesh.n[0], choice.mesh.n[1], choice.mesh.n[2],
                    static_cast<long long>(choice.mesh.Points()), choice.mesh.order, cutoff,
                    static_cast<long long>(alone.Points()));
        for (int r = 0; r < repeats; ++r) {
            for (int longRange = 0; longRange < 2; ++longRange)
                WriteExp(std::string(longRange ? "long" : "cut") + ".exp",
                         CopperWithCarbonDioxide(cells, molecules, steps, longRange != 0, rectangular, cutoff));
            double estimated[2] = {0.0, 0.0};
            for (int longRange = 0; longRange < 2 && estimates; ++longRange) {
                const std::string name = longRange ? "longestimate" : "cutestimate";
                EngineInput estimate = CopperWithCarbonDioxide(cells, molecules, steps, longRange != 0, rectangular, cutoff);
                estimate.intOptions[12] = 1;
                WriteExp(name + ".exp", estimate);
                MDMAIN(name.c_str(), static_cast<int>(name.size()));
                std::ifstream msg(name + ".msg");
                std::string line;
                for (int k = 0; k < 3 && std::getline(msg, line); ++k)
                    estimated[longRange] = std::atof(line.c_str());
            }
            const std::array<Timing, 2> t = RunBoth(sideBySide);
            for (int longRange = 0; longRange < 2; ++longRange) {
                const Timing& run = t[static_cast<std::size_t>(longRange)];
                std::printf("  %-28s %8.1f s wall %8.1f s processor  (%s)\n",
                            longRange ? "long-range Coulomb" : "Coulomb cut at the cut-off", run.wall, run.processor,
                            run.rc == 0 ? "normal end" : LastStatus(longRange ? "long" : "cut").c_str());
                if (estimates)
                    std::printf("  %-28s %8.0f s, %.2f of the run's wall time\n", "  Estimate Run said",
                                estimated[longRange], estimated[longRange] / run.wall);
            }
            std::printf("  ratio %.2f wall, %.2f processor\n", t[1].wall / t[0].wall, t[1].processor / t[0].processor);
        }
        if (!accuracy)
            continue;
        // The molecules on a grid under the top, 25 a layer 2.8 A apart.
        const std::size_t stages[] = {std::size_t(std::max(1, molecules / 10)), std::size_t(molecules)};
        const auto errors = InChildProcess([&] {
            return engine_test::SupplyForceErrors(model, stages, folder.string(), 25, 2.8);
        });
        for (std::size_t k = 0; k < errors.size(); ++k)
            std::printf("  force error with %zu molecules present: %.2e (bound 1e-5)\n", stages[k], errors[k]);
    }
    return 0;
}
