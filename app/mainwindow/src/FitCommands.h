#pragma once
// What the parameter fitting tool takes from the rest of the program: the
// runner of a whole fit over the view's runs, and the last valid result of
// the view's physical-properties dialog.
#include "VeltForcefield/OptFitPages.h"

#include <functional>
#include <memory>

namespace velt::ffdlg {
class OptFitRunner;
struct OptToolContext;
} // namespace velt::ffdlg

namespace velt::mainwin {

class CZepView;

struct FitToolServices {
    // Makes the runner of one opening of the tool; none: the tool cannot run.
    std::function<std::shared_ptr<velt::ffdlg::OptFitRunner>(CZepView& view)> makeRunner;
    // The physical-properties dialog's last result; none: no preset.
    std::function<velt::ff::OptPropertiesResult(CZepView& view)> properties;
};
FitToolServices& GetFitToolServices();
velt::ffdlg::OptToolContext FitToolContext(CZepView& view);

} // namespace velt::mainwin
