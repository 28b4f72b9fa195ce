#pragma once
// One run of the Monte Carlo engine in a work folder: reads mc_cond.txt,
// the input system and the potential set there, runs the sweeps, and writes
// the output system (whole or not at all), the trajectory and the log.
#include "VeltMc/McConditions.h"

#include <string>

namespace velt::mc {

// 0 when the output system was written; else 1 with why set to one line.
int RunInFolder(const std::string& folder, std::string& why);

// A name that stays in its folder: not empty, no slash or backslash, not
// "." or "..".
bool IsPlainName(const std::string& name);

} // namespace velt::mc
