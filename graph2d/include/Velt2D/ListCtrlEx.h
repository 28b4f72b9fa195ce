#pragma once
// A list control with single-selection helpers. Rows are selected whole;
// SetExtendedStyle(LVS_EX_CHECKBOXES) gives each row a check box
// (GetCheck, SetCheck).
#include "platform/ui/Controls.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

class CListCtrlEx : public CListCtrl {
public:
    // The first selected row, -1 when none.
    int GetCurSel() const;
    // Selects row i (the others keep their state): i, or -1 when it fails.
    int SetCurSel(int i);
};

} // namespace velt::g2d

#pragma GCC visibility pop
