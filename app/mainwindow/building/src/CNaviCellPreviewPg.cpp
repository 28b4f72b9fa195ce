#include "VeltBuildingDialogs/CNaviCellPreviewPg.h"

#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/DbMolecule.h"
#include "VeltWD/ContextMenu.h"
#include "VeltWD/ViewingDlg.h"

#include <algorithm>

namespace velt::builddlg {

CNaviCellPreviewPg::CNaviCellPreviewPg() = default;

BOOL CNaviCellPreviewPg::CreateOver(CWnd* host, UINT frameId)
{
    CWnd* frame = host ? host->GetDlgItem(frameId) : nullptr;
    if (!frame || GetWidget())
        return FALSE;
    CRect rc;
    frame->GetClientRect(&rc);
    const int side = std::max(1, std::min(rc.Width(), rc.Height()));
    const int x = (rc.Width() - side) / 2, y = (rc.Height() - side) / 2;
    if (!Create(frame, CRect(x, y, x + side, y + side)))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CNaviCellPreviewPg::SetMolecule(velt::db::DbMolecule* molecule)
{
    m_shownMolecule = molecule;
    GetGcMolecule()->Create(molecule);
    SetDisplayed(GetGcMolecule());
}

void CNaviCellPreviewPg::SetCrystal(velt::db::DbMolCrystal* crystal, BOOL dim)
{
    CreateGc(crystal, dim ? COLOR_GREY : COLOR_OWN);
}

BOOL CNaviCellPreviewPg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case ID_RESET: ResetView(); return TRUE;
    case ID_ROTATE_FREE: RotateF(); return TRUE;
    case ID_ROTATE_DEPTH: RotateD(); return TRUE;
    default: return CPreviewWnd::OnCommand(id, code);
    }
}

const std::vector<platform::MenuEntry>* CNaviCellPreviewPg::ContextEntries() const
{
    auto resources = platform::CurrentResources();
    const std::vector<platform::MenuEntry>* menu = resources ? resources->GetMenu(IDR_CONTEXT) : nullptr;
    // The orientation page's menu is popup 3; the others use the second
    // entry of popup 2.
    auto popup = [](const std::vector<platform::MenuEntry>* entries, size_t i) -> const std::vector<platform::MenuEntry>* {
        if (!entries || i >= entries->size() || (*entries)[i].kind != platform::MenuEntry::Popup)
            return nullptr;
        return &(*entries)[i].children;
    };
    return m_menu ? popup(menu, 3) : popup(popup(menu, 2), 1);
}

std::map<UINT, bool> CNaviCellPreviewPg::ContextChecks() const
{
    const bool free = GetViewing()->GetViewMode() == velt::wd::VIEW_ROTATE_F;
    return {{ID_ROTATE_FREE, free}, {ID_ROTATE_DEPTH, !free}};
}

void CNaviCellPreviewPg::OnRButtonUp(UINT flags, CPoint point)
{
    CKesWnd::OnRButtonUp(flags, point);
    if (const std::vector<platform::MenuEntry>* entries = ContextEntries())
        velt::wd::PopupContextMenu(this, *entries, point, ContextChecks());
}

} // namespace velt::builddlg
