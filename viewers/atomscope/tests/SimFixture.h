#pragma once
// Small trajectories for the viewer's tests, written by the suite's own
// trajectory writer.
#include <string>

namespace atomscope_test {

// A two-atom molecule kind "AB" (atoms "C", "O", one bond 1-2) with two
// molecules and three argon atoms; `steps` stored steps at 2 fs, stored
// every 10 steps, with coordinates that move by step.
std::string WriteSmallSim(const std::string& path, int steps);

} // namespace atomscope_test
