#include "gauge/GaugeGraphs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using velt::g2d::GcGLine;
using velt::g2d::GcGraph;
using velt::g2d::GcGraphConfig;
using velt::g2d::Vertex2D;

namespace velt::gauge {

namespace {

// A title buffer for the model's char* setters.
struct Title {
    char text[GcGraph::kTitleChars + 1] = {};
    explicit Title(const std::string& s)
    {
        std::string t = s;
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        std::snprintf(text, sizeof text, "%s", t.c_str());
    }
};

// The smallest and largest value of every line's x (h) or y (v).
bool LineRange(const GcGLine* lines, int n, bool vertical, double& lo, double& hi)
{
    bool any = false;
    for (int i = 0; i < n; ++i) {
        double a = 0, b = 0;
        if (!(vertical ? lines[i].getVminVmax(a, b) : lines[i].getHminHmax(a, b)))
            continue;
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
    }
    return any;
}

// The automatic vertical range: 5 % below, then 5 % of the widened range
// above.
void Widen(double& lo, double& hi)
{
    // The samples are floats of about seven digits: a spread below the fifth
    // is rounding, and graduating it would label the noise. Such a range
    // spans the fifth digit around the values (equal values are left to the
    // graph's own widening).
    const double least = 1e-4 * std::max(std::fabs(lo), std::fabs(hi));
    if (hi > lo && hi - lo < least) {
        const double middle = lo / 2 + hi / 2;
        lo = middle - least / 2;
        hi = middle + least / 2;
    }
    lo -= 0.05 * (hi - lo);
    hi += 0.05 * (hi - lo);
}

void SetLine(GcGLine& line, const std::vector<Vertex2D>& points, const int* rgb, const std::string& name, int marker,
             int style)
{
    Vertex2D* v = nullptr;
    if (!points.empty()) {
        v = new Vertex2D[points.size()];
        std::copy(points.begin(), points.end(), v);
    }
    int colour[3] = {rgb[0], rgb[1], rgb[2]};
    Title t(name);
    line.set(int(points.size()), v, colour, t.text, marker, style, 1);
    if (!v)
        line.vertex = nullptr;
}

// Series, names and colour base of a variable row.
struct RowCurves {
    int series[3];
    int count;
    const char* names[3];
    int colourBase;
};

RowCurves Row(int r)
{
    if (r == 6)
        return {{7, 8, 9}, 3, {"a", "b", "c"}, 6};
    if (r == 7)
        return {{10, 11, 12}, 3, {"A", "B", "G"}, 9};
    if (r < 6)
        return {{r + 1}, 1, {}, r};
    if (r < 14)
        return {{r - 1}, 1, {}, r - 2};
    return {{r - 1}, 1, {}, r};
}

} // namespace

std::vector<int> SampleRows(int samples, int points)
{
    std::vector<int> rows;
    if (samples <= 0)
        return rows;
    points = std::clamp(points, 1, samples);
    if (points == 1)
        return {samples - 1};
    const double step = points < samples ? double(samples - 1) / double(points - 1) : 1.0;
    rows.reserve(std::size_t(points));
    for (int j = 0; j < points - 1; ++j)
        rows.push_back(int(std::floor(step * j)));
    rows.push_back(samples - 1);
    return rows;
}

int XEntrySeries(int entry)
{
    if (entry <= 6)
        return std::max(entry, 0);
    if (entry == 7)
        return 7;
    if (entry == 8)
        return 10;
    if (entry <= 11)
        return entry - 2;
    return std::min(entry - 2, kSeriesCount - 1);
}

unsigned XEntryTitle(int entry)
{
    if (entry <= 6)
        return unsigned(999 + std::max(entry, 0));
    if (entry == 7)
        return 1008;
    if (entry == 8)
        return 1011;
    return unsigned(999 + std::min(entry, kXEntries - 1));
}

std::string FileLabel(int slot, const std::string& title)
{
    return std::to_string(slot) + ". " + title;
}

bool BuildSelectionGraphs(GraphSelection& sel, const CStateDoc& doc, const TextById& text, GcGraphConfig& config)
{
    std::vector<int> used;
    for (int i = 0; i < kGaugeSlots; ++i)
        if (doc.IsLoaded(i + 1) && sel.fileChecked[std::size_t(i)])
            used.push_back(i);
    if (used.empty())
        return false;
    int m = 0;
    for (int c : sel.variableChecked)
        m += c ? 1 : 0;
    const bool units = m <= 4;
    config.deleteContents();
    auto* graphs = new GcGraph[kVariableRows];
    const int xs = XEntrySeries(sel.xEntry);
    int built = 0;
    for (int r = 0; r < kVariableRows; ++r) {
        if (!sel.variableChecked[std::size_t(r)])
            continue;
        const RowCurves row = Row(r);
        const int nline = int(used.size()) * row.count;
        auto* lines = new GcGLine[std::size_t(nline)];
        int li = 0;
        for (int slot : used) {
            const CStateSubDoc* s = doc.State(slot + 1);
            const std::vector<int> rows = SampleRows(s->sampleCount, sel.filePoints[std::size_t(slot)]);
            const float* x = s->Series(xs);
            for (int k = 0; k < row.count; ++k) {
                const float* y = s->Series(row.series[k]);
                std::vector<Vertex2D> pts;
                if (x && y)
                    for (int i : rows)
                        pts.push_back({double(x[i]), double(y[i])});
                const int colour = used.size() == 1 ? (row.colourBase + k) % 14 + 2
                    : row.count == 1                ? slot % 14 + 2
                                                    : (10 + 3 * slot + k) % 14 + 2;
                std::string name = FileLabel(slot + 1, s->title);
                if (row.count > 1)
                    name = name + " (" + row.names[k] + ")";
                SetLine(lines[li++], pts, sel.colours.getColor(colour), name,
                        sel.markerSwitch == 1 ? sel.marker[std::size_t(colour)] : -1,
                        sel.lineStyle[std::size_t(colour)]);
            }
        }
        GcGraph& g = graphs[built++];
        g.setGLine(nline, lines);
        AxisSettings& axis = sel.variableAxis[std::size_t(r)];
        double lo = 0, hi = 0;
        if (axis.rangeMode == 1) {
            lo = axis.min, hi = axis.max;
        } else if (LineRange(lines, nline, true, lo, hi)) {
            Widen(lo, hi);
            axis.min = lo, axis.max = hi;
        }
        g.setVminVmax(lo, hi);
        if (axis.gradMode == 1) {
            g.setVlargeGrad(0, axis.step);
            g.setVsmallGrad(std::max(axis.small, 1));
        } else {
            g.setAutoVgrad();
            axis.step = g.vstep;
        }
        const unsigned id = 1200u + unsigned(r);
        Title vt(units ? text(id) + " " + text(id - 100) : text(id));
        g.setVtitle(vt.text);
    }
    if (built == 0) {
        delete[] graphs;
        return true;
    }
    GcGraph& first = graphs[0];
    AxisSettings& xa = sel.xAxis;
    double lo = 0, hi = 0;
    if (xa.rangeMode == 1) {
        lo = xa.min, hi = xa.max;
    } else if (LineRange(first.line, first.nline, false, lo, hi)) {
        xa.min = lo, xa.max = hi;
    }
    first.setHminHmax(lo, hi);
    if (xa.gradMode == 1) {
        first.setHlargeGrad(0, xa.step);
        first.setHsmallGrad(std::max(xa.small, 1));
    } else {
        first.setAutoHgrad();
        xa.step = first.hstep;
    }
    const unsigned t = XEntryTitle(sel.xEntry);
    Title ht(text(t + 200) + " " + text(t + 100));
    config.setHtitle(ht.text);
    config.setGraph(built, graphs);
    return true;
}

MonitorSeries ReadMonitoring(const velt::db::LiveSnapshot& block)
{
    MonitorSeries m;
    const int c = velt::db::TailSamples(block.currentStep);
    const int g = block.currentStep > velt::db::kTailLimit ? block.currentStep - velt::db::kTailLimit : 0;
    m.count = c;
    m.time.resize(std::size_t(c));
    const long double dt = (long double)block.timeStep * (long double)0.001f;
    for (int i = 0; i < c; ++i)
        m.time[std::size_t(i)] = float((long double)(i + 1 + g) * dt);
    const float scale[6] = {1.0f, 9869.0f, 1.0f, 1e7f, 1e7f, 1e7f};
    for (int s = 0; s < 6; ++s) {
        const auto& in = block.series[std::size_t(s)];
        auto& out = m.value[std::size_t(s)];
        out.resize(std::size_t(c));
        for (int i = 0; i < c && i < int(in.size()); ++i)
            out[std::size_t(i)] = in[std::size_t(i)] * scale[s];
    }
    m.a.resize(std::size_t(c)), m.b.resize(std::size_t(c)), m.c.resize(std::size_t(c));
    m.alpha.resize(std::size_t(c)), m.beta.resize(std::size_t(c)), m.gamma.resize(std::size_t(c));
    for (int i = 0; i < c && std::size_t(9 * i + 9) <= block.cells.size(); ++i) {
        const float* v = block.cells.data() + 9 * i;
        const double a[3] = {v[0], v[1], v[2]}, b[3] = {v[3], v[4], v[5]}, cv[3] = {v[6], v[7], v[8]};
        auto dot = [](const double* p, const double* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
        const double la = std::sqrt(dot(a, a)), lb = std::sqrt(dot(b, b)), lc = std::sqrt(dot(cv, cv));
        const auto n = std::size_t(i);
        m.a[n] = float(la), m.b[n] = float(lb), m.c[n] = float(lc);
        auto angle = [](double cosine) { return float(std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / 3.1415927f); };
        m.alpha[n] = lb * lc > 0 ? angle(dot(b, cv) / (lb * lc)) : 0.0f;
        m.beta[n] = la * lc > 0 ? angle(dot(a, cv) / (la * lc)) : 0.0f;
        m.gamma[n] = la * lb > 0 ? angle(dot(a, b) / (la * lb)) : 0.0f;
    }
    return m;
}

int BuildLiveGraphs(const MonitorSeries& s, const LiveSwitches& on, GcGraphConfig& config)
{
    config.deleteContents();
    if (s.count <= 0)
        return 0;
    int selected = 0;
    for (int v : on)
        selected += v ? 1 : 0;
    const bool units = selected < 5;
    struct Spec {
        std::array<const std::vector<float>*, 3> y;
        int lines;
        const char* names[3];
        int colours[3];
        const char* longTitle;
        const char* shortTitle;
    };
    // The legend names each curve as the Graphs menu names its series.
    const Spec specs[8] = {
        {{&s.value[0]}, 1, {"Temperature"}, {2}, "T [K]", "T"},
        {{&s.value[1]}, 1, {"Pressure"}, {3}, "P [atm]", "P"},
        {{&s.value[2]}, 1, {"Volume"}, {4}, "V [A**3]", "V"},
        {{&s.value[3]}, 1, {"Internal energy"}, {5}, "U [J]", "U"},
        {{&s.value[4]}, 1, {"Enthalpy"}, {6}, "H [J]", "H"},
        {{&s.value[5]}, 1, {"Conserved energy"}, {7}, "Econs [J]", "Econs"},
        {{&s.a, &s.b, &s.c}, 3, {"Cell length a", "Cell length b", "Cell length c"}, {8, 9, 10}, "abc [A]", "abc"},
        {{&s.alpha, &s.beta, &s.gamma},
         3,
         {"Cell angle alpha", "Cell angle beta", "Cell angle gamma"},
         {11, 12, 13},
         "ABG [deg]",
         "ABG"},
    };
    velt::g2d::WinColor colours;
    auto* graphs = new GcGraph[8];
    int n = 0;
    double hlo = 0, hhi = 0;
    bool hany = false;
    for (int v = 0; v < 8; ++v) {
        if (!on[std::size_t(v)])
            continue;
        const Spec& sp = specs[v];
        auto* lines = new GcGLine[std::size_t(sp.lines)];
        for (int k = 0; k < sp.lines; ++k) {
            std::vector<Vertex2D> pts(std::size_t(s.count));
            for (int i = 0; i < s.count; ++i)
                pts[std::size_t(i)] = {double(s.time[std::size_t(i)]), double((*sp.y[std::size_t(k)])[std::size_t(i)])};
            SetLine(lines[k], pts, colours.getColor(sp.colours[k]), sp.names[k], -1, 0);
        }
        GcGraph& g = graphs[n++];
        g.setGLine(sp.lines, lines);
        double lo = 0, hi = 0;
        LineRange(lines, sp.lines, true, lo, hi);
        Widen(lo, hi);
        g.setVminVmax(lo, hi);
        g.setAutoVgrad();
        Title t(units ? sp.longTitle : sp.shortTitle);
        g.setVtitle(t.text);
        double a = 0, b = 0;
        if (LineRange(lines, sp.lines, false, a, b)) {
            hlo = hany ? std::min(hlo, a) : a;
            hhi = hany ? std::max(hhi, b) : b;
            hany = true;
        }
    }
    if (n == 0) {
        delete[] graphs;
        return 0;
    }
    graphs[0].setHminHmax(hlo, hhi);
    graphs[0].setAutoHgrad();
    Title ht("Time [ps]");
    config.setHtitle(ht.text);
    config.setGraph(n, graphs);
    return n;
}

} // namespace velt::gauge
