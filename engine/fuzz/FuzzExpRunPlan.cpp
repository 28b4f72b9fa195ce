// libFuzzer target: what a run makes of the engine input's fields once they
// are read (the stored steps, the stretches of the schedules, the cut-off
// check) must hold for any input the reader takes, without overflow.
#include "RunPlan.h"
#include "InputLimits.h"
#include "SystemModel.h"
#include "VeltDB/ExpFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace velt::db;
using namespace velt::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    // The checks before a run, restart data included, refuse or pass.
    try {
        CheckRunnable(ExpFile::Read(bytes, "fuzz.exp"), "fuzz.exp");
    } catch (const velt::base::ByteReadError&) {
    } catch (const UnsupportedInput&) {
    }
    try {
        const EngineInput in = ExpFile::Read(bytes, "fuzz.exp");
        const SystemModel model = BuildModelWithinLimits(in);
        for (bool second : {false, true}) {
            const std::vector<int> bounds = PlanStretches(in, second);
            if (bounds.size() < 2 || bounds.front() != 0)
                std::abort();
        }
        const OutputWindow w = PlanOutput(in);
        // Stored steps lie on the grid within the run, the last one included.
        if (w.any && (w.first < 1 || w.last < w.first || (std::int64_t(w.last) - w.first) % w.interval != 0 ||
                      w.last > in.totalSteps))
            std::abort();
        HalfWidth(model.h);
        CheckCutoffFits(in, model);
    } catch (const velt::base::ByteReadError&) {
    } catch (const UnsupportedInput&) {
    }
    return 0;
}
