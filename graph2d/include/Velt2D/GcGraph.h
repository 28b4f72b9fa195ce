#pragma once
// One graph: its curves and the range and graduations of its vertical (v)
// and horizontal (h) axis. Large graduations run from vfirst in steps of
// vstep both ways, with vsmall small divisions per step. Only graph 0's
// horizontal axis is drawn. The setters keep min < max on each axis,
// small divisions at least 1, and a count below 1 or a null array as none.
#include "Velt2D/GcGLine.h"

#include <cstdio>
#include <string>

#pragma GCC visibility push(default)

namespace velt::g2d {

class GcGraph {
public:
    static constexpr int kTitleChars = 50;

    GcGraph();
    GcGraph(int nline, GcGLine* line, double va, double vb, double vfirst, double vstep, int vsmall, double ha,
            double hb, double hfirst, double hstep, int hsmall, char* vtitle, char* htitle);

    // Lines, both ranges (ordered), first graduations as given, each step
    // at most its axis's range, small divisions at least 1, titles.
    void set(int nline, GcGLine* line, double va, double vb, double vfirst, double vstep, int vsmall, double ha,
             double hb, double hfirst, double hstep, int hsmall, char* vtitle, char* htitle);

    void setVminVmax(double a, double b) { setMinMax(a, b, vmin, vmax); }
    void setHminHmax(double a, double b) { setMinMax(a, b, hmin, hmax); }
    void setVlargeGrad(double first, double step);
    void setHlargeGrad(double first, double step);
    void setVsmallGrad(int n);
    void setHsmallGrad(int n);
    // Graduations chosen from the axis's range.
    void setAutoVgrad() { setAutoGrad(vmin, vmax, vstep, vfirst, vsmall); }
    void setAutoHgrad() { setAutoGrad(hmin, hmax, hstep, hfirst, hsmall); }
    // The range over every finite point of every line; unchanged when there
    // is none.
    void setAutoVminVmax();
    void setAutoHminHmax();

    int getNline() const { return nline; }
    GcGLine* getLine() const { return line; }
    void setGLine(int n, GcGLine* l);

    // a and b in order; equal values are widened (0 to -0.5..0.5, others by
    // half their size each way).
    void setMinMax(double a, double b, double& min, double& max) const;
    // A step of 0.2, 0.5, 1 or 2 times a power of ten giving about five to
    // ten graduations over min..max, the first graduation at or above min
    // and the small divisions. Nothing changes unless min and max are
    // finite with max > min.
    void setAutoGrad(double min, double max, double& step, double& first, int& small) const;

    // Copy at most 50 characters; null keeps the title.
    void setVtitle(char* t);
    void setHtitle(char* t);

    // The graph as CSV (the lines side by side) with its own htitle.
    void writeCsv(FILE* f);
    int writeCsv(const char* path);
    // The same text, appended to out, under htitle (null: the graph's own).
    void appendCsv(std::string& out, const char* htitle = nullptr) const;

    int nline;
    GcGLine* line;
    double vmax, vmin, vfirst, vstep;
    int vsmall;
    double hmax, hmin, hfirst, hstep;
    int hsmall;
    char vtitle[kTitleChars + 1];
    char htitle[kTitleChars + 1];
};

} // namespace velt::g2d

#pragma GCC visibility pop
