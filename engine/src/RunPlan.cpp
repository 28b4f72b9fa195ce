#include "RunPlan.h"

#include "VeltDB/RestartFile.h"
#include "platform/NumericLocale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velt::engine {

namespace {

// Steps where a schedule changes its slope; linear pieces in between run as
// one integrator stretch.
void AddBreakpoints(const velt::db::EngineSchedule& s, int total, std::vector<int>& out)
{
    const std::size_t n = std::min(s.steps.size(), s.values.size());
    for (std::size_t i = 1; i < n; ++i) {
        // Steps apart in 64 bits: two far-apart points must not wrap around.
        const double gapBefore = double(std::int64_t(s.steps[i]) - std::int64_t(s.steps[i - 1]));
        const double before = (s.values[i] - s.values[i - 1]) / gapBefore;
        const bool last = i + 1 == n;
        const double gapAfter = last ? 0.0 : double(std::int64_t(s.steps[i + 1]) - std::int64_t(s.steps[i]));
        const double after = last ? 0.0 : (s.values[i + 1] - s.values[i]) / gapAfter;
        const double scale = std::max({std::fabs(before), std::fabs(after), 1e-300});
        // Each point's value is rounded where the schedule was expanded:
        // on a slow ramp sampled every step that rounding alone makes the
        // slopes of neighbouring points differ, and is no change of slope.
        const double magnitude =
            std::max({std::fabs(s.values[i - 1]), std::fabs(s.values[i]), last ? 0.0 : std::fabs(s.values[i + 1])});
        const double rounding = 1e-12 * magnitude * (1.0 / gapBefore + (last ? 0.0 : 1.0 / gapAfter));
        if (std::fabs(before - after) > std::max(1e-9 * scale, rounding) && s.steps[i] > 0 && s.steps[i] < total)
            out.push_back(s.steps[i]);
    }
}

} // namespace

OutputWindow PlanOutput(const velt::db::EngineInput& in)
{
    if (in.outputInterval < 1)
        throw UnsupportedInput("The output interval " + std::to_string(in.outputInterval) + " is not positive.");
    // In 64 bits: the input's steps may lie anywhere in the 32-bit range.
    const std::int64_t interval = in.outputInterval;
    std::int64_t first = in.firstOutput;
    if (first < 1)
        first += ((1 - first) + interval - 1) / interval * interval;
    const std::int64_t lastAsked = std::min<std::int64_t>(in.lastOutput, in.totalSteps);
    OutputWindow w;
    w.interval = in.outputInterval;
    w.any = first <= lastAsked;
    // first stays within 1 .. interval when it was moved up, else it is the input's.
    w.first = static_cast<int>(first);
    w.last = w.any ? static_cast<int>(first + (lastAsked - first) / interval * interval) : w.first;
    w.moved = w.last != in.lastOutput || w.first != in.firstOutput;
    return w;
}

std::vector<int> PlanStretches(const velt::db::EngineInput& in, bool followSecondSchedule)
{
    const int total = std::max(in.totalSteps, 0);
    std::vector<int> bounds {0, total};
    AddBreakpoints(in.schedule1, total, bounds);
    if (followSecondSchedule)
        AddBreakpoints(in.schedule2, total, bounds);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    if (bounds.size() < 2)
        bounds.push_back(total); // a run of no steps is one empty stretch
    return bounds;
}

double HalfWidth(const std::array<double, 9>& h)
{
    // Worked in units of the longest component, so that the products of a
    // tiny or a huge cell neither underflow nor overflow (0/0 would be NaN).
    double scale = 0.0;
    for (double v : h)
        scale = std::max(scale, std::fabs(v));
    if (!(scale > 0.0) || !std::isfinite(scale))
        return 0.0;
    const double a[3] = {h[0] / scale, h[3] / scale, h[6] / scale}, b[3] = {h[1] / scale, h[4] / scale, h[7] / scale},
                 c[3] = {h[2] / scale, h[5] / scale, h[8] / scale};
    auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    double bc[3], ca[3], ab[3];
    cross(b, c, bc);
    cross(c, a, ca);
    cross(a, b, ab);
    const double volume = std::fabs(a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2]);
    auto norm = [](const double* u) { return std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]); };
    const double area = std::max({norm(bc), norm(ca), norm(ab)});
    const double half = 0.5 * volume / area * scale;
    return area > 0.0 && std::isfinite(half) ? half : 0.0;
}

