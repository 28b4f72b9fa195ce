#include "LiveBlockBuilder.h"

#include <algorithm>

namespace velt::engine {

std::vector<unsigned char> BuildLiveBlock(const std::vector<LiveKind>& kinds, const LiveFrame& f,
                                          const std::vector<MonitorSample>& samples)
{
    velt::db::LiveSnapshot s;
    s.wrap = {1, 1, f.periodicC ? 1 : 0};
    s.stepCount = f.totalSteps;
    s.currentStep = f.currentStep;
    s.timeStep = f.timeStep;
    s.kinds = kinds;
    s.cell = f.cell;
    s.x = *f.x;
    s.y = *f.y;
    s.z = *f.z;

    // One sample per step of the tail: the values at the end of the stretch
    // that holds the step.
    const int count = velt::db::TailSamples(f.currentStep);
    const int g = f.currentStep - count;
    for (auto& series : s.series)
        series.resize(static_cast<std::size_t>(count));
    s.cells.resize(9 * static_cast<std::size_t>(count));
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const int step = g + i + 1;
        while (at + 1 < samples.size() && samples[at].step < step)
            ++at;
        const MonitorSample* sample = samples.empty() ? nullptr : &samples[at];
        for (std::size_t q = 0; q < s.series.size(); ++q)
            s.series[q][static_cast<std::size_t>(i)] = sample ? sample->values[q] : 0.0f;
        const auto& cell = sample ? sample->cell : f.cell;
        std::copy(cell.begin(), cell.end(), s.cells.begin() + 9 * static_cast<std::ptrdiff_t>(i));
    }
    return velt::db::WriteLiveBlock(s);
}

} // namespace velt::engine
