#pragma once
// A list control with single-selection helpers.
#include "platform/ui/Controls.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CListCtrlEx : public CListCtrl {
public:
    // The first selected item, -1 when none.
    int GetCurSel() const;
    // Selects item i (others keep their state); i, or -1 when that fails.
    int SetCurSel(int i);
};

} // namespace velt::wd

#pragma GCC visibility pop
