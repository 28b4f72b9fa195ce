// Fuzz target of the analysis condition files: every kind parses and checks
// the input, and the front ends' text of what was read parses again.
#include "analysis/AnalysisCondition.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace velt::analysis;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int kind : {COND_PAR, COND_INT, COND_MSD, COND_VOR, COND_VCF, COND_SFF, COND_VSC, COND_RCF}) {
        AnalysisCondition holder("fuzz");
        holder.Create(kind);
        ConditionRecord* record = holder.Get();
        record->Parse(text);
        record->Validate();
        record->LastFrameNeeded();
    }
    ParCondition par("fuzz.ipar");
    par.Parse(text);
    ParCondition again("again.ipar");
    again.Parse(
        FormatCondition(ParConditionText {par.firstFrame, par.lastFrame, par.frameInterval, par.rMax, par.deltaR,
                                          par.periodic, par.trajectoryPath, par.parPath, par.rinPath}));
    return 0;
}