double HalfWidthAcrossAB(const std::array<double, 9>& h)
{
    const double a[3] = {h[0], h[3], h[6]}, b[3] = {h[1], h[4], h[7]}, c[3] = {h[2], h[5], h[8]};
    auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    double bc[3], ca[3];
    cross(b, c, bc);
    cross(c, a, ca);
    const double volume = std::fabs(a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2]);
    auto norm = [](const double* u) { return std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]); };
    return 0.5 * volume / std::max(norm(bc), norm(ca));
}

std::array<int, 3> RepeatsToHold(const SystemModel& model, const std::array<double, 9>& h, double length)
{
    const double a[3] = {h[0], h[3], h[6]}, b[3] = {h[1], h[4], h[7]}, c[3] = {h[2], h[5], h[8]};
    auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    double faces[3][3];
    cross(b, c, faces[0]);
    cross(c, a, faces[1]);
    cross(a, b, faces[2]);
    const double volume = std::fabs(a[0] * faces[0][0] + a[1] * faces[0][1] + a[2] * faces[0][2]);
    std::array<int, 3> repeats {1, 1, 1};
    for (int k = 0; k < (model.supplyRun ? 2 : 3); ++k) {
        const double area = std::hypot(faces[k][0], faces[k][1], faces[k][2]);
        const double width = area > 0.0 ? volume / area : 0.0;
        // Repeating the cell n times along an axis makes its width across it n times wider.
        const double n = std::ceil(2.0 * length / width * (1.0 - 1e-12));
        if (width > 0.0 && std::isfinite(n))
            repeats[static_cast<std::size_t>(k)] = static_cast<int>(std::clamp(n, 1.0, 1e6));
    }
    return repeats;
}

std::string RepeatsText(const std::array<int, 3>& repeats)
{
    return platform::FormatC("%d x %d x %d", repeats[0], repeats[1], repeats[2]);
}

double CutoffLimit(const SystemModel& model, const std::array<double, 9>& h)
{
    return model.supplyRun ? HalfWidthAcrossAB(h) : HalfWidth(h);
}

const char* CutoffLimitName(const SystemModel& model)
{
    return model.supplyRun ? "half the cell's width across a and b" : "half the narrowest cell width";
}

std::array<double, 9> StartCell(const velt::db::EngineInput& in, const SystemModel& model)
{
    if (in.restartBytes.empty())
        return model.h;
    return velt::db::RestartFile::Read(in.restartBytes, "restart data").h;
}

void CheckCutoffFits(const velt::db::EngineInput& in, const SystemModel& model)
{
    const double half = CutoffLimit(model, StartCell(in, model));
    if (!(half > 0.0))
        throw UnsupportedInput(in.restartBytes.empty()
                                   ? "The cell has no volume."
                                   : "The cell the previous run ended with (in its restart data) has no volume.");
    if (!(in.interCutoff <= half))
        throw UnsupportedInput(platform::FormatC(
            "The intermolecular cut-off of %.6g A is longer than %s (%.6g A%s): the cell cannot hold it. Shorten the "
            "cut-off to %.6g A or less, or enlarge the cell%s (repeated %s times it holds the cut-off).",
            in.interCutoff, CutoffLimitName(model), half,
            in.restartBytes.empty() ? "" : " in the cell the previous run ended with", half,
            model.supplyRun ? " along a and b" : "",
            RepeatsText(RepeatsToHold(model, StartCell(in, model), in.interCutoff)).c_str()));
}

std::string NarrowCellWarning(int step, double halfWidth, double cutoff, CellShape shape)
{
    const char* chosen = shape == CellShape::Cubic ? "Cubic" : shape == CellShape::Rectangular ? "Rectangular" : "Any";
    return platform::FormatC(
        "At step %d half the narrowest cell width (%.6g A) fell below the cut-off (%.6g A): atoms now meet more "
        "than one image of a neighbour. The cell shape (item 7118) is \"%s\"; its choices are \"Any\" (the "
        "barostat changes every component), \"Cubic\" (the shape is kept) and \"Rectangular\" (the angles are "
        "kept).",
        step, halfWidth, cutoff, chosen);
}

} // namespace velt::engine
