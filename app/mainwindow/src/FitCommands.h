#pragma once
// What the parameter fitting tool takes from the rest of the program: the
// runner of a whole fit over the view's runs, and the last valid result of
// the view's physical-properties dialog.
#include "VeltForcefield/OptFitPages.h"
#include "VeltForcefieldDialogs/COptPara.h"

#include <functional>
#include <memory>

namespace velt::ff {
class RunService;
}
namespace velt::ffdlg {
class CPhysicalProperties;
}

namespace velt::mainwin {

class CZepView;
struct MainParts;

struct FitToolServices {
    // Makes the runner of one opening of the tool; none: the tool cannot run.
    std::function<std::shared_ptr<velt::ffdlg::OptFitRunner>(MainParts& parts)> makeRunner;
    // The physical-properties dialog's last result; none: no preset.
    std::function<velt::ff::OptPropertiesResult(CZepView& view)> properties;
};
// Installed by default: fits run on the main program's run road, with the
// trajectory merit; targets preset from the view's properties dialog.
FitToolServices& GetFitToolServices();
velt::ffdlg::OptToolContext FitToolContext(MainParts& parts);

// A fit of the tool's pages: every trial point is run by runs and judged by
// the properties of its trajectory. While it runs, only the tool's Cancel
// takes input; Cancel ends the fit before its next point.
class FitToolRunner : public velt::ffdlg::OptFitRunner {
public:
    explicit FitToolRunner(std::shared_ptr<velt::ff::RunService> runs) : m_runs(std::move(runs)) { }
    int Run(velt::doc::CZepDoc& doc, const velt::ff::FitPagesData& data,
            velt::ffdlg::OptFitProgress& progress) override;

private:
    std::shared_ptr<velt::ff::RunService> m_runs;
};

// The properties dialog's result as the property page reads it.
velt::ff::OptPropertiesResult PropertiesResultOf(const velt::ffdlg::CPhysicalProperties& dialog);

} // namespace velt::mainwin
