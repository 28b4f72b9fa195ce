// Runs a 32,000-atom Lennard-Jones liquid through MDMAIN and the same system
// through LAMMPS directly, and prints both times and their ratio.
#include "Dynacore/Dynacore.h"
#include "ExpBuilder.h"

#include <lammps/library.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 1000;
    const auto folder = std::filesystem::temp_directory_path() / "velt-engine-benchmark";
    std::filesystem::create_directories(folder);
    const EngineInput in = ArgonLiquid(20, 1, steps, steps / 10 > 0 ? steps / 10 : 1, 2.0, 90.0);
    WriteExp((folder / "bench.exp").string(), in);

    const auto back = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const auto start = std::chrono::steady_clock::now();
    const int rc = MDMAIN("bench", 5);
    const double engine = Seconds(start);
    std::filesystem::current_path(back);

    const double direct = RunDirect(steps);
    std::printf("atoms %zu, steps %d\n", in.fracX.size(), steps);
    std::printf("MDMAIN (with trajectory of %d frames): %.3f s%s\n", 10, engine, rc == 0 ? "" : " (run failed)");
    std::printf("LAMMPS directly:                      %.3f s\n", direct);
    std::printf("ratio MDMAIN / LAMMPS:                %.3f\n", engine / direct);
    std::filesystem::remove_all(folder);
    return rc;
}
