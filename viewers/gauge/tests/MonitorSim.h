#pragma once
// Trajectories for the monitoring viewer's tests and benchmark, written by
// the suite's trajectory writer.
#include <string>

namespace gauge_test {

// `atoms` argon atoms in a cubic 10 Å cell, `steps` stored steps at 1 fs
// every 10 steps; the temperature runs evenly from 0 to 100 K, the volume
// is 1000 Å³, the conserved energy 3e-10 J and the potential energy
// -2e-10 J.
std::string WriteMonitorSim(const std::string& path, int steps, int atoms = 2);

} // namespace gauge_test
