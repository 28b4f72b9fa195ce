#pragma once
// What a normal run makes of the engine input's step fields before LAMMPS
// starts, as plain functions: the stored steps, the stretches of the
// schedules and the checks that refuse a run that cannot go right.
#include "SystemModel.h"
#include "VeltDB/EngineInput.h"

#include <array>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::engine {

// Stored steps first, first + interval, ..., last, with last itself stored.
struct OutputWindow {
    int first = 0, last = 0, interval = 1;
    bool any = false; // at least one stored step
    bool moved = false; // first or last differ from the input's
};

// Throws UnsupportedInput for an interval below 1.
OutputWindow PlanOutput(const velt::db::EngineInput& in);

// Steps where a stretch of the integrator begins or ends: 0, the total, and
// where a followed schedule changes its slope; sorted, each once.
std::vector<int> PlanStretches(const velt::db::EngineInput& in, bool followSecondSchedule);

// Half the narrowest distance between opposite cell faces (Å); 0 for a
// cell of no volume (or one that holds no finite number).
double HalfWidth(const std::array<double, 9>& h);
// Half the narrower of the cell's widths across a and across b (Å): the
// distances between the faces that c spans with b and with a.
double HalfWidthAcrossAB(const std::array<double, 9>& h);
// The longest cut-off (Å) with which every pair is seen once at most: half
// the narrowest cell width, or in a supply run, whose cell is open along c
// (no images there), half its width across a and b.
double CutoffLimit(const SystemModel& model, const std::array<double, 9>& h);
// How the message names that limit: "half the narrowest cell width" or
// "half the cell's width across a and b".
const char* CutoffLimitName(const SystemModel& model);
// How often the cell must be repeated along a, b and c (Structure > Repeat
// Unit Cell) for its cut-off limit to hold length (Å): each count the
// fewest that make the width across that axis twice the length; a supply
// run's cell is never repeated along c, where it is open.
std::array<int, 3> RepeatsToHold(const SystemModel& model, const std::array<double, 9>& h, double length);
// " 3 x 3 x 1" as the messages name repeats.
std::string RepeatsText(const std::array<int, 3>& repeats);

// The cell the run starts from: a continuation's is the one its restart
// data holds (a barostat may have changed it), not the input's cell record.
std::array<double, 9> StartCell(const velt::db::EngineInput& in, const SystemModel& model);

// A normal run needs a cell that holds its cut-off: every pair is seen once
// at most (the check run warns by the same rule), in the cell it starts
// from. Throws UnsupportedInput.
void CheckCutoffFits(const velt::db::EngineInput& in, const SystemModel& model);

// The warning when a barostat has made the cell too narrow for the cut-off.
std::string NarrowCellWarning(int step, double halfWidth, double cutoff, CellShape shape);

} // namespace velt::engine

#pragma GCC visibility pop
