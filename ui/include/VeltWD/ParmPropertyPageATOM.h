#pragma once
// One button per element kind of the table with the kind's colour below it;
// a click edits the kind. Its Apply runs the whole sheet's apply.
#include "VeltWD/ParmPropertyPage.h"
#include "VeltWD/Prop_ATOM_dlg.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CParmPropertyPageATOM : public CParmPropertyPage {
public:
    enum { IDD = 800 };
    static constexpr int kSlots = 115;
    static constexpr int kFirstUserSlot = 105;

    CParmPropertyPageATOM() : CParmPropertyPage(IDD) { }

    // The button of a table slot, and the slot of a button (-1 for none).
    static UINT ButtonId(int slot);
    static int SlotOf(UINT id);

    void GetValues() override;
    void SetValues() override;
    BOOL OnApply() override;
    void OnCancel() override;
    void OnPaint() override;
    BOOL OnCommand(UINT id, UINT code) override;

    CString m_name[kSlots];
    COLORREF m_color[kSlots] = {};
    double m_mass[kSlots] = {};
    double m_radius[kSlots] = {};
    CProp_ATOM_dlg m_dlg;

private:
    void EditKind(int number);
    void ShowUserNames();
};

} // namespace velt::wd

#pragma GCC visibility pop
