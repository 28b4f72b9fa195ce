#include "VeltBuildingDialogs/CNaviCellPropPg.h"

#include "VeltBuilding/CellDensity.h"
#include "VeltWD/ChkEdit.h"
#include "VeltWD/PropertyCellDlg.h"
#include "platform/NumericLocale.h"

using namespace velt::wd;

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

const bool registeredNaviCellPropPg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CNaviCellPropPg::IDD,
     "Cell",
     true,
     {{{0, Ctl::Static, "a (Å):"}, {CNaviCellPropPg::IDC_A, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "b (Å):"}, {CNaviCellPropPg::IDC_B, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "c (Å):"}, {CNaviCellPropPg::IDC_C, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "alpha (degrees):"}, {CNaviCellPropPg::IDC_ALPHA, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "beta (degrees):"}, {CNaviCellPropPg::IDC_BETA, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "gamma (degrees):"}, {CNaviCellPropPg::IDC_GAMMA, Ctl::Edit, "", 0, {}, 100}},
      {{0, Ctl::Static, "Density (g/cm³):"},
       {CNaviCellPropPg::IDC_DENSITY, Ctl::Edit, "", 0, {}, 100},
       {CNaviCellPropPg::IDC_FIT, Ctl::Button, "Fit to Density"}}}});

constexpr UINT kCellEdits[6] = {CNaviCellPropPg::IDC_A,     CNaviCellPropPg::IDC_B,    CNaviCellPropPg::IDC_C,
                                CNaviCellPropPg::IDC_ALPHA, CNaviCellPropPg::IDC_BETA, CNaviCellPropPg::IDC_GAMMA};

} // namespace

CNaviCellPropPg::CNaviCellPropPg(CWnd* parent) : CSuperPropDlg(IDD, parent)
{
}

BOOL CNaviCellPropPg::OnInitDialog()
{
    CSuperPropDlg::OnInitDialog();
    UpdateData(FALSE);
    return TRUE;
}

void CNaviCellPropPg::DoDataExchange(CDataExchange* dx)
{
    CSuperPropDlg::DoDataExchange(dx);
    // The constants go into the edits; they are taken back only through the
    // lattice check (UpdateDataEx).
    if (dx->m_bSaveAndValidate)
        return;
    double* values[6] = {&m_a, &m_b, &m_c, &m_alpha, &m_beta, &m_gamma};
    for (int i = 0; i < 6; ++i)
        DDX_Text(dx, kCellEdits[i], *values[i]);
}

bool CNaviCellPropPg::ReadCell(double v[6])
{
    auto e = [this](UINT id) { return GetDlgItemAs<CEdit>(id); };
    return CPropertyCellDlg::CheckLatticeConstants(e(IDC_A), e(IDC_B), e(IDC_C), e(IDC_ALPHA), e(IDC_BETA),
                                                   e(IDC_GAMMA), v[0], v[1], v[2], v[3], v[4], v[5]) != 0;
}

void CNaviCellPropPg::ShowDensity()
{
    double v[6];
    if (!ReadCell(v))
        return;
    const db::DbCell cell(v[0], v[1], v[2], v[3], v[4], v[5]);
    SetDlgItemText(IDC_DENSITY, platform::FormatC("%.8f", velt::building::CellDensity(m_totalMass, cell)).c_str());
}

void CNaviCellPropPg::FitToDensity()
{
    const CChkEdit density(GetDlgItemAs<CEdit>(IDC_DENSITY));
    if (!(density > 0.0))
        return;
    double v[6];
    if (!ReadCell(v))
        return;
    db::DbCell cell(v[0], v[1], v[2], v[3], v[4], v[5]);
    if (!velt::building::FitCellToDensity(cell, m_totalMass, density.Double()))
        return;
    const double lengths[3] = {cell.a, cell.b, cell.c};
    for (int i = 0; i < 3; ++i)
        SetDlgItemText(kCellEdits[i], platform::FormatC("%.6f", lengths[i]).c_str());
}

int CNaviCellPropPg::UpdateDataEx(int save)
{
    if (!save) {
        ShowDensity();
        return 1;
    }
    double v[6];
    if (!ReadCell(v))
        return 0;
    m_a = v[0];
    m_b = v[1];
    m_c = v[2];
    m_alpha = v[3];
    m_beta = v[4];
    m_gamma = v[5];
    return 1;
}

BOOL CNaviCellPropPg::OnCommand(UINT id, UINT code)
{
    if (code == EN_KILLFOCUS && id >= IDC_A && id <= IDC_GAMMA) {
        ShowDensity();
        return TRUE;
    }
    if (id == IDC_FIT && code == BN_CLICKED) {
        FitToDensity();
        return TRUE;
    }
    return CSuperPropDlg::OnCommand(id, code);
}

} // namespace velt::builddlg
