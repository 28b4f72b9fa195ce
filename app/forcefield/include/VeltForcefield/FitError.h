#pragma once
// A fit's failure: the code that the optimisation tool turns into its
// message and its interruption lines.

namespace velt::ff {

struct FitError {
    int code;
};

} // namespace velt::ff
