/*
 * Keeps the drawing state of up to three result slots and turns it into the graph library's
 * configuration. Synchronise notices a newly loaded file by its path and gives that slot fresh
 * curve states and axes; Rebuild then reads the states, finds the vertical ranges anew and builds
 * graphs, lines and vertices from them. The curve states of the slots lie end to end in one
 * vector, and FirstState finds where a slot begins. Synchronise has to run before Rebuild, which
 * relies on states and counts matching the loaded curves.
 */
#include "curvist/GraphPage.h"

#include "curvist/ResultKinds.h"
#include "gauge/GaugeGraphs.h"
#include "Velt2D/GlExports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using velt::g2d::GcGLine;
using velt::g2d::GcGraph;
using velt::g2d::GcGraphConfig;
using velt::g2d::Vertex2D;

namespace velt::curvist {

namespace {

// In mode 1 the range and the graduation are computed from the data; in another mode the numbers
// set on the axis stand, apart from the ordering by OrderRange.
void ResetAxis(PageAxis& a)
{
    a.rangeMode = 1, a.min = -1.0, a.max = 1.0, a.gradMode = 1, a.step = 0, a.small = 0;
}

// Values that are not finite (a run that blew up) are drawn around: they
// widen no range.
void Widen(bool& any, double& lo, double& hi, double v)
{
    if (!std::isfinite(v))
        return;
    // The first finite value replaces the caller's defaults, so -1 and 1 remain only when no
    // finite value was seen.
    lo = any ? std::min(lo, v) : v;
    hi = any ? std::max(hi, v) : v;
    any = true;
}

} // namespace

// Turns a reversed range round and opens one of zero width: 5 to 1 becomes 1 to 5, 4 to 4 becomes
// 2 to 6, and 0 to 0 becomes -1 to 1. The absolute value keeps min below max for negative numbers,
// -4 to -4 giving -6 to -2.
void OrderRange(double& min, double& max)
{
    if (min > max)
        std::swap(min, max);
    if (min == max) {
        if (min != 0) {
            const double v = min;
            max = v + std::fabs(v) / 2;
            min = v - std::fabs(v) / 2;
        } else {
            min = -1;
            max = 1;
        }
    }
}

void AutoStep(double min, double max, double& step, int& small)
{
    // The graph library's graduation, which refuses a range it cannot walk:
    // no step then, and the graph draws no graduations.
    step = 0;
    small = 1;
    double first = 0;
    GcGraph().setAutoGrad(min, max, step, first, small);
}

const char* VerticalTitle(int kind)
{
    // Kinds count from 1, as ResultKind returns them, so index 0 is only a filler. The order must
    // follow the table in ResultKind.
    static const char* const titles[] = {"",     "M.S.D.[A**2]", "g(r)",           "N(r)",
                                         "Y",    "Y",            "g(t)",           "I(f)",
                                         "Modulus of Elasticity [GPa]",            "Distance [A]",
                                         "<Pij(t)Pij(0)>",       "g(t)",           "I(f)"};
    return kind >= 1 && kind <= 12 ? titles[kind] : "";
}

const char* HorizontalTitle(int kind)
{
    switch (kind) {
    case 1:
    case 8:
    case 9: return "Time [ps]";
    case 2:
    case 3: return "r[A]";
    case 4:
    case 5: return "X";
    case 6:
    case 10:
    case 11: return "t [ps]";
    case 7:
    case 12: return "f [1/cm]";
    default: return "";
    }
}

GraphPage::GraphPage() : m_config(GcGraphConfig::GRAPH)
{
    x.min = -1.0;
    x.max = 1.0;
}

GraphPage::~GraphPage()
{
    // The arrays that Rebuild allocates are handed to m_config; nothing else here releases them.
    m_config.deleteContents();
}

// A slot begins after all curves of the slots before it: with counts 2, 3 and 4, slot 3 begins at
// 5.
int GraphPage::FirstState(int slot) const
{
    int at = 0;
    for (int g = 1; g < slot && g <= 3; ++g)
        at += counts[std::size_t(g - 1)];
    return at;
}

void GraphPage::DrawAll(bool drawn)
{
    for (int& s : states)
        s = drawn ? kDrawn : kNotDrawn;
}

// The loaded slots share one horizontal range, taken from the x values of their first curve group
// whether or not a curve is drawn.
void GraphPage::UpdateXRange(const CSelfDriftDoc& doc)
{
    if (x.rangeMode == 1) {
        bool any = false;
        double lo = -1, hi = 1;
        for (int g = 1; g <= doc.SlotCount(); ++g) {
            const CSelfDriftSubDoc* s = doc.Result(g);
            if (!s->loaded || s->Rows() <= 0)
                continue;
            for (double v : s->Curves().first.x)
                Widen(any, lo, hi, v);
        }
        x.min = lo, x.max = hi;
    }
    OrderRange(x.min, x.max);
    if (x.gradMode == 1)
        AutoStep(x.min, x.max, x.step, x.small);
}

// In mode 1 only drawn curves widen the range, so this must run again whenever the ticks change.
void GraphPage::UpdateYRange(const CSelfDriftDoc& doc, int slot)
{
    PageAxis& a = graph[std::size_t(slot - 1)];
    const CSelfDriftSubDoc* s = doc.Result(slot);
    if (a.rangeMode == 1) {
        bool any = false;
        double lo = -1, hi = 1;
        if (s && s->loaded && s->Rows() > 0) {
            const auto& c = s->Curves();
            const int first = FirstState(slot);
            const int total = c.curves + c.secondCurves;
            // The second group's states follow the first's: with 2 and 1 curves, k = 2 is the
            // first curve of the second group.
            for (int k = 0; k < total && first + k < int(states.size()); ++k) {
                if (states[std::size_t(first + k)] != kDrawn)
                    continue;
                const auto& y = k < c.curves ? c.first.y[std::size_t(k)] : c.second.y[std::size_t(k - c.curves)];
                for (double v : y)
                    Widen(any, lo, hi, v);
            }
        }
        // Room above the highest point, so that a peak is drawn whole
        // inside the frame; curves that never go below 0 (g(r), N(r),
        // displacements) keep 0 at the bottom.
        if (any && hi > lo) {
            // A twentieth of the span: 5 to 10 becomes 4.75 to 10.25, while 0 to 10 becomes 0 to
            // 10.5 because its lower end would fall below 0.
            const double room = 0.05 * (hi - lo);
            hi += room;
            lo = lo >= 0 && lo - room < 0 ? 0 : lo - room;
        }
        a.min = lo, a.max = hi;
    }
    // A flat curve got no room above and is opened here, a constant 1 giving 0.5 to 1.5.
    OrderRange(a.min, a.max);
    if (a.gradMode == 1)
        AutoStep(a.min, a.max, a.step, a.small);
}

// A slot whose path is unchanged keeps its ticks and axes, and so does one that is not loaded at
// the moment.
void GraphPage::Synchronise(const CSelfDriftDoc& doc)
{
    bool none = true;
    for (const auto& p : paths)
        none = none && p.empty();
    // As long as no file has been taken, the shared axis returns to automatic, so the first result
    // sets its range.
    if (none)
        ResetAxis(x);
    bool changed = false;
    for (int g = 1; g <= doc.SlotCount() && g <= 3; ++g) {
        const CSelfDriftSubDoc* s = doc.Result(g);
        const auto i = std::size_t(g - 1);
        if (!s->loaded || s->path == paths[i])
            continue;
        paths[i] = s->path;
        const int first = FirstState(g);
        // counts[i] still holds the old file's number here and is overwritten only after the
        // erase; otherwise the states of later slots would be cut or shifted.
        states.erase(states.begin() + first, states.begin() + first + counts[i]);
        const int count = doc.CurveTotal(g);
        states.insert(states.begin() + first, std::size_t(count), kNotDrawn);
        if (count > 0)
            states[std::size_t(first)] = kDrawn;
        ResetAxis(graph[i]);
        graph[i].points = s->Rows();
        counts[i] = count;
        // Reads the states just inserted and the mode just reset, so it has to follow both.
        UpdateYRange(doc, g);
        changed = true;
    }
    if (changed)
        UpdateXRange(doc);
}

// Blanks at both ends are cut off; a title with nothing else in it gives the number instead, so a
// legend row is never empty.
std::string LegendName(const std::string& title, int number)
{
    const auto first = title.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::to_string(number);
    return title.substr(first, title.find_last_not_of(" \t\r\n") - first + 1);
}

// Returns false and leaves the old configuration alone when no slot is loaded. With results loaded
// but no curve drawn it returns true and the configuration is left without graphs. Do not keep a
// pointer to a graph or line across this call.
bool GraphPage::Rebuild(const CSelfDriftDoc& doc, int superpose)
{
    std::vector<int> slots; // loaded slots with drawn curves
    bool anyLoaded = false;
    for (int g = 1; g <= doc.SlotCount() && g <= 3; ++g) {
        if (!doc.IsLoaded(g))
            continue;
        anyLoaded = true;
        const int first = FirstState(g);
        for (int k = 0; k < counts[std::size_t(g - 1)] && first + k < int(states.size()); ++k)
            if (states[std::size_t(first + k)] == kDrawn) {
                slots.push_back(g);
                break;
            }
    }
    if (!anyLoaded)
        return false;
    m_config.deleteContents();
    m_config.superpose = superpose ? 1 : 0;
    m_config.commonAxis = 0;
    const int ng = int(slots.size());
    if (ng == 0)
        return true;
    auto* graphs = new GcGraph[std::size_t(ng)];
    auto kinds = std::vector<int>(std::size_t(ng));
    int k = 0; // drawn curves over all graphs
    std::vector<std::string> legend; // the names in the legend column being filled
    for (int b = 0; b < ng; ++b) {
        const int g = slots[std::size_t(b)];
        // Graphs drawn apart are stored in reverse: with three of them, the first slot goes to
        // index 2 and the last to index 0. Superposed graphs keep the slot order.
        const int pos = superpose ? b : ng - b - 1;
        const CSelfDriftSubDoc* s = doc.Result(g);
        const auto& c = s->Curves();
        // The ticks may have changed since the range was last found; the axis read below is the
        // one updated here.
        UpdateYRange(doc, g);
        const int kind = ResultKind(s->path);
        kinds[std::size_t(pos)] = kind;
        const PageAxis& a = graph[std::size_t(g - 1)];
        // The same row numbers serve every curve of the graph, so each line gets equally many
        // vertices.
        const std::vector<int> rows = velt::gauge::SampleRows(c.rows, a.points);
        const int first = FirstState(g);
        const int total = c.curves + c.secondCurves;
        std::vector<int> drawn;
        // Relies on states having an entry for each curve of this result, which Synchronise
        // inserts when it takes the file.
        for (int j = 0; j < total; ++j)
            if (states[std::size_t(first + j)] == kDrawn)
                drawn.push_back(j);
        auto* lines = new GcGLine[drawn.size()];
        // Graphs drawn apart have a legend each, so equal names clash only within one; superposed
        // graphs share the list.
        if (!superpose)
            legend.clear();
        for (std::size_t l = 0; l < drawn.size(); ++l, ++k) {
            const int j = drawn[l];
            const bool second = j >= c.curves;
            const auto& xs = second ? c.second.x : c.first.x;
            const auto& ys = second ? c.second.y[std::size_t(j - c.curves)] : c.first.y[std::size_t(j)];
            // A result without rows gives a line of no points with a null pointer.
            Vertex2D* v = rows.empty() ? nullptr : new Vertex2D[rows.size()];
            for (std::size_t i = 0; i < rows.size(); ++i)
                v[i] = {xs[std::size_t(rows[i])], ys[std::size_t(rows[i])]};
            const auto& titles = second ? c.second.titles : c.first.titles;
            const std::size_t t = std::size_t(second ? j - c.curves : j);
            std::string name = LegendName(t < titles.size() ? titles[t] : std::string(), k + 1);
            // Two superposed files of one kind have curves of one title.
            if (std::find(legend.begin(), legend.end(), name) != legend.end())
                name += " (graph " + std::to_string(g) + ")";
            legend.push_back(name);
            // k runs on over all graphs, so a second graph does not start again with the first
            // colour. Colours 2 to 15, markers and line styles repeat after 14 curves.
            const int e = k % 14;
            lines[l].set(int(rows.size()), v, palette.getColor(e + 2), name.data(),
                         markers == 1 ? marker[std::size_t(e)] : -1, lineStyle[std::size_t(e)], 1);
        }
        GcGraph& gr = graphs[pos];
        gr.setGLine(int(drawn.size()), lines);
        gr.setVminVmax(a.min, a.max);
        gr.setVlargeGrad(0, a.step);
        gr.setVsmallGrad(std::max(a.small, 1));
        char vt[GcGraph::kTitleChars + 1];
        // Cuts a longer title to what the buffer holds, ending zero included.
        std::snprintf(vt, sizeof vt, "%s", VerticalTitle(kind));
        gr.setVtitle(vt);
        // The single horizontal title is that of the lowest drawn slot.
        if (b == 0) {
            char ht[GcGraphConfig::kTitleChars + 1];
            std::snprintf(ht, sizeof ht, "%s", HorizontalTitle(kind));
            m_config.setHtitle(ht);
        }
    }
    // The horizontal axis is set on index 0 alone, which is the last drawn slot when the graphs
    // are apart and the first when they are superposed.
    graphs[0].setHminHmax(x.min, x.max);
    graphs[0].setHlargeGrad(0, x.step);
    graphs[0].setHsmallGrad(std::max(x.small, 1));
    if (superpose) {
        // The test of ng comes first, since kinds has no second element when one graph is drawn.
        // Two graphs of different kinds, such as g(r) and N(r), keep their own vertical axes.
        m_config.commonAxis = ng == 1 || kinds[0] == kinds[1] ? 1 : 0;
        if (m_config.commonAxis && ng == 2) {
            GcGraph& g0 = graphs[0];
            GcGraph& g1 = graphs[1];
            double lo = 0, hi = 0, step = 0;
            int small = 1;
            // A range that holds the other is taken over with its graduation: 0 to 10 and 2 to 8
            // give 0 to 10. Otherwise the union needs a new step: 0 to 5 and 2 to 8 give 0 to 8.
            if (g0.vmin <= g1.vmin && g0.vmax >= g1.vmax)
                lo = g0.vmin, hi = g0.vmax, step = g0.vstep, small = g0.vsmall;
            else if (g1.vmin <= g0.vmin && g1.vmax >= g0.vmax)
                lo = g1.vmin, hi = g1.vmax, step = g1.vstep, small = g1.vsmall;
            else {
                lo = std::min(g0.vmin, g1.vmin), hi = std::max(g0.vmax, g1.vmax);
                AutoStep(lo, hi, step, small);
            }
            for (GcGraph* g : {&g0, &g1}) {
                g->setVminVmax(lo, hi);
                g->setVlargeGrad(0, step);
                g->setVsmallGrad(std::max(small, 1));
            }
        }
    }
    m_config.setGraph(ng, graphs);
    return true;
}

// Copies the ticks and axes but not the paths and counts, so it fits only while no slot takes
// another file.
void GraphPage::TakeSnapshot()
{
    m_snapshot = Snapshot {states, graph, x};
}

// The snapshot serves once; a second call changes nothing. The drawn graphs follow only at the
// next Rebuild.
void GraphPage::RestoreSnapshot()
{
    if (!m_snapshot)
        return;
    states = m_snapshot->states;
    graph = m_snapshot->graph;
    x = m_snapshot->x;
    m_snapshot.reset();
}

} // namespace velt::curvist
