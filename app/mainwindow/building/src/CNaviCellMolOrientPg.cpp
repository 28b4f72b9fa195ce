#include "VeltBuildingDialogs/CNaviCellMolOrientPg.h"

#include "VeltBuildingDialogs/CChangeAnglesDlg.h"
#include "VeltDB/KesDbMolecule.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

const bool registeredNaviCellMolOrientPg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CNaviCellMolOrientPg::IDD,
     "Orientation",
     true,
     {{{0,
        Ctl::Pane,
        "",
        0,
        {{{CNaviCellMolOrientPg::IDC_LIST, Ctl::List, "", 0, {}, 200, 220}},
         {{CNaviCellMolOrientPg::IDC_ANGLES, Ctl::Button, "&Angles..."}, {0, Ctl::Stretch}}}},
       {CNaviCellMolOrientPg::IDC_FRAME,
        Ctl::Group,
        "Orientation",
        0,
        {{{CNaviCellMolOrientPg::IDC_PREVIEW_AREA, Ctl::Picture, "", 0, {}, 240, 240}}}}}}});

} // namespace

CNaviCellMolOrientPg::CNaviCellMolOrientPg(CWnd* parent) : CSuperPropDlg(IDD, parent)
{
}

BOOL CNaviCellMolOrientPg::OnInitDialog()
{
    CSuperPropDlg::OnInitDialog();
    m_preview.CreateOver(this, IDC_PREVIEW_AREA);
    m_preview.EnableMenu(1);
    m_preview.Init();
    m_preview.Draw();
    return TRUE;
}

void CNaviCellMolOrientPg::ClearMolecules()
{
    m_names.clear();
    m_molecules.clear();
}

void CNaviCellMolOrientPg::AddMolecule(const CString& name, velt::db::KesDbMolecule* molecule)
{
    m_names.push_back(name);
    m_molecules.push_back(molecule);
}

velt::db::KesDbMolecule* CNaviCellMolOrientPg::GetSelectedMolecule() const
{
    auto* list = const_cast<CNaviCellMolOrientPg*>(this)->GetDlgItemAs<CListBox>(IDC_LIST);
    const int row = list ? list->GetCurSel() : -1;
    if (row < 0 || row >= static_cast<int>(m_molecules.size()))
        return nullptr;
    return m_molecules[static_cast<size_t>(row)];
}

void CNaviCellMolOrientPg::ShowSelected()
{
    velt::db::KesDbMolecule* molecule = GetSelectedMolecule();
    if (!molecule)
        return;
    m_preview.SetMolecule(molecule);
    m_preview.Init();
    m_preview.Draw();
}

void CNaviCellMolOrientPg::SetSelectedAngles(double phi, double theta, double psi)
{
    velt::db::KesDbMolecule* molecule = GetSelectedMolecule();
    if (!molecule)
        return;
    molecule->SetEulerAngle(phi, theta, psi);
    ShowSelected();
}

void CNaviCellMolOrientPg::OnAngles()
{
    velt::db::KesDbMolecule* molecule = GetSelectedMolecule();
    if (!molecule)
        return;
    CChangeAnglesDlg dlg(this);
    molecule->GetEulerAngle(dlg.m_phi, dlg.m_theta, dlg.m_psi);
    if (dlg.DoModal() == IDOK)
        SetSelectedAngles(dlg.m_phi, dlg.m_theta, dlg.m_psi);
}

int CNaviCellMolOrientPg::UpdateDataEx(int save)
{
    if (save)
        return 1;
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    if (!list)
        return 0;
    list->ResetContent();
    for (const CString& name : m_names)
        list->AddString(name);
    if (!m_names.empty()) {
        list->SetCurSel(0);
        ShowSelected();
    }
    return 1;
}

BOOL CNaviCellMolOrientPg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_LIST && code == LBN_SELCHANGE) {
        ShowSelected();
        return TRUE;
    }
    if (id == IDC_ANGLES && code == BN_CLICKED) {
        OnAngles();
        return TRUE;
    }
    return CSuperPropDlg::OnCommand(id, code);
}

} // namespace velt::builddlg
