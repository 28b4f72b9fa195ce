#pragma once
// What the time-correlation analyses share: the walk over the sampled
// frames of the origin scheme and the mass-weighted centre of a molecule.
#include "analysis/AnalysisCondition.h"
#include "analysis/Progress.h"
#include "analysis/SimReader.h"
#include "analysis/TimeOrigins.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velt::analysis {

inline TimeOrigins OriginsOf(const TimeCorrelationHead& head)
{
    return TimeOrigins {head.lagCount, head.originInterval, head.originCount};
}

// Skips to the first frame, then reads every s-th frame and calls
// onFrame(count) for counts 0 .. Total − 1, polling for a cancel before
// each. 0 done, 5 cancelled, else the reader's result.
template <class OnFrame>
int ReadSampledFrames(SimReader* reader, const TimeCorrelationHead& head, Progress& progress, OnFrame&& onFrame)
{
    const auto total = static_cast<int>(OriginsOf(head).Total());
    for (int f = 1; f < head.firstFrame; ++f)
        if (const int rc = reader->ReadStep())
            return rc;
    for (int count = 0; count < total;) {
        if (progress.Poll())
            return 5;
        if (count > 0)
            for (int skip = 1; skip < head.samplingInterval; ++skip)
                if (const int rc = reader->ReadStep())
                    return rc;
        if (const int rc = reader->ReadStep())
            return rc;
        onFrame(static_cast<std::int64_t>(count));
        ++count;
        progress.SetCount(count);
    }
    return 0;
}

// The mass-weighted mean of x, y, z over the atoms first .. first + atoms − 1;
// a molecule without mass is taken at its plain mean (the formula divides
// by zero), one without atoms at 0.
inline void MoleculeMean(const float* x, const float* y, const float* z, std::size_t first, std::size_t atoms,
                         const float* masses, double out[3])
{
    double sx = 0, sy = 0, sz = 0, sm = 0;
    for (std::size_t l = 0; l < atoms; ++l) {
        const double w = masses[l];
        sx += w * x[first + l];
        sy += w * y[first + l];
        sz += w * z[first + l];
        sm += w;
    }
    if (sm == 0.0) {
        sx = sy = sz = 0.0;
        for (std::size_t l = 0; l < atoms; ++l) {
            sx += x[first + l];
            sy += y[first + l];
            sz += z[first + l];
        }
        sm = atoms > 0 ? static_cast<double>(atoms) : 1.0;
    }
    out[0] = sx / sm;
    out[1] = sy / sm;
    out[2] = sz / sm;
}

// The items of the per-type and per-kind curves: the atoms of every atom
// type (in atom order), then the molecules of every molecular kind (kinds
// with bonds, in kind order).
struct CurveItems {
    explicit CurveItems(const SimReader& reader, bool withTypes = true);

    std::vector<int> molecular; // the molecular kinds
    std::vector<int> sizes; // items per curve: the types, then the molecular kinds
    std::vector<std::size_t> offsets; // first item of every curve, then the item count
    std::vector<std::size_t> slot; // atom → item (with types)
    std::vector<std::size_t> kindStart; // first atom of every kind, then N

    std::size_t Items() const { return offsets.back(); }
    std::size_t Curves() const { return sizes.size(); }
};

// Cartesian values of the items, 3 doubles each: H × (x, y, z) ÷ divisor
// of every atom and H × the mass-weighted mean ÷ divisor of every molecule.
void CartesianItems(const SimReader& reader, const CurveItems& items, const float* x, const float* y, const float* z,
                    double divisor, double* out);

} // namespace velt::analysis
