#include "VeltBuildingDialogs/CNaviCellRandomCompPg.h"

#include "VeltBuilding/RandomCell.h"
#include "VeltWD/ChkEdit.h"
#include "VeltWD/GcDlg.h"
#include "platform/Resources.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

constexpr int kMaxCount = 32767;

const bool registeredNaviCellRandomCompPg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CNaviCellRandomCompPg::IDD,
     "Components",
     true,
     {{{0,
        Ctl::Pane,
        "",
        0,
        {{{CNaviCellRandomCompPg::IDC_MOLECULE, Ctl::Radio, "&Molecule", WS_GROUP}},
         {{CNaviCellRandomCompPg::IDC_ATOM, Ctl::Radio, "&Element"}},
         {{CNaviCellRandomCompPg::IDC_FOLDER, Ctl::Combo, "", 0, {}, 140}},
         {{CNaviCellRandomCompPg::IDC_LIST, Ctl::List, "", 0, {}, 140, 180}},
         {{CNaviCellRandomCompPg::IDC_VIEW, Ctl::Button, "&View..."}},
         {{CNaviCellRandomCompPg::IDC_NEW, Ctl::Button, "Ne&w..."}}}},
       {0,
        Ctl::Pane,
        "",
        0,
        {{{0, Ctl::Static, "Count:"}, {CNaviCellRandomCompPg::IDC_COUNT, Ctl::Edit, "1", 0, {}, 45}},
         {{CNaviCellRandomCompPg::IDC_ADD, Ctl::Button, "&Add >>"}},
         {{CNaviCellRandomCompPg::IDC_REMOVE, Ctl::Button, "<< &Remove"}},
         {{CNaviCellRandomCompPg::IDC_HIDDEN, Ctl::Button, ""}},
         {{0, Ctl::Stretch}}}},
       {0,
        Ctl::Pane,
        "",
        0,
        {{{CNaviCellRandomCompPg::IDC_TABLE, Ctl::ListCtrl, "", 0, {}, 180, 220}},
         {{CNaviCellRandomCompPg::IDC_TOTAL, Ctl::Static, "", 0, {}, 170}},
         {{CNaviCellRandomCompPg::IDC_NOTE, Ctl::Static, "", 0, {}, 170}}}}}}});

CString RandomCompText(UINT id)
{
    return platform::LoadResourceString(id);
}

} // namespace

CNaviCellRandomCompPg::CNaviCellRandomCompPg(CWnd* parent) : CSuperPropDlg(IDD, parent)
{
}

CNaviCellRandomCompPg::~CNaviCellRandomCompPg() = default;

BOOL CNaviCellRandomCompPg::OnInitDialog()
{
    CSuperPropDlg::OnInitDialog();
    m_picker = std::make_unique<CNaviWidgetCompList>(
        GetDlgItemAs<CButton>(IDC_ATOM), GetDlgItemAs<CButton>(IDC_MOLECULE), GetDlgItemAs<CComboBox>(IDC_FOLDER),
        GetDlgItemAs<CListBox>(IDC_LIST), &m_nMode, &m_strFolder, &m_nComboIndex, &m_atom, &m_molecule,
        GetDlgItemAs<CButton>(IDC_NEW), GetDlgItemAs<CButton>(IDC_VIEW), nullptr);
    m_picker->Init();
    m_picker->OnMoleculeMode();
    if (CWnd* hidden = GetDlgItem(IDC_HIDDEN))
        hidden->ShowWindow(SW_HIDE);
    if (auto* table = GetDlgItemAs<CListCtrl>(IDC_TABLE)) {
        table->SetExtendedStyle(table->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
        table->InsertColumn(0, RandomCompText(IDS_COUNT), LVCFMT_LEFT, 60);
        table->InsertColumn(1, RandomCompText(IDS_NAME), LVCFMT_LEFT, 115);
    }
    if (m_bLcMode) {
        if (CWnd* atom = GetDlgItem(IDC_ATOM))
            atom->EnableWindow(FALSE);
        SetDlgItemText(IDC_NOTE, RandomCompText(IDS_MOLECULES_ONLY));
    }
    ShowTotal();
    return TRUE;
}

std::vector<velt::building::CellComponent> CNaviCellRandomCompPg::Components() const
{
    std::vector<velt::building::CellComponent> rows;
    auto* table = const_cast<CNaviCellRandomCompPg*>(this)->GetDlgItemAs<CListCtrl>(IDC_TABLE);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        velt::building::CellComponent c;
        c.count = table ? velt::building::ParseComponentCount(table->GetItemText(static_cast<int>(i), 0)) : 1;
        c.atom = m_rows[i].atom.get();
        c.molecule = m_rows[i].molecule.get();
        rows.push_back(c);
    }
    return rows;
}

