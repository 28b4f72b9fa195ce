#pragma once
// Small trajectories for the viewer's tests, written by the suite's own
// trajectory writer.
#include "VeltDB/LiveBlock.h"

#include <functional>
#include <string>

namespace atomscope_test {

// Polls until the condition holds; false after the bound.
bool WaitFor(const std::function<bool()>& condition, int seconds = 60);

// A two-atom molecule kind "AB" (atoms "C", "O", one bond 1-2) with two
// molecules and three argon atoms; `steps` stored steps at 2 fs, stored
// every 10 steps, with coordinates that move by step.
std::string WriteSmallSim(const std::string& path, int steps);

// A live snapshot of the same make: two molecules of a two-atom kind "A B"
// (bond 0-1 in the block) and one argon atom, in a cell whose vector a is
// (cellA, 0, 0).
velt::db::LiveSnapshot TwoKindSnapshot(int currentStep, float cellA);

} // namespace atomscope_test
