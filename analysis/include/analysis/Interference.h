#pragma once
// X-ray and neutron interference functions of a trajectory, in two passes.
// The first pass computes the partial pair correlation g_ab(r) of every
// atom-type pair (on the pair-correlation kernel) and the shell writes them
// to the intermediate ".itmp" file; the second pass reads that file back,
// checks that it belongs to this run, and turns every partial function into
// a weighted interference function on a q grid.
#include "analysis/ScatteringTables.h"

#include <string>
#include <vector>

namespace velt::analysis {

class SimReader;
class AnalysisCondition;
class ConditionRecord;
class IntCondition;
class ResultFile;
class Progress;

// The table files in the program folder (folder kind 0 of the settings).
std::string ScatteringTablePath(const std::string& dataDir, const char* name);
// Empty when both tables exist, else "%s not found." of the first missing.
std::string CheckScatteringTables(const std::string& dataDir);

// First pass: fills the ".itmp" writer. 0, 4 out of memory, 5 cancelled,
// or the reader's result.
int CalcInterferencePartials(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* itmp);

// A species of the second pass: an atom type of the first pass (kinds
// without bonds share their types by symbol, molecular kinds keep theirs).
struct InterferenceSpecies {
    std::string symbol; // 2 characters as the names hold them
    std::string kindPart; // "(kind name)" for a molecular kind, else empty
    int count = 0; // atoms in the system
};
std::vector<InterferenceSpecies> InterferenceSpeciesOf(const SimReader& reader);

// Faber–Ziman weights: species pair (i, j), i <= j, gets
// (2 − δij)·xi·xj / (Σ xs)², xs = Ns·fs(q) (X-ray) or Ns·bs (neutron), so the
// weights of all pairs add up to 1.
class InterferenceWeights {
public:
    // Reads the radiation's table (1 X-ray, 2 neutron) once and takes every
    // species' entry; false with a message naming a missing symbol.
    bool Load(const std::vector<InterferenceSpecies>& species, int radiation, const std::string& dataDir,
              std::string& error);
    // The weights of the species pairs in pair order at q (1/Å).
    void At(double q, std::vector<double>& weights) const;

private:
    int m_radiation = 1;
    std::vector<double> m_counts;
    std::vector<double> m_lengths; // neutron
    std::vector<CromerMannFactor> m_factors; // X-ray
};

// The q grid: q mode Nq = trunc(qmax / dq); angle mode Nq = trunc(points)
// (at least 2) and dq = 4π / (λ(Nq − 1)).
struct InterferenceGrid {
    int points = 0;
    double dq = 0.0;
};
InterferenceGrid InterferenceGridOf(const IntCondition& c);

// ∫ of one partial g by the trapezoid rule over r_k = k·dr: form 0
// r²(g − 1)·sin(qr)/(qr), form 1 r(g − 1)·sin(qr), form 2 the same × q.
double InterferenceTransform(const std::vector<double>& g, double dr, double q, int form);

// Second pass: reads the ".itmp" of the writer's path, writes the X-ray or
// neutron result under a temporary name renamed when whole. 0, 5 cancelled,
// or ANALYSIS_FAILED with the progress message.
int CalcInterference(SimReader* reader, AnalysisCondition* condition, Progress& progress, ResultFile* itmp,
                     const std::string& dataDir);

// The checks that need the trajectory's header: every species has an entry
// in the radiation's table. Empty when sound.
std::string CheckInterferenceInput(const SimReader& reader, const ConditionRecord& condition,
                                   const std::string& dataDir);

} // namespace velt::analysis
