#pragma once
// The intermediate file of the interference analysis (".itmp"): the first
// pass writes the partial pair correlations of every atom-type pair and
// their total, the second pass reads them back. Text: eight header lines
// (F, L, I "%d"; Rmax, Δr "%lf"; periodic flag, section count, bins "%d"),
// then per section a label line and one "%lf     %.6g" row per bin (r at
// the bin's left edge, g), the last section labelled "total". Writer and
// reader are side by side here.
#include "analysis/ResultFile.h"

#include <string>
#include <vector>

namespace velt::analysis {

struct ItmpSection {
    std::string label;
    std::vector<double> g;
};

struct ItmpData {
    int firstFrame = 0, lastFrame = 0, frameInterval = 0;
    double rMax = 0.0, deltaR = 0.0;
    int periodic = 0, binCount = 0;
    // The type pairs, then "total"; the header's section count is their number.
    std::vector<ItmpSection> sections;
};

std::string FormatItmp(const ItmpData& data);
// Reads the text; false with error naming the line and the fault.
bool ParseItmp(const std::string& text, ItmpData& data, std::string& error);

// The label of an atom type: its 2-character symbol (a one-letter symbol
// keeps its blank) and, for a type of a molecular kind, the kind's name
// without trailing blanks in parentheses.
std::string ItmpTypeLabel(const AnalysedSystem& reader, int type);

// Result kind 3: the arrays the first pass fills.
class ItmpWriter : public ResultWriter {
public:
    using ResultWriter::ResultWriter;
    void Alloc() override;
    std::string Text() const override;
    std::vector<Curve> pairs; // P type pairs i <= j
    Curve total;
};

} // namespace velt::analysis
