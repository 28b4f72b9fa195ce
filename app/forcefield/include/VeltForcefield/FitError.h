#pragma once
// A fit of potential parameters ends early by throwing this: the code tells
// the tool which message to show and how to close the log.

namespace velt::ff {

struct FitError {
    int code = 0;
};

} // namespace velt::ff
