#pragma once
// The restart data of a run of the tests' argon input (108 atoms in a cubic
// cell of 3 x 5.7 A): what the engine's checks read of it is whole, so a
// continuation of such a run passes them.
#include "VeltDB/RestartFile.h"

namespace mdrun_test {

inline velt::db::RestartData ArgonRestart(int stepsDone)
{
    velt::db::RestartData rst;
    rst.atoms = 108;
    rst.stepsDone = stepsDone;
    rst.x.assign(3 * 108, 1.0);
    rst.v.assign(3 * 108, 0.0);
    rst.h = {17.1, 0.0, 0.0, 0.0, 17.1, 0.0, 0.0, 0.0, 17.1};
    rst.engineState = {'s', 't', 'a', 't', 'e'};
    return rst;
}

} // namespace mdrun_test
