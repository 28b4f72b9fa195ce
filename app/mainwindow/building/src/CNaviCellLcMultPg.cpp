/*
 * Asks for the number of layers and how they differ, and enables only the fields that suit
 * m_nKind: independence and flip for 0, twist for 2, and neither for 1. The kind has to be set
 * before UpdateDataEx is called with zero; CNaviCellLcDlg copies it from the type page when the
 * step is entered.
 */
#include "VeltBuildingDialogs/CNaviCellLcMultPg.h"

#include "VeltWD/ChkEdit.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

const bool registeredNaviCellLcMultPg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CNaviCellLcMultPg::IDD,
     "Layers",
     true,
     {{{0, Ctl::Static, "Number of layers:"}, {CNaviCellLcMultPg::IDC_LAYERS, Ctl::Edit, "", 0, {}, 80}},
      {{CNaviCellLcMultPg::IDC_LAYER_LABEL, Ctl::Static, "Layers:"},
       {CNaviCellLcMultPg::IDC_INDEPENDENT, Ctl::Check, "Independent layers"},
       {CNaviCellLcMultPg::IDC_FLIP, Ctl::Check, "Flip every other layer"}},
      {{CNaviCellLcMultPg::IDC_TWIST_LABEL, Ctl::Static, "Twist:"},
       {CNaviCellLcMultPg::IDC_TWIST, Ctl::Edit, "", 0, {}, 80},
       {CNaviCellLcMultPg::IDC_TWIST_UNIT, Ctl::Static, "degrees per layer"}},
      {{CNaviCellLcMultPg::IDC_TWIST_NOTE, Ctl::Static, "Each layer turns by the twist about the c axis."}}}});

} // namespace

CNaviCellLcMultPg::CNaviCellLcMultPg(CWnd* parent) : CSuperPropDlg(IDD, parent)
{
}

void CNaviCellLcMultPg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_LAYERS, m_nLayers);
    DDX_Check(dx, IDC_INDEPENDENT, m_bIndependent);
    DDX_Check(dx, IDC_FLIP, m_bFlip);
    DDX_Text(dx, IDC_TWIST, m_dTwist);
}

int CNaviCellLcMultPg::UpdateDataEx(int save)
{
    if (save) {
        // Reads the control directly, and a count that is not above zero refuses the page.
        const velt::wd::CChkEdit layers(GetDlgItemAs<CEdit>(IDC_LAYERS));
        return layers > 0 ? 1 : 0;
    }
    const bool lattice = m_nKind == 1, twisted = m_nKind == 2;
    auto* layers = GetDlgItemAs<CEdit>(IDC_LAYERS);
    // Kind 1 has exactly one layer, so an earlier count such as 4 is overwritten, and this method
    // does not bring it back when the kind changes again.
    if (lattice)
        SetDlgItemText(IDC_LAYERS, "1");
    // The field is made read-only and not disabled, and the test above still reads the 1 from it.
    if (layers)
        layers->SetReadOnly(lattice ? TRUE : FALSE);
    for (UINT id : {IDC_LAYER_LABEL, IDC_INDEPENDENT, IDC_FLIP})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(m_nKind == 0 ? TRUE : FALSE);
    for (UINT id : {IDC_TWIST_LABEL, IDC_TWIST, IDC_TWIST_UNIT, IDC_TWIST_NOTE})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(twisted ? TRUE : FALSE);
    return 1;
}

} // namespace velt::builddlg
