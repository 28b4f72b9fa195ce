#pragma once
// An etched line: vertical when the control is taller than wide, else
// horizontal with the control's text over it.
#include "platform/ui/Controls.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CSeparator : public CStatic {
public:
    void OnPaint() override;
};

} // namespace velt::wd

#pragma GCC visibility pop