CString CNaviCellRandomCompPg::GetRowName(int row) const
{
    auto* table = const_cast<CNaviCellRandomCompPg*>(this)->GetDlgItemAs<CListCtrl>(IDC_TABLE);
    return table ? table->GetItemText(row, 1) : CString();
}

velt::db::KesDbMolecule* CNaviCellRandomCompPg::GetRowMolecule(int row) const
{
    if (row < 0 || row >= GetRowCount())
        return nullptr;
    return m_rows[static_cast<size_t>(row)].molecule.get();
}

void CNaviCellRandomCompPg::ShowTotal()
{
    CString text;
    text.Format(RandomCompText(IDS_TOTAL_ATOMS), velt::building::ComponentsAtomCount(Components()));
    SetDlgItemText(IDC_TOTAL, text);
}

void CNaviCellRandomCompPg::OnAdd()
{
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    auto* table = GetDlgItemAs<CListCtrl>(IDC_TABLE);
    if (!list || !table || !m_picker || list->GetCurSel() < 0 || m_picker->IsFolderRowSelected())
        return;
    const velt::wd::CChkEdit count(GetDlgItemAs<CEdit>(IDC_COUNT));
    if (!(count > 0) || !(count <= kMaxCount))
        return;
    const bool atomMode = !m_picker->IsMoleculeMode();
    // Only a molecule file read whole can be built from.
    if (!atomMode && !m_picker->HasMolecule())
        return;
    CString name;
    list->GetText(list->GetCurSel(), name);
    if (atomMode)
        for (int i = 0; i < table->GetItemCount(); ++i)
            if (table->GetItemText(i, 1) == name)
                return;

    Row row;
    if (atomMode)
        row.atom = std::make_unique<velt::db::KesDbAtomV>(m_atom);
    else
        row.molecule = std::make_unique<velt::db::KesDbMolecule>(m_molecule);
    CString countText;
    GetDlgItemText(IDC_COUNT, countText);
    const int index = table->InsertItem(table->GetItemCount(), countText);
    table->SetItemText(index, 1, name);
    m_rows.push_back(std::move(row));
    ShowTotal();
}

void CNaviCellRandomCompPg::OnRemove()
{
    auto* table = GetDlgItemAs<CListCtrl>(IDC_TABLE);
    if (!table)
        return;
    for (int i = table->GetItemCount() - 1; i >= 0; --i)
        if (table->GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) {
            table->DeleteItem(i);
            m_rows.erase(m_rows.begin() + i);
        }
    ShowTotal();
}

void CNaviCellRandomCompPg::OnTableDblClk()
{
    auto* table = GetDlgItemAs<CListCtrl>(IDC_TABLE);
    if (!table)
        return;
    for (int i = 0; i < table->GetItemCount(); ++i) {
        const velt::db::KesDbMolecule* molecule = m_rows[static_cast<size_t>(i)].molecule.get();
        if (!molecule || !(table->GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED))
            continue;
        velt::wd::CGcDlg viewer;
        viewer.m_dbMol = *molecule;
        viewer.CreateGcMol();
        viewer.SetGcMol();
        viewer.m_strCaption = table->GetItemText(i, 1);
        viewer.Edittable(0);
        viewer.DoModal();
    }
}

int CNaviCellRandomCompPg::UpdateDataEx(int save)
{
    if (!save) {
        ShowTotal();
        return 1;
    }
    if (m_rows.empty())
        return 0;
    m_nRows = GetRowCount();
    m_nTotalAtoms = velt::building::ComponentsAtomCount(Components());
    return 1;
}

BOOL CNaviCellRandomCompPg::OnCommand(UINT id, UINT code)
{
    if (!m_picker)
        return CSuperPropDlg::OnCommand(id, code);
    if (m_picker->OnControlNotify(id, code) != CNaviWidgetCompList::Routed::NotMine)
        return TRUE;
    switch (id) {
    case IDC_ADD:
        if (code != BN_CLICKED)
            break;
        OnAdd();
        return TRUE;
    case IDC_REMOVE:
        if (code != BN_CLICKED)
            break;
        OnRemove();
        return TRUE;
    case IDC_TABLE:
        if (code != NM_DBLCLK)
            break;
        OnTableDblClk();
        return TRUE;
    default:
        break;
    }
    return CSuperPropDlg::OnCommand(id, code);
}

} // namespace velt::builddlg
