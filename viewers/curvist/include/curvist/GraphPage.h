#pragma once
// The graph settings of the result viewer (its property sheet's state):
// which curves of the two result slots are drawn, the axis ranges and
// graduations, points per curve, line attributes; and the graphs built
// from them, one per slot with drawn curves, stacked or superposed.
#include "curvist/ResultDoc.h"

#include "Velt2D/GcGraphConfig.h"
#include "Velt2D/WinColor.h"

#include <array>
#include <deque>
#include <optional>
#include <string>

namespace velt::curvist {

inline constexpr int kDrawn = 1;
inline constexpr int kNotDrawn = 2;

// One axis: range and graduation modes 1 automatic, 2 manual.
struct PageAxis {
    int rangeMode = 1;
    double min = 0, max = 0;
    int gradMode = 1;
    double step = 0;
    int small = 0;
    int points = 0; // points per curve (vertical axes)
};

// min > max swapped; equal and not 0 widened by half the value each way;
// both 0 give -1..1.
void OrderRange(double& min, double& max);
// A large step of 0.2, 0.5, 1 or 2 times a power of ten, and its small
// divisions, for the range; a step of 0 (no graduations) for a range that
// is not finite.
void AutoStep(double min, double max, double& step, int& small);

// The vertical title of a result kind, and the horizontal one.
const char* VerticalTitle(int kind);
const char* HorizontalTitle(int kind);
// A curve's legend name: its title as the graph settings list it, or its
// running number when the file gives it none.
std::string LegendName(const std::string& title, int number);

class GraphPage {
public:
    GraphPage();
    ~GraphPage();
    GraphPage(const GraphPage&) = delete;
    GraphPage& operator=(const GraphPage&) = delete;

    // Takes each newly loaded file: its first curve drawn, the others not,
    // its graph's range automatic and all its rows as points.
    void Synchronise(const CSelfDriftDoc& doc);
    // Builds the graphs into the configuration. False when no slot is
    // loaded (the configuration is left as it was).
    bool Rebuild(const CSelfDriftDoc& doc, int superpose);
    void UpdateYRange(const CSelfDriftDoc& doc, int slot);
    void UpdateXRange(const CSelfDriftDoc& doc);

    // The states of slot's curves start at this index.
    int FirstState(int slot) const;
    // Ticks: every curve drawn (1085) or none (1086).
    void DrawAll(bool drawn);

    // The settings when the sheet opened, restored by Cancel.
    void TakeSnapshot();
    void RestoreSnapshot();
    void DropSnapshot() { m_snapshot.reset(); }
    bool HasSnapshot() const { return m_snapshot.has_value(); }

    velt::g2d::GcGraphConfig& Config() { return m_config; }

    std::deque<int> states; // per curve of the slots in slot order
    velt::g2d::WinColor palette; // curve k uses entry k mod 14 + 2
    std::array<int, 16> lineStyle {};
    std::array<int, 16> marker {};
    int markers = 0;
    std::array<PageAxis, 3> graph {}; // slots 1, 2 (and an unused third)
    PageAxis x;
    std::array<std::string, 3> paths;
    std::array<int, 3> counts {};

private:
    struct Snapshot {
        std::deque<int> states;
        std::array<PageAxis, 3> graph;
        PageAxis x;
    };
    std::optional<Snapshot> m_snapshot;
    velt::g2d::GcGraphConfig m_config;
};

} // namespace velt::curvist
