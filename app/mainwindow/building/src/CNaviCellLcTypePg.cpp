#include "VeltBuildingDialogs/CNaviCellLcTypePg.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

const bool registeredNaviCellLcTypePg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CNaviCellLcTypePg::IDD,
     "Arrangement",
     true,
     {{{CNaviCellLcTypePg::IDC_LAYERS, Ctl::Radio, "Layers: molecules on a square grid in each layer", WS_GROUP}},
      {{CNaviCellLcTypePg::IDC_LATTICE, Ctl::Radio, "Lattice: molecules on a face-centred cubic lattice"}},
      {{CNaviCellLcTypePg::IDC_TWISTED, Ctl::Radio,
        "Twisted layers: face-centred layers turning from layer to layer"}}}});

} // namespace

CNaviCellLcTypePg::CNaviCellLcTypePg(CWnd* parent) : CSuperPropDlg(IDD, parent)
{
}

void CNaviCellLcTypePg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    DDX_Radio(dx, IDC_LAYERS, m_nKind);
}

} // namespace velt::builddlg
