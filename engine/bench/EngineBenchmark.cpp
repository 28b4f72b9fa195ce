// Runs a 32,000-atom Lennard-Jones liquid through MDMAIN on one rank and
// the same system through LAMMPS directly, alternating, and prints the
// min/median/max of the times and of their ratio; then the engine's time on
// 1, 2 and 4 ranks and with the default settings.
// Arguments: [steps (1000)] [repeats (5)].
#include "Dynacore/Dynacore.h"
#include "ExpBuilder.h"

#include <lammps/library.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace velt::db;

namespace {

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double RunDirect(int steps)
{
    const auto start = std::chrono::steady_clock::now();
    const char* args[] = {"bench", "-log", "none", "-screen", "none", "-nocite"};
    void* lmp = lammps_open_no_mpi(6, const_cast<char**>(args), nullptr);
    lammps_commands_string(lmp,
                           "units real\n"
                           "atom_style full\n"
                           "lattice fcc 5.78 origin 0.25 0.25 0.25\n"
                           "region box block 0 20 0 20 0 20\n"
                           "create_box 1 box\n"
                           "create_atoms 1 box\n"
                           "mass 1 39.948\n"
                           "pair_style lj/cut 8.5\n"
                           "pair_coeff 1 1 0.2381 3.405\n"
                           "pair_modify shift yes\n"
                           "neighbor 2.0 bin\n"
                           "neigh_modify every 1 delay 0 check yes\n"
                           "timestep 2.0\n"
                           "velocity all create 90 4928459 mom yes rot no dist gaussian loop geom\n"
                           "fix md all nve\n"
                           "thermo 0\n");
    lammps_command(lmp, ("run " + std::to_string(steps)).c_str());
    lammps_close(lmp);
    return Seconds(start);
}

// One MDMAIN run with the given rank count (nullptr: the shipped settings).
double RunEngine(const std::filesystem::path& folder, const char* ranks, int& rc)
{
    if (ranks)
        ::setenv("VELT_ENGINE_RANKS", ranks, 1);
    else
        ::unsetenv("VELT_ENGINE_RANKS");
    const auto back = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const auto start = std::chrono::steady_clock::now();
    rc |= MDMAIN("bench", 5);
    const double t = Seconds(start);
    std::filesystem::current_path(back);
    return t;
}

void Print(const char* what, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::printf("%-28s min %.3f  median %.3f  max %.3f\n", what, v.front(), v[v.size() / 2], v.back());
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int repeats = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    const auto folder = std::filesystem::temp_directory_path() / "velt-engine-benchmark";
    std::filesystem::create_directories(folder);
    const EngineInput in = ArgonLiquid(20, 1, steps, steps / 10 > 0 ? steps / 10 : 1, 2.0, 90.0);
    WriteExp((folder / "bench.exp").string(), in);
    std::printf("atoms %zu, steps %d, trajectory of 10 frames, %d alternating pairs\n", in.fracX.size(), steps,
                repeats);

    int rc = 0;
    std::vector<double> engine, direct, ratio;
    for (int i = 0; i < repeats; ++i) {
        engine.push_back(RunEngine(folder, "1", rc));
        direct.push_back(RunDirect(steps));
        ratio.push_back(engine.back() / direct.back());
    }
    Print("MDMAIN, one rank [s]", engine);
    Print("LAMMPS directly [s]", direct);
    Print("ratio", ratio);

    std::sort(direct.begin(), direct.end());
    const double plain = direct[direct.size() / 2];
    for (const char* ranks : {"1", "2", "4"}) {
        const double t = RunEngine(folder, ranks, rc);
        std::printf("MDMAIN on %s rank(s): %.3f s (%.2f of single-rank LAMMPS)\n", ranks, t, t / plain);
    }
    const double t = RunEngine(folder, nullptr, rc);
    std::printf("MDMAIN with the default settings: %.3f s (%.2f of single-rank LAMMPS)%s\n", t, t / plain,
                rc == 0 ? "" : "; a run failed");
    std::filesystem::remove_all(folder);
    return rc;
}
