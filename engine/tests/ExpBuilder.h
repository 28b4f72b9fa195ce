#pragma once
// Engine inputs for the engine tests, written by the one .exp writer so that
// the tests run on real inputs.
#include "VeltDB/EngineInput.h"

#include <string>
#include <vector>

std::vector<unsigned char> BuildExp(const velt::db::EngineInput& in);
void WriteExp(const std::string& path, const velt::db::EngineInput& in);

// A condition set as a new document has it, for the given run.
velt::db::EngineInput BaseInput(int ensemble, int totalSteps, int first, int last, int interval, double timeStep,
                                double temperature, double pressureGPa);
void SetSchedule(velt::db::EngineSchedule& s, double start, const std::vector<std::pair<int, double>>& points = {});

// Liquid argon on an fcc lattice of cells³ unit cells (4·cells³ atoms).
velt::db::EngineInput ArgonLiquid(int cells, int ensemble, int totalSteps, int interval, double timeStep,
                                  double temperature, double pressureGPa = 0.000101325);
// Rigid SPC/E water, n³ molecules on a grid, constraints held by SHAKE.
velt::db::EngineInput WaterBox(int n, int ensemble, int totalSteps, int interval, double timeStep, double temperature);

// Cartesian (Å) to the centred fractional coordinates the input stores.
void SetPositions(velt::db::EngineInput& in, const std::vector<double>& xyz);
