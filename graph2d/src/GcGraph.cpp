/*
 * Describes one graph: its lines, the range, graduation and title of both axes, and its export as
 * CSV text. The lines are only pointed to, so their arrays must outlive this use. Ranges come
 * either from the caller or from the finite points of all lines. setAutoGrad works out a
 * graduation from a range and answers through its arguments, so the caller chooses where it is
 * stored.
 */
#include "Velt2D/GcGraph.h"

#include "Velt2D/GlExports.h"
#include "platform/File.h"
#include "platform/NumericLocale.h"
#include "CsvText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velt::g2d {

namespace {

void CopyTitle(char* to, const char* from)
{
    // Null keeps the title already there.
    if (!from)
        return;
    std::strncpy(to, from, GcGraph::kTitleChars);
    to[GcGraph::kTitleChars] = '\0';
}

} // namespace

GcGraph::GcGraph()
    : nline(0), line(nullptr), vmax(1), vmin(0), vfirst(0), vstep(1), vsmall(5), hmax(1), hmin(0), hfirst(0), hstep(1),
      hsmall(5), vtitle {}, htitle {}
{
}

GcGraph::GcGraph(int n, GcGLine* l, double va, double vb, double vf, double vs, int vsm, double ha, double hb,
                 double hf, double hs, int hsm, char* vt, char* ht)
    : GcGraph()
{
    set(n, l, va, vb, vf, vs, vsm, ha, hb, hf, hs, hsm, vt, ht);
}

void GcGraph::set(int n, GcGLine* l, double va, double vb, double vf, double vs, int vsm, double ha, double hb,
                  double hf, double hs, int hsm, char* vt, char* ht)
{
    setGLine(n, l);
    setMinMax(va, vb, vmin, vmax);
    setMinMax(ha, hb, hmin, hmax);
    vfirst = vf;
    hfirst = hf;
    // The range must be set by now, as it caps the step: 20 on an axis from 0 to 10 becomes 10.
    vstep = std::min(vs, vmax - vmin);
    hstep = std::min(hs, hmax - hmin);
    setVsmallGrad(vsm);
    setHsmallGrad(hsm);
    setVtitle(vt);
    setHtitle(ht);
}

void GcGraph::setVlargeGrad(double first, double step)
{
    vfirst = first;
    vstep = step;
}

void GcGraph::setHlargeGrad(double first, double step)
{
    hfirst = first;
    hstep = step;
}

void GcGraph::setVsmallGrad(int n)
{
    vsmall = n < 1 ? 1 : n;
}

void GcGraph::setHsmallGrad(int n)
{
    hsmall = n < 1 ? 1 : n;
}

void GcGraph::setGLine(int n, GcGLine* l)
{
    if (n < 1 || !l) {
        nline = 0;
        line = nullptr;
    } else {
        nline = n;
        line = l;
    }
}

namespace {

// The range of one coordinate over the finite points of every line.
bool RangeOfLines(const GcGLine* lines, int n, bool horizontal, double& min, double& max)
{
    bool found = false;
    for (int j = 0; lines && j < n; ++j) {
        double lo, hi;
        const int any = horizontal ? lines[j].getHminHmax(lo, hi) : lines[j].getVminVmax(lo, hi);
        // For a line without finite points lo and hi are unset.
        if (!any)
            continue;
        min = found ? std::min(min, lo) : lo;
        max = found ? std::max(max, hi) : hi;
        found = true;
    }
    return found;
}

} // namespace

void GcGraph::setAutoVminVmax()
{
    double lo, hi;
    // Without any finite point the old range stays.
    if (RangeOfLines(line, nline, false, lo, hi))
        setMinMax(lo, hi, vmin, vmax);
}

void GcGraph::setAutoHminHmax()
{
    double lo, hi;
    if (RangeOfLines(line, nline, true, lo, hi))
        setMinMax(lo, hi, hmin, hmax);
}

