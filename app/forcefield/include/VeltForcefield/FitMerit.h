#pragma once
// The merit of a trial point: the properties of the trajectory its run
// wrote, against the fit's targets.
#include "VeltForcefield/FitRun.h"

#pragma GCC visibility push(default)

namespace velt::ff {

class TrajectoryMerit : public MeritSource {
public:
    // Evaluates the document's new trajectory, writes the property block to
    // the log and notes the chosen kind in the targets. Throws FitError 307
    // when the trajectory cannot be evaluated or a result is unusable.
    float EvaluateMerit(velt::doc::CZepDoc& doc, FitTargetBlock& targets, FitLog& log) override;
};

} // namespace velt::ff

#pragma GCC visibility pop
