#pragma once
// The graphs of the monitoring viewer: the graph selection (which files
// and which series against which) and the live window's graphs of the
// monitoring tail of a live block, built into a graph configuration.
#include "gauge/StateDoc.h"

#include "VeltDB/LiveBlock.h"
#include "Velt2D/GcGraphConfig.h"
#include "Velt2D/WinColor.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace velt::gauge {

// The rows drawn of `samples` rows at `points` points: row 0, rows
// floor(step × j) with step = (samples − 1)/(points − 1) when points <
// samples, and the last row. points is taken within 1..samples; one point
// is the last row; no rows give none.
std::vector<int> SampleRows(int samples, int points);

// One axis: range mode (0 automatic, 1 manual), range, graduation mode (0
// automatic, 1 manual), large step, small divisions.
struct AxisSettings {
    int rangeMode = 0;
    double min = 0, max = 0;
    int gradMode = 0;
    double step = 0;
    int small = 1;
};

inline constexpr int kVariableRows = 30;
inline constexpr int kXEntries = 31;

struct GraphSelection {
    std::array<int, kGaugeSlots> fileChecked {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<int, kGaugeSlots> filePoints {200, 200, 200, 200, 200, 200, 200, 200, 200, 200};
    std::array<int, kVariableRows> variableChecked {1, 1, 1};
    std::array<AxisSettings, kVariableRows> variableAxis {};
    AxisSettings xAxis {};
    int xEntry = 0; // entry of the x-axis box
    velt::g2d::WinColor colours;
    std::array<int, 16> lineStyle {};
    std::array<int, 16> marker {};
    int markerSwitch = 0;
};

// Texts of the language file by id (names 999.., units 1099.., symbols
// 1199..).
using TextById = std::function<std::string(unsigned)>;

// The series that x-axis entry e plots against, and the id of its title
// string (symbol at id + 200, unit at id + 100).
int XEntrySeries(int entry);
unsigned XEntryTitle(int entry);

// A loaded file as the graph selection lists it and the legends name its
// curves: "<slot>. <title>".
std::string FileLabel(int slot, const std::string& title);

// Builds the selected graphs into config (its old contents freed). False,
// and config untouched, when no loaded slot is checked.
bool BuildSelectionGraphs(GraphSelection& selection, const CStateDoc& doc, const TextById& text,
                          velt::g2d::GcGraphConfig& config);

// The monitored series of a live block's tail.
struct MonitorSeries {
    int count = 0;
    std::vector<float> time; // ps
    std::array<std::vector<float>, 6> value; // T, P (atm), V, U, H, conserved energy (J)
    std::vector<float> a, b, c; // Å
    std::vector<float> alpha, beta, gamma; // degrees
};
MonitorSeries ReadMonitoring(const velt::db::LiveSnapshot& block);

// Switches of the live graphs: T, P, V, U, H, S, abc, ABG.
using LiveSwitches = std::array<int, 8>;
inline constexpr LiveSwitches kLiveSwitchesAtStart {1, 1, 1, 0, 0, 0, 0, 0};

// Builds one graph per switched-on series (none without samples) into
// config, its old contents freed. Answers the number of graphs.
int BuildLiveGraphs(const MonitorSeries& series, const LiveSwitches& on, velt::g2d::GcGraphConfig& config);

} // namespace velt::gauge
