#pragma once
// What one view shows: its graphs, how they share the plot, the titles and
// the margins around the plot (fractions of the viewport).
//
// Ownership: the configuration takes over the graph array, each graph's
// line array and each line's point array, all made with new[];
// deleteContents frees the three levels. Nothing else frees them, and
// copies share them: the owner calls deleteContents before it refills or
// drops a configuration.
#include "Velt2D/GcGraph.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

class GcGraphConfig {
public:
    enum TYPE {
        GRAPH = 0, // curves
        HIST_ON = 1, // histogram bars standing on zero
        HIST_FROMTO = 2 // histogram bars standing on the axis minimum
    };
    static constexpr int kTitleChars = 50;

    explicit GcGraphConfig(TYPE t = GRAPH);
    GcGraphConfig(int n, GcGraph* g, char* vtitle, char* htitle, double left, double right, double bottom, double top,
                  TYPE t);

    void set(int n, GcGraph* g, char* vtitle, char* htitle, double left, double right, double bottom, double top,
             TYPE t);

    void changeGraph() { type = GRAPH; }
    void changeHistOn() { type = HIST_ON; }
    void changeHistFromTo() { type = HIST_FROMTO; }
    // Histogram classes become a plain horizontal axis.
    void changeHistType() { histType = 1; }
    // All graphs share one plot band (the argument is not used).
    void superposeGraph(int) { superpose = 1; }

    int getNgraph() const { return ngraph; }
    GcGraph* getGraph() const { return graph; }
    void setGraph(int n, GcGraph* g);

    void setVtitle(char* t);
    void setHtitle(char* t);
    // Taken when each is in [0, 1) and left + right, bottom + top are
    // below 1; otherwise all four become 0.15.
    void setMargin(double left, double right, double bottom, double top);

    // Frees every line's points, every graph's lines and the graphs.
    void deleteContents();

    // Every graph's CSV block under the configuration's horizontal title,
    // each followed by an empty line.
    void writeCsv(FILE* f);
    // 1 when the file was written whole; 0 (and an older file kept) when
    // it cannot be written.
    int writeCsv(const char* path);
    void appendCsv(std::string& out) const;

    TYPE type;
    int histType; // with HIST_ON: 0 the horizontal axis counts classes, 1 a plain axis
    int superpose; // 1: one plot band for all graphs; 0: stacked bands, graph 0 lowest
    int commonAxis; // superposed only: 1 one vertical axis; 0 graph 0 left, graph 1 right
    int ngraph;
    GcGraph* graph;
    char vtitle[kTitleChars + 1];
    char htitle[kTitleChars + 1];
    double marginLeft, marginRight, marginBottom, marginTop;
};

} // namespace velt::g2d

#pragma GCC visibility pop
