#pragma once
// A list control that tells its owner each time a key is released in it,
// so that moving through the rows with the keyboard can act like clicks.
#include "VeltWD/ListCtrlEx.h"

#pragma GCC visibility push(default)

namespace velt::builddlg {

class CNaviCellListCtrl : public velt::wd::CListCtrlEx {
public:
    // The notification code the owner's OnCommand receives, with the
    // list's id, after the list has handled the key.
    static constexpr UINT kKeyReleased = 0x6400;

    void OnKeyUp(UINT key, UINT repeatCount, UINT flags) override;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
