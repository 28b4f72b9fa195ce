#pragma once
// How many MPI ranks the engine chooses by itself: one per core that the
// run may use (its CPU set) and that no other work keeps busy now.
#include <vector>

#pragma GCC visibility push(default)

namespace velt::engine {

// The cores of this process's CPU set (sched_getaffinity), ascending.
std::vector<int> AllowedCores();

// The busy share (0..1) of each of these cores over a short look, from
// /proc/stat; empty when it cannot be read.
std::vector<double> BusyShares(const std::vector<int>& cores);

// The idle cores among the allowed ones, at least 1: busy, the shares of
// the allowed cores (may be empty); load, the load average of the last
// minute over all total cores of the machine, of which as much as can is
// taken to lie on the cores outside the CPU set. A rank on a busy core
// holds up every exchange of the run.
int IdleAllowedCores(int allowed, int total, double load, const std::vector<double>& busy);

} // namespace velt::engine

#pragma GCC visibility pop
