#include "VeltForcefield/FitMerit.h"
#include "VeltForcefield/PropertyEvaluation.h"

#include <sstream>

namespace velt::ff {

namespace {

PropertyTargets TargetsOf(const FitTargetBlock& t)
{
    PropertyTargets p;
    p.on.density = t.density;
    p.on.compressibility = t.compressibility;
    p.on.dielectric = t.dielectric;
    p.on.viscosity = t.viscosity;
    p.on.selfDiffusion = t.diffusion;
    p.on.cell = t.cell;
    p.density = t.densityTarget;
    p.densityAccuracy = t.densityAccuracy;
    p.compressibility = t.compressibilityTarget;
    p.compressibilityAccuracy = t.compressibilityAccuracy;
    p.dielectric = t.dielectricTarget;
    p.dielectricAccuracy = t.dielectricAccuracy;
    p.viscosity = t.viscosityTarget;
    p.viscosityAccuracy = t.viscosityAccuracy;
    p.selfDiffusion = t.diffusionTarget;
    p.selfDiffusionAccuracy = t.diffusionAccuracy;
    p.kindName = t.diffusionType.str();
    for (int i = 0; i < 3; ++i) {
        p.cell[i] = t.lengths[i];
        p.cell[i + 3] = t.angles[i];
    }
    p.cellLengthAccuracy = t.lengthAccuracy;
    p.cellAngleAccuracy = t.angleAccuracy;
    return p;
}

} // namespace

float TrajectoryMerit::EvaluateMerit(velt::doc::CZepDoc& doc, FitTargetBlock& targets, FitLog& log)
{
    MeritInputs in;
    // The charges are the document's: the trial charges of this point, which
    // its run used (the charges of the fit's start would give the dielectric
    // constant of another system once charges are varied).
    in.run = EvaluationInputsOf(doc);
    in.targets = TargetsOf(targets);
    std::ostringstream text;
    ComputedProperties computed;
    try {
        const float merit = ff::EvaluateMerit(in, &text, &computed);
        log.Text(text.str());
        targets.diffusionTypeIndex = computed.kindIndex;
        return merit;
    } catch (...) {
        log.Text(text.str()); // the block says why
        throw;
    }
}

} // namespace velt::ff
