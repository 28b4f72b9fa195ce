/*
 * One slot index from 0 to 5 ties together a kind's name, button, title, colour and width, so the
 * arrays must keep the same order.
 */
#pragma once
// Colour and width of six bond kinds.
#include "VeltWD/ParmPropertyPage.h"
#include "VeltWD/Prop_BOND_dlg.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CParmPropertyPageBOND : public CParmPropertyPage {
public:
    enum { IDD = 801 };
    static constexpr int kSlots = 6;
    // Slot 3, for example, is "AR", with button 1010 and title 40029. A new kind needs kSlots
    // raised and an entry in each table.
    static constexpr const char* kKindNames[kSlots] = {"1", "2", "3", "AR", "R", "PL"};
    static constexpr UINT kButtonIds[kSlots] = {1007, 1008, 1009, 1010, 1011, 1012};
    static constexpr UINT kTitleIds[kSlots] = {40026, 40027, 40028, 40029, 40030, 40031};

    CParmPropertyPageBOND() : CParmPropertyPage(IDD) { }

    void GetValues() override;
    void SetValues() override;
    void OnPaint() override;
    BOOL OnCommand(UINT id, UINT code) override;

    CString m_name[kSlots];
    COLORREF m_color[kSlots] = {};
    double m_width[kSlots] = {};
    CProp_BOND_dlg m_dlg;
};

} // namespace velt::wd

#pragma GCC visibility pop
