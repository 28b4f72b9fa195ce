#pragma once
// The road of one MD run as the potential-parameter fit takes it for every
// trial point: the check before a run, the limit of the trajectory's size,
// the restart chain and each of its runs through the run-progress program.
// The fit's own progress replaces the estimate and status dialogs, and the
// main window is not minimised.
#include "VeltForcefield/FitRun.h"
#include "platform/Types.h"
#include "platform/ui/Application.h"
#include "platform/ui/UserInputException.h"

#include <cstdint>
#include <memory>

class QWidget;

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

    // The road runs the document it is given (the fit's trial copy).
    explicit FitRunService(MdRunRoad& road) : m_road(road) { }
    bool RunMd(velt::doc::CZepDoc& doc) override;

private:
    MdRunRoad& m_road;
};

// Holds the main program still while a fit runs: windows keep painting,
// the user's input is dropped except on one widget (the tool's Cancel
// button), events are handled between two points, and a cancel asked for
// ends the fit before its next point. Fills the hooks it is given.
class FitInputScope {
public:
    FitInputScope(QWidget* cancelButton, velt::ff::FitHooks& hooks);
    FitInputScope(const FitInputScope&) = delete;
    FitInputScope& operator=(const FitInputScope&) = delete;

    void RequestCancel() { m_cancel = true; }
    bool CancelRequested() const { return m_cancel; }

private:
    platform::ui::UserInputBlocker m_block;
    std::unique_ptr<platform::ui::UserInputException> m_allow;
    bool m_cancel = false;
};

} // namespace velt::mainwin
