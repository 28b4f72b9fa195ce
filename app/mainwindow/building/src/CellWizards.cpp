#include "VeltBuildingDialogs/CellWizards.h"

#include "VeltBuildingDialogs/CNaviCellLayerDlg.h"
#include "VeltBuildingDialogs/CNaviCellPolyDlg.h"
#include "VeltBuildingDialogs/CNaviCellTopPg.h"
#include "VeltWD/SuperDlgDlg.h"
#include "platform/Resources.h"

namespace velt::builddlg {

namespace {
constexpr UINT kFrameTitle = 6051, kPageTitle = 6052, kPageDesc = 6053;
} // namespace

bool IsCellKindBuilt(int kind)
{
    switch (kind) {
    case CNaviCellTopPg::KIND_BLANK:
    case CNaviCellTopPg::KIND_POLYMER: return true;
    default: return false;
    }
}

bool ChooseCellKind(CNaviCellTopPg& page, CWnd* owner)
{
    velt::wd::CSuperDlgDlg frame(owner);
    frame.SetDialogTitle(platform::LoadResourceString(kFrameTitle));
    page.SetPage(0, platform::LoadResourceString(kPageTitle), platform::LoadResourceString(kPageTitle),
                 platform::LoadResourceString(kPageDesc));
    frame.InsertPage(&page, CNaviCellTopPg::IDD);
    const bool ok = frame.DoModal() == IDOK;
    // The page's window goes with the frame's.
    page.DestroyWindow();
    return ok;
}

bool RunCellWizard(const CNaviCellTopPg& choice, velt::doc::CZepDoc* doc, CWnd* owner)
{
    switch (choice.m_nKind) {
    case CNaviCellTopPg::KIND_POLYMER:
        if (choice.m_nPolymer == 0) {
            CNaviCellInfDlg wizard(doc, owner);
            return wizard.DoModal() == IDOK;
        } else {
            CNaviCellPolyDlg wizard(doc, owner);
            return wizard.DoModal() == IDOK;
        }
    default: return false;
    }
}

bool RunLayerWizard(velt::doc::CZepDoc* doc, CWnd* owner)
{
    CNaviCellLayerDlg wizard(doc, owner);
    return wizard.DoModal() == IDOK;
}

} // namespace velt::builddlg
