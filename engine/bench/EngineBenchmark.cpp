// Runs a 32,000-atom Lennard-Jones liquid through MDMAIN and the same
// system through LAMMPS directly with the same pair style, in alternating
// pairs, and prints the min/median/max of the times and of the pairs'
// ratios: on one rank, on 1, 2 and 4 ranks asked for and with the default
// settings, each run with the rank count it really got (its status file).
// Arguments: [steps (1000)] [repeats (5)].
#include "Dynacore/Dynacore.h"
#include "ExpBuilder.h"

#include <lammps/library.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace velt::db;

namespace {

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// The engine takes the optimised variant of a pair style where LAMMPS has
// one; the direct run takes the same.
std::string EnginePairStyle()
{
    const char* args[] = {"bench", "-log", "none", "-screen", "none", "-nocite"};
    void* lmp = lammps_open_no_mpi(6, const_cast<char**>(args), nullptr);
    const std::string style = lammps_has_style(lmp, "pair", "lj/cut/opt") ? "lj/cut/opt" : "lj/cut";
    lammps_close(lmp);
    return style;
}

double RunDirect(int steps, const std::string& pairStyle)
{
    const auto start = std::chrono::steady_clock::now();
    const char* args[] = {"bench", "-log", "none", "-screen", "none", "-nocite"};
    void* lmp = lammps_open_no_mpi(6, const_cast<char**>(args), nullptr);
    lammps_commands_string(lmp, ("units real\n"
                                 "atom_style full\n"
                                 "lattice fcc 5.78 origin 0.25 0.25 0.25\n"
                                 "region box block 0 20 0 20 0 20\n"
                                 "create_box 1 box\n"
                                 "create_atoms 1 box\n"
                                 "mass 1 39.948\n"
                                 "pair_style " +
                                 pairStyle +
                                 " 8.5\n"
                                 "pair_coeff 1 1 0.2381 3.405\n"
                                 "pair_modify shift yes\n"
                                 "neighbor 2.0 bin\n"
                                 "neigh_modify every 1 delay 0 check yes\n"
                                 "timestep 2.0\n"
                                 "velocity all create 90 4928459 mom yes rot no dist gaussian loop geom\n"
                                 "fix md all nve\n"
                                 "thermo 0\n")
                                    .c_str());
    lammps_command(lmp, ("run " + std::to_string(steps)).c_str());
    lammps_close(lmp);
    return Seconds(start);
}

// The rank count the run's status file reports (one when it says none).
int RanksOfRun(const std::filesystem::path& folder)
{
    std::ifstream sts(folder / "bench.sts");
    int ranks = 1;
    for (std::string line; std::getline(sts, line);)
        std::sscanf(line.c_str(), "The engine runs on %d MPI ranks.", &ranks);
    return ranks;
}

// One MDMAIN run with the given rank count (nullptr: the shipped settings).
double RunEngine(const std::filesystem::path& folder, const char* ranks, int& rc, int& ranksGot)
{
    if (ranks)
        ::setenv("VELT_ENGINE_RANKS", ranks, 1);
    else
        ::unsetenv("VELT_ENGINE_RANKS");
    std::filesystem::remove(folder / "bench.sts");
    const auto back = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const auto start = std::chrono::steady_clock::now();
    rc |= MDMAIN("bench", 5);
    const double t = Seconds(start);
    std::filesystem::current_path(back);
    ranksGot = RanksOfRun(folder);
    return t;
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

void Print(const char* what, const std::vector<double>& v)
{
    const Spread s = SpreadOf(v);
    std::printf("  %-24s min %.3f  median %.3f  max %.3f\n", what, s.min, s.median, s.max);
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int repeats = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    double load[3] = {0.0, 0.0, 0.0};
    ::getloadavg(load, 3);
    std::printf("load average %.2f %.2f %.2f at the start; %u cores\n", load[0], load[1], load[2],
                std::thread::hardware_concurrency());
    const auto folder = std::filesystem::temp_directory_path() / "velt-engine-benchmark";
    std::filesystem::create_directories(folder);
    const EngineInput in = ArgonLiquid(20, 1, steps, steps / 10 > 0 ? steps / 10 : 1, 2.0, 90.0);
    WriteExp((folder / "bench.exp").string(), in);
    const std::string style = EnginePairStyle();
    std::printf("atoms %zu, steps %d, trajectory of 10 frames, %d alternating pairs a line\n", in.fracX.size(), steps,
                repeats);
    std::printf("pair style: engine %s (the optimised variant where LAMMPS has one), LAMMPS directly %s\n",
                style.c_str(), style.c_str());

    int rc = 0;
    const struct {
        const char* ranks;
        const char* what;
    } lines[] = {{"1", "one rank asked for"},
                 {"2", "two ranks asked for"},
                 {"4", "four ranks asked for"},
                 {nullptr, "the default settings"}};
    for (const auto& line : lines) {
        std::vector<double> engine, direct, ratio;
        std::set<int> got;
        for (int i = 0; i < repeats; ++i) {
            int ranks = 1;
            engine.push_back(RunEngine(folder, line.ranks, rc, ranks));
            direct.push_back(RunDirect(steps, style));
            ratio.push_back(engine.back() / direct.back());
            got.insert(ranks);
        }
        std::string ranks;
        for (int r : got)
            ranks += (ranks.empty() ? "" : ", ") + std::to_string(r);
        std::printf("MDMAIN, %s: the runs got %s rank(s)\n", line.what, ranks.c_str());
        Print("MDMAIN [s]", engine);
        Print("LAMMPS directly [s]", direct);
        Print("ratio of each pair", ratio);
    }
    if (rc != 0)
        std::printf("a run failed\n");
    std::filesystem::remove_all(folder);
    return rc;
}
