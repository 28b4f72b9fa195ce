/*
 * Asks for the density and size of a random cell. UpdateDataEx refills the size list from m_nAtoms
 * on loading, so m_nAtoms must be set before then, and on saving it accepts the page if the
 * density is above 0.
 */
#include "VeltBuildingDialogs/CNaviCellSizePg.h"

#include "VeltBuilding/RandomCell.h"
#include "VeltWD/ChkEdit.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

const bool registeredNaviCellSizePg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CNaviCellSizePg::IDD,
     "Size",
     true,
     {{{0, Ctl::Static, "Density (g/cm³):"}, {CNaviCellSizePg::IDC_DENSITY, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "Atoms (repeats):"}, {CNaviCellSizePg::IDC_SIZE, Ctl::DropList, "", 0, {}, 180}}}});

} // namespace

CNaviCellSizePg::CNaviCellSizePg(CWnd* parent) : CSuperPropDlg(IDD, parent)
{
}

void CNaviCellSizePg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_DENSITY, m_dDensity);
    DDX_CBIndex(dx, IDC_SIZE, m_nSize);
}

int CNaviCellSizePg::UpdateDataEx(int save)
{
    if (save) {
        // A density of 0 or less gives no cell edge.
        const velt::wd::CChkEdit density(GetDlgItemAs<CEdit>(IDC_DENSITY));
        return density > 0.0 ? 1 : 0;
    }
    auto* box = GetDlgItemAs<CComboBox>(IDC_SIZE);
    if (!box)
        return 0;
    box->ResetContent();
    for (const CString& offer : velt::building::RandomCellSizeOffers(m_nAtoms))
        box->AddString(offer);
    // A list shorter than the last one can leave the kept index past its end: index 4 with 3 rows
    // falls back to row 0.
    if (m_nSize >= box->GetCount())
        m_nSize = 0;
    box->SetCurSel(m_nSize);
    return 1;
}

} // namespace velt::builddlg