void GcGraph::setMinMax(double a, double b, double& min, double& max) const
{
    if (a > b) {
        min = b;
        max = a;
    } else if (a < b) {
        min = a;
        max = b;
    } else if (a == 0 && b == 0) {
        min = -0.5;
        max = 0.5;
    } else {
        // Equal values need some width around them: 4 and 4 give 2 to 6.
        max = b + std::fabs(b * 0.5);
        min = a - std::fabs(a * 0.5);
    }
}

void GcGraph::setAutoGrad(double min, double max, double& step, double& first, int& small) const
{
    // A run that blew up leaves infinities and NaNs: no graduation then.
    if (!std::isfinite(min) || !std::isfinite(max) || !(max > min) || !std::isfinite(max - min))
        return;
    double r = max - min;
    int e = 0;
    // Scales the range to at least 1 and below 10, counting the decimal exponent in e: 44 gives
    // 4.4 and 1.
    while (r >= 10) {
        r = r * 0.1;
        ++e;
    }
    while (r < 1) {
        r = r * 10;
        --e;
    }
    double mantissa = 2;
    int divisions = 2;
    bool even = true;
    // Chooses step and subdivision by the leading size of the range. For 3 to 47, if com_GLManInt
    // gives 4, the step is 10 in 2 parts; f starts at 0 and moves up to 10, the first mark not
    // below 3.
    switch (static_cast<int>(com_GLManInt(r))) {
    case 1:
        mantissa = 0.2;
        even = false;
        break;
    case 2:
        mantissa = 0.5;
        divisions = 5;
        even = false;
        break;
    case 3:
    case 4:
    case 5:
        mantissa = 1;
        even = false;
        break;
    default: break;
    }
    const double power = std::pow(10.0, e);
    const double s = mantissa * power;
    // With a mantissa of 2 the start must be an even multiple: for 30 to 110, 3 becomes 2, so
    // marks fall on 40, 60 and so on.
    double n = std::floor(min / power);
    if (even)
        n = std::trunc(n / 2) * 2;
    double f = power * n;
    while (f < min) {
        const double next = f + s;
        // A step too small to change f in double precision would loop for ever.
        if (next == f)
            break;
        f = next;
    }
    // The three results are written together or not at all.
    if (!(s > 0) || !std::isfinite(s) || !std::isfinite(f))
        return;
    step = s;
    first = f;
    small = divisions;
}

void GcGraph::setVtitle(char* t)
{
    CopyTitle(vtitle, t);
}

void GcGraph::setHtitle(char* t)
{
    CopyTitle(htitle, t);
}

void GcGraph::appendCsv(std::string& out, const char* h) const
{
    const std::string horizontal = CsvField(Bounded(h ? h : htitle, kTitleChars));
    const int lines = line ? nline : 0;
    int rows = 0;
    for (int j = 0; j < lines; ++j) {
        // Each line takes two columns, a heading cell for each of its two values per row.
        out += horizontal;
        out += ',';
        out += CsvField(Bounded(vtitle, kTitleChars) + " - " + Bounded(line[j].name, GcGLine::kNameChars));
        out += ',';
        if (line[j].vertex)
            rows = std::max(rows, line[j].nvertex);
    }
    out += '\n';
    char cell[64];
    for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < lines; ++j) {
            // Shorter lines leave two empty cells, so the columns after them stay in place.
            if (line[j].vertex && r < line[j].nvertex) {
                // %g keeps six significant digits: 1234567 becomes 1.23457e+06. Two such numbers
                // and the commas fit in cell.
                platform::FormatCInto(cell, sizeof cell, "%g,%g,", line[j].vertex[r].x, line[j].vertex[r].y);
                out += cell;
            } else
                out += ",,";
        }
        out += '\n';
    }
}

void GcGraph::writeCsv(FILE* f)
{
    WriteCsvTo(f, [this](std::string& text) { appendCsv(text); });
}

int GcGraph::writeCsv(const char* path)
{
    return WriteCsvTo(path, [this](std::string& text) { appendCsv(text); });
}

int WriteCsvFile(const char* path, const std::string& text)
{
    return platform::WriteFileAtomically(path, text) ? 1 : 0;
}

} // namespace velt::g2d
