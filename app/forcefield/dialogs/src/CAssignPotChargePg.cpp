#include "VeltForcefieldDialogs/CAssignPotChargePg.h"

#include "VeltDB/DbMolecule.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltWD/PropertyChargeDlg.h"
#include "platform/Resources.h"

namespace velt::ffdlg {

using namespace velt::ff;

namespace {

using platform::ui::Ctl;

platform::ui::DialogTemplate ChargeTemplate(UINT id)
{
    return {id,
            "Charges",
            true,
            {{{0, Ctl::Static, "Molecule types:"}, {0, Ctl::Static, "Atoms:"}},
             {{PotChargePageCore::IDC_MOL_TYPES, Ctl::List, "", 0, {}, 150, 220},
              {PotChargePageCore::IDC_ATOMS, Ctl::ListCtrl, "", 0, {}, 290, 220}},
             {{0, Ctl::Stretch},
              {PotChargePageCore::IDC_EDIT_CHARGE, Ctl::Button, "Edit Charge..."},
              {PotChargePageCore::IDC_VIEWER, Ctl::Button, "From Molecule Viewer..."}}}};
}

const bool registeredAssignPotChargePg =
    platform::ui::RegisterDialogTemplate("VeltForcefieldDialogs", ChargeTemplate(CAssignPotChargePg::IDD)) &&
    platform::ui::RegisterDialogTemplate("VeltForcefieldDialogs", ChargeTemplate(CNaviPotChargePg::IDD));

} // namespace

PotChargePageCore::PotChargePageCore(CDialog& host, const PotPageContext& context) : m_host(host), m_context(context)
{
}

void PotChargePageCore::Init()
{
    m_listMolTypes.ResetContent();
    m_listAtoms.SetExtendedStyle(m_listAtoms.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    if (m_listAtoms.GetColumnCount() == 0) {
        m_listAtoms.InsertColumn(0, platform::LoadResourceString(kStrColAtom), LVCFMT_LEFT, 70);
        m_listAtoms.InsertColumn(1, platform::LoadResourceString(kStrColCharge), LVCFMT_LEFT, 100);
        m_listAtoms.InsertColumn(2, platform::LoadResourceString(kStrColMass), LVCFMT_LEFT, 100);
    }
    m_listAtoms.DeleteAllItems();
    if (!m_context.doc)
        return;
    m_model = std::make_unique<PotChargeModel>(*m_context.doc);
    for (CString name : m_model->GetTypeNames()) {
        name.TrimRight();
        m_listMolTypes.AddString(name);
    }
    if (m_listMolTypes.GetCount() > 0) {
        m_listMolTypes.SetCurSel(0);
        FillAtomList();
    }
}

void PotChargePageCore::Bind(CDataExchange* dx)
{
    DDX_Control(dx, IDC_ATOMS, m_listAtoms);
    DDX_Control(dx, IDC_MOL_TYPES, m_listMolTypes);
}

void PotChargePageCore::FillAtomList()
{
    const int type = m_listMolTypes.GetCurSel();
    if (type < 0 || !m_model || !m_model->GetFirstMolecule(type))
        return;
    m_listAtoms.DeleteAllItems();
    const std::vector<PotChargeRow> rows = m_model->GetAtomRows(type);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        m_listAtoms.InsertItem(i, rows[static_cast<size_t>(i)].label);
        CString v;
        v.Format("%f", rows[static_cast<size_t>(i)].charge);
        m_listAtoms.SetItemText(i, 1, v);
        v.Format("%f", rows[static_cast<size_t>(i)].mass);
        m_listAtoms.SetItemText(i, 2, v);
    }
    if (!rows.empty())
        m_listAtoms.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
}

std::vector<int> PotChargePageCore::SelectedAtomRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < m_listAtoms.GetItemCount(); ++i)
        if (m_listAtoms.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED)
            rows.push_back(i);
    return rows;
}

void PotChargePageCore::OnEditCharge()
{
    const int type = m_listMolTypes.GetCurSel();
    const std::vector<int> rows = SelectedAtomRows();
    if (type < 0 || rows.empty() || !m_model)
        return;
    velt::wd::CPropertyChargeDlg dlg;
    if (!m_model->GetRowValues(type, rows.front(), dlg.m_strName, dlg.m_charge, dlg.m_mass))
        return;
    if (dlg.DoModal() != IDOK)
        return;
    m_model->SetRowValues(type, rows, dlg.m_charge, dlg.m_mass);
    FillAtomList();
}

void PotChargePageCore::OnChargeFromViewer()
{
    const int type = m_listMolTypes.GetCurSel();
    const velt::db::DbMolecule* first = m_model && type >= 0 ? m_model->GetFirstMolecule(type) : nullptr;
    if (!first || first->GetBondCount() == 0 || !m_context.runViewer)
        return;
    velt::db::KesDbMolecule result;
    if (!m_context.runViewer(*first, result))
        return;
    if (m_model->CopyFromMolecule(type, result))
        FillAtomList();
}

BOOL PotChargePageCore::OnCommand(UINT id, UINT code)
{
    if (id == IDC_MOL_TYPES && code == LBN_SELCHANGE) {
        FillAtomList();
        return TRUE;
    }
    if ((id == IDC_MOL_TYPES && code == LBN_DBLCLK) || (id == IDC_VIEWER && code == BN_CLICKED)) {
        OnChargeFromViewer();
        return TRUE;
    }
    if ((id == IDC_EDIT_CHARGE && code == BN_CLICKED) || (id == IDC_ATOMS && code == NM_DBLCLK)) {
        OnEditCharge();
        return TRUE;
    }
    return FALSE;
}

} // namespace velt::ffdlg
