#pragma once
// The road of one MD run as the potential-parameter fit takes it for every
// trial point: the check before a run, the limit of the trajectory's size,
// the restart chain and each of its runs through the run-progress program.
// The fit's own progress replaces the estimate and status dialogs, and the
// main window is not minimised.
#include "VeltForcefield/FitRun.h"
#include "platform/Types.h"

#include <cstdint>

namespace velt::mainwin {

class MdRunRoad;

class FitRunService : public velt::ff::RunService {
public:
    enum : UINT {
        kMsgSimTooLarge = 264,
        kMsgSimTooLargeUntitled = 265,
    };
    // A trajectory of this many bytes or more is refused.
    static constexpr std::int64_t kSimLimit = std::int64_t(1) << 31;

    // The road must serve the document that the fit changes.
    explicit FitRunService(MdRunRoad& road) : m_road(road) { }
    bool RunMd(velt::doc::CZepDoc& doc) override;

private:
    MdRunRoad& m_road;
};

} // namespace velt::mainwin
