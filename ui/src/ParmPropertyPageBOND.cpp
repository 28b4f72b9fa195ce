#include "VeltWD/ParmPropertyPageBOND.h"
#include "ColorBox.h"
#include "VeltWD/VeltWD.h"
#include "VeltDB/TblBond.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredParmPropertyPageBOND = [] {
    const char* captions[CParmPropertyPageBOND::kSlots] = {"Single",   "Double",    "Triple",
                                                           "Aromatic", "Resonance", "Planar"};
    std::vector<platform::ui::DlgItem> buttons;
    for (int s = 0; s < CParmPropertyPageBOND::kSlots; ++s)
        buttons.push_back({CParmPropertyPageBOND::kButtonIds[s], Ctl::Button, captions[s], 0, {}, 80, 26});
    return platform::ui::RegisterDialogTemplate("VeltWD",
                                                {CParmPropertyPageBOND::IDD,
                                                 "Bonds",
                                                 true,
                                                 {buttons,
                                                  {{0, Ctl::Static, "", 0, {}, 0, 21}},
                                                  {{0, Ctl::Static, "Click a kind to change its colour and width."}},
                                                  {{0, Ctl::Stretch}}}});
}();

} // namespace

void CParmPropertyPageBOND::GetValues()
{
    if (!GetWidget())
        return;
    for (int s = 0; s < kSlots; ++s) {
        m_name[s] = kKindNames[s];
        int i = TblBond::FindIndex(m_name[s]);
        m_color[s] = static_cast<COLORREF>(TblBond::GetColor(i).GetRgb());
        m_width[s] = TblBond::GetWidth(i);
    }
    Invalidate();
}

void CParmPropertyPageBOND::SetValues()
{
    if (!m_bModified)
        return;
    for (int s = 0; s < kSlots; ++s) {
        int i = TblBond::FindIndex(m_name[s]);
        TblBond::SetColor(i, Color4V(m_color[s]));
        TblBond::SetWidth(i, m_width[s]);
    }
}

void CParmPropertyPageBOND::OnPaint()
{
    CPaintDC dc(this);
    for (int s = 0; s < kSlots; ++s) {
        CRect b = ItemRect(*this, kButtonIds[s]);
        PaintColorBox(dc, CRect(b.left + 1, b.bottom, b.right - 1, b.bottom + b.Height() - 5), m_color[s]);
    }
}

BOOL CParmPropertyPageBOND::OnCommand(UINT id, UINT code)
{
    for (int s = 0; s < kSlots; ++s) {
        if (id != kButtonIds[s] || code != BN_CLICKED)
            continue;
        m_dlg.m_title = VwdLoadString(kTitleIds[s]);
        m_dlg.m_color = m_color[s];
        m_dlg.m_width = m_width[s];
        if (m_dlg.DoModal() == IDOK) {
            m_color[s] = m_dlg.m_color;
            m_width[s] = m_dlg.m_width;
            SetModified(1);
            Invalidate();
        }
        return TRUE;
    }
    return CParmPropertyPage::OnCommand(id, code);
}

} // namespace velt::wd
