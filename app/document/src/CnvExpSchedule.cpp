/*
 * Checks a schedule's stages and expands them into points at the sampling interval. Both functions
 * count a stage's points by the same rounding up, so a change to one needs the same change in the
 * other. CheckSchedule has to pass first, because ExpandSchedule narrows its steps to 32 bits
 * unchecked.
 */
#include "CnvExpConverter.h"

namespace velt::doc {

namespace cnvexp {

// The expansion divides by the sampling interval and writes every kept
// point as a 32-bit step into one record: refuse what cannot be held.
void Converter::CheckSchedule(const Schedule& s, int number) const
{
    if (s.on != 1 || s.stages.empty())
        return;
    if (s.interval < 1)
        Bad(13, Printf("the sampling interval of schedule %d is %d, below 1", number, s.interval));
    std::int64_t points = 0, offset = 0;
    for (const auto& st : s.stages) {
        if (st.steps > 0) {
            // Rounds up so that a shorter last interval still gets its point: 10 steps at interval
            // 4 make 3 points.
            points += (std::int64_t(st.steps) + s.interval - 1) / s.interval;
            if (offset < kInt32Min || offset + st.steps > kInt32Max)
                Bad(13, Printf("schedule %d reaches beyond step %lld", number, static_cast<long long>(kInt32Max)));
        }
        offset += st.steps;
    }
    if (points > kInt32Max / 12 - 1)
        Bad(13, Printf("schedule %d has more points than the engine input can hold", number));
}

} // namespace cnvexp

std::vector<CnvExp::SchedulePoint> CnvExp::ExpandSchedule(double start, int interval,
                                                          const std::vector<ScheduleStage>& stages)
{
    std::vector<SchedulePoint> points;
    if (interval < 1)
        return points;
    std::int64_t offset = 0;
    double from = start, previous = start;
    for (const auto& st : stages) {
        const std::int64_t count = st.steps > 0 ? (std::int64_t(st.steps) + interval - 1) / interval : 0;
        if (count > 0) {
            // Value change per step. From 300 to 400 in 10 steps at interval 4, the slope is 10
            // and the points are 4: 340, 8: 380 and 10: 400.
            const double slope = (st.value - from) / st.steps;
            for (std::int64_t j = 0; j < count; ++j) {
                SchedulePoint p;
                if (j < count - 1) {
                    p.step = static_cast<std::int32_t>((j + 1) * interval + offset);
                    p.value = from + slope * interval * static_cast<double>(j + 1);
                } else {
                    p.step = static_cast<std::int32_t>(st.steps + offset);
                    p.value = st.value;
                }
                // Exact equality: a hold keeps no points.
                p.skip = p.value == previous;
                previous = p.value;
                points.push_back(p);
            }
        }
        // A stage of no steps makes no point but still sets the value from which the next ramp
        // starts.
        from = st.value;
        offset += st.steps;
    }
    return points;
}

} // namespace velt::doc
