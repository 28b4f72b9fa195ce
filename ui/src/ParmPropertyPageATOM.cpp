#include "VeltWD/ParmPropertyPageATOM.h"
#include "ColorBox.h"
#include "ElementSymbols.h"
#include "VeltWD/ParmPropertySheet.h"
#include "VeltDB/TblAtom.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;
using platform::ui::DlgItem;

constexpr int kButtonWidth = 32, kButtonHeight = 24;

// Row and column of an element in a table of 18 groups; the lanthanides and
// actinides after La and Ac go to rows 8 and 9, the other kinds to row 10.
void SlotPlaceOf(int slot, int& row, int& col)
{
    int z = slot + 1;
    static const int periodStart[] = {1, 3, 11, 19, 37, 55, 87};
    if (slot >= kElementCount) {
        row = 10;
        col = slot - kElementCount + (slot >= CParmPropertyPageATOM::kFirstUserSlot ? 1 : 0);
        return;
    }
    if (z <= 2) {
        row = 0;
        col = z == 1 ? 0 : 17;
        return;
    }
    if ((z >= 58 && z <= 71) || (z >= 90 && z <= 103)) {
        row = z <= 71 ? 8 : 9;
        col = 3 + (z <= 71 ? z - 58 : z - 90);
        return;
    }
    for (row = 6; row > 0 && z < periodStart[row]; --row) { }
    int k = z - periodStart[row];
    if (row <= 2) {
        col = k < 2 ? k : k + 10;
        return;
    }
    if (row >= 5 && k > 2)
        k -= 14;
    col = k;
}

const char* Caption(int slot)
{
    static const char* const extra[] = {"D", "T", "X1", "X2", "X3", "X4", "X5", "X6", "X7", "X8", "X9", "X10"};
    return slot < kElementCount ? kElementSymbols[slot] : extra[slot - kElementCount];
}

const bool registeredParmPropertyPageATOM = [] {
    // Every row of buttons is followed by a row of room for the colour boxes.
    std::vector<std::vector<DlgItem>> rows;
    std::vector<std::vector<DlgItem>> grid(11, std::vector<DlgItem>(19, DlgItem {0, Ctl::Static, ""}));
    for (int s = 0; s < CParmPropertyPageATOM::kSlots; ++s) {
        int row = 0, col = 0;
        SlotPlaceOf(s, row, col);
        grid[static_cast<size_t>(row)][static_cast<size_t>(col)] =
            DlgItem {CParmPropertyPageATOM::ButtonId(s), Ctl::Button, Caption(s), 0, {}, kButtonWidth, kButtonHeight};
    }
    for (auto& r : grid) {
        rows.push_back(r);
        rows.push_back({{0, Ctl::Static, "", 0, {}, 0, kButtonHeight - 5}});
    }
    rows.push_back({{1026, Ctl::Static, "Click a kind to change its colour, radius and mass."}});
    return platform::ui::RegisterDialogTemplate("VeltWD", {CParmPropertyPageATOM::IDD, "Atoms", true, rows});
}();

} // namespace

UINT CParmPropertyPageATOM::ButtonId(int slot)
{
    int z = slot + 1;
    if (slot < 0 || slot >= kSlots)
        return 0;
    if (slot >= kFirstUserSlot)
        return static_cast<UINT>(slot <= 107 ? 1509 + slot : 1510 + slot);
    if (slot == 103 || slot == 104)
        return static_cast<UINT>(1509 + slot);
    struct Range {
        int first, last, base;
    };
    static const Range ranges[] = {{1, 1, 1075},   {2, 2, 1091},   {3, 4, 1109},   {5, 10, 1119},
                                   {11, 12, 1103}, {13, 18, 1117}, {19, 54, 1129}, {55, 57, 1435},
                                   {58, 71, 1504}, {72, 86, 1421}, {87, 89, 1439}, {90, 103, 1508}};
    for (const Range& r : ranges)
        if (z >= r.first && z <= r.last)
            return static_cast<UINT>(r.base + z);
    return 0;
}

int CParmPropertyPageATOM::SlotOf(UINT id)
{
    for (int s = 0; s < kSlots; ++s)
        if (ButtonId(s) == id)
            return s;
    return -1;
}

void CParmPropertyPageATOM::GetValues()
{
    if (!GetWidget())
        return;
    for (int s = 0; s < kSlots; ++s) {
        m_name[s] = TblAtom::GetName(s);
        m_color[s] = static_cast<COLORREF>(TblAtom::GetColor(s).GetRgb());
        m_mass[s] = TblAtom::GetMass(s);
        m_radius[s] = TblAtom::GetRadius(s);
    }
    ShowUserNames();
    Invalidate();
}

void CParmPropertyPageATOM::SetValues()
{
    if (!m_bModified)
        return;
    for (int s = 0; s < kSlots; ++s) {
        TblAtom::SetColor(s, Color4V(m_color[s]));
        TblAtom::SetMass(s, m_mass[s]);
        TblAtom::SetRadius(s, m_radius[s]);
    }
    for (int n = 0; n < 10; ++n)
        TblAtom::SetVarName(n, m_name[kFirstUserSlot + n]);
}

BOOL CParmPropertyPageATOM::OnApply()
{
    if (m_pSheet)
        m_pSheet->OnApply();
    return CParmPropertyPage::OnApply();
}

void CParmPropertyPageATOM::OnCancel()
{
    if (m_pSheet)
        m_pSheet->OnCancel();
    CParmPropertyPage::OnCancel();
}

void CParmPropertyPageATOM::ShowUserNames()
{
    for (int s = kFirstUserSlot; s < kSlots; ++s) {
        CString name = m_name[s];
        name.TrimRight();
        SetDlgItemText(ButtonId(s), name);
    }
}

void CParmPropertyPageATOM::OnPaint()
{
    CPaintDC dc(this);
    for (int s = 0; s < kSlots; ++s) {
        CRect b = ItemRect(*this, ButtonId(s));
        PaintColorBox(dc, CRect(b.left + 1, b.bottom, b.right - 1, b.bottom + b.Height() - 5), m_color[s]);
    }
}

void CParmPropertyPageATOM::EditKind(int number)
{
    int s = number - 1;
    bool user = s >= kFirstUserSlot;
    m_dlg.m_name = m_name[s];
    m_dlg.m_name.TrimRight();
    m_dlg.m_color = m_color[s];
    m_dlg.m_radius = m_radius[s];
    m_dlg.m_mass = m_mass[s];
    m_dlg.m_bNameEditable = user ? 1 : 0;
    if (m_dlg.DoModal() != IDOK)
        return;
    if (user)
        m_name[s] = m_dlg.m_name;
    m_color[s] = m_dlg.m_color;
    m_radius[s] = m_dlg.m_radius;
    m_mass[s] = m_dlg.m_mass;
    SetModified(1);
    ShowUserNames();
    Invalidate();
}

BOOL CParmPropertyPageATOM::OnCommand(UINT id, UINT code)
{
    if (int s = SlotOf(id); s >= 0 && code == BN_CLICKED) {
        EditKind(s + 1);
        return TRUE;
    }
    return CParmPropertyPage::OnCommand(id, code);
}

} // namespace velt::wd
