#include "VeltForcefieldDialogs/CAssignPotEntryPg.h"

#include "VeltForcefieldDialogs/CPotInterModDlg.h"
#include "VeltForcefieldDialogs/CPotParaDlg.h"
#include "VeltForcefieldDialogs/CPotRulesDlg.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/Resources.h"

namespace velt::ffdlg {

using namespace velt::ff;

namespace {

using platform::ui::Ctl;

platform::ui::DialogTemplate EntryTemplate(UINT id, const char* caption, bool rules)
{
    std::vector<platform::ui::DlgItem> selectRow = {{PotEntryPageCore::IDC_SELECT_ALL, Ctl::Button, "Select All"},
                                                    {PotEntryPageCore::IDC_DESELECT_ALL, Ctl::Button, "Deselect All"},
                                                    {0, Ctl::Stretch}};
    if (rules)
        selectRow.push_back({PotEntryPageCore::IDC_RULES, Ctl::Button, "Priority Rules..."});
    return {id,
            caption,
            true,
            {{{PotEntryPageCore::IDC_ENTRIES, Ctl::ListCtrl, "", 0, {}, 640, 180}},
             selectRow,
             {{PotEntryPageCore::IDC_INFO, Ctl::MultiEdit, "", ES_READONLY, {}, 400, 110}},
             {{PotEntryPageCore::IDC_MODIFY, Ctl::Button, "Choose Library..."},
              {PotEntryPageCore::IDC_APPLY_RULES, Ctl::Button, "Apply Rules"},
              {0, Ctl::Stretch},
              {PotEntryPageCore::IDC_SHOW_TRACE, Ctl::Button, "Show Trace..."}}}};
}

const bool registeredAssignPotEntryPg = [] {
    bool ok = true;
    ok &= platform::ui::RegisterDialogTemplate("VeltForcefieldDialogs",
                                               EntryTemplate(CAssignPotIntraPg::IDD, "Intramolecular", true));
    ok &= platform::ui::RegisterDialogTemplate("VeltForcefieldDialogs",
                                               EntryTemplate(CAssignPotInterPg::IDD, "Intermolecular", true));
    ok &= platform::ui::RegisterDialogTemplate("VeltForcefieldDialogs",
                                               EntryTemplate(CNaviPotIntraPg::IDD, "Intramolecular", false));
    ok &= platform::ui::RegisterDialogTemplate("VeltForcefieldDialogs",
                                               EntryTemplate(CNaviPotInterPg::IDD, "Intermolecular", false));
    return ok;
}();

} // namespace

PotEntryPageCore::PotEntryPageCore(CDialog& host, const PotPageContext& context, bool intra, bool wizard)
    : m_strNone(platform::LoadResourceString(kStrNoneItem)), m_host(host), m_context(context), m_intra(intra),
      m_wizard(wizard)
{
}

void PotEntryPageCore::Init()
{
    m_listEntries.SetExtendedStyle(m_listEntries.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    if (m_listEntries.GetColumnCount() == 0) {
        // Wide enough for a pair of supplied types ("Ar (supplied) -- Ar (supplied)").
        m_listEntries.InsertColumn(0, platform::LoadResourceString(m_intra ? kStrColMolType : kStrColPair), LVCFMT_LEFT,
                                   230);
        m_listEntries.InsertColumn(1, platform::LoadResourceString(kStrColLibrary), LVCFMT_LEFT, 150);
        // Wide enough for a combined pair ("combined from Methanol and Water (16/16)").
        m_listEntries.InsertColumn(2, platform::LoadResourceString(kStrColCoverage), LVCFMT_LEFT, 260);
    }
    m_listEntries.DeleteAllItems();
    if (!m_context.doc)
        return;
    m_model = std::make_unique<PotEntryPageModel>(*m_context.doc, m_intra, m_wizard);
    m_model->Fill();
    for (int i = 0; i < m_model->GetCount(); ++i) {
        m_listEntries.InsertItem(i, m_model->GetRow(i).label);
        ShowRow(i);
    }
    if (m_model->GetCount() > 0) {
        if (m_wizard) {
            SelectAllRows(TRUE);
        } else {
            m_listEntries.SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        }
        ShowFocusedEntryInfo();
    }
}

void PotEntryPageCore::Bind(CDataExchange* dx)
{
    DDX_Control(dx, IDC_ENTRIES, m_listEntries);
}

void PotEntryPageCore::ShowRow(int row)
{
    m_listEntries.SetItemText(row, 1, m_model->GetRow(row).library);
    m_listEntries.SetItemText(row, 2, m_model->GetRow(row).coverage);
}

void PotEntryPageCore::ShowEntryInfo(int row)
{
    if (m_model)
        m_host.SetDlgItemText(IDC_INFO, m_model->FormatDetails(row));
}

void PotEntryPageCore::ShowFocusedEntryInfo()
{
    const int row = m_listEntries.GetNextItem(-1, LVNI_FOCUSED);
    if (row >= 0)
        ShowEntryInfo(row);
}

void PotEntryPageCore::SelectAllRows(BOOL on)
{
    const int n = m_listEntries.GetItemCount();
    for (int i = 0; i < n; ++i)
        m_listEntries.SetItemState(i, on ? UINT(LVIS_SELECTED) : 0u, LVIS_SELECTED);
    if (n > 0)
        ShowEntryInfo(on ? 0 : -1);
}

std::vector<int> PotEntryPageCore::SelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < m_listEntries.GetItemCount(); ++i)
        if (m_listEntries.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED)
            rows.push_back(i);
    return rows;
}

void PotEntryPageCore::OnModify()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || !m_model)
        return;
    const int r = rows.front();
    const PotLibraryChoice preset = m_model->GetPreset(r, m_strNone);
    CWnd* parent = m_wizard ? m_context.viewWindow : nullptr;
    PotLibraryChoice choice = preset;
    if (m_intra) {
        CPotIntraModDlg dlg(parent);
        dlg.m_strPath = preset.path;
        dlg.m_strNone = m_strNone;
        dlg.m_strName = preset.name;
        dlg.m_nMode = preset.mode;
        dlg.m_dPercent1 = preset.percent1;
        dlg.m_dPercent2 = preset.percent2;
        dlg.m_bFlag = preset.flag;
        if (dlg.DoModal() != IDOK || dlg.m_strName.IsEmpty())
            return;
        choice = {dlg.m_strName, dlg.m_strPath, dlg.m_nMode, dlg.m_dPercent1, dlg.m_dPercent2, dlg.m_bFlag};
    } else {
        CPotInterModDlg dlg(parent);
        dlg.m_strPath = preset.path;
        dlg.m_strNone = m_strNone;
        dlg.m_strName = preset.name;
        dlg.m_combined = m_model->GetCombinedOffer(r);
        if (dlg.DoModal() != IDOK || dlg.m_strName.IsEmpty())
            return;
        choice.name = dlg.m_strName;
        choice.path = dlg.m_strPath;
    }
    m_model->ApplyChoice(rows, choice, m_strNone);
    // Rows combined from a changed row follow it.
    for (int i = 0; i < m_model->GetCount(); ++i)
        ShowRow(i);
    ShowEntryInfo(r);
}

void PotEntryPageCore::OnApplyRules()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty() || !m_model || !m_model->ApplyRules(rows))
        return;
    for (int i = 0; i < m_model->GetCount(); ++i)
        ShowRow(i);
    ShowEntryInfo(rows.front());
}

void PotEntryPageCore::OnShowTrace()
{
    if (!m_model || !m_context.doc)
        return;
    const CString path = m_model->WriteTrace();
    if (path.IsEmpty())
        return;
    CPotParaDlg dlg(*m_context.doc);
    dlg.m_strFile = path;
    dlg.DoModal();
}

void PotEntryPageCore::OnRules()
{
    CPotRulesDlg dlg;
    dlg.DoModal();
}

BOOL PotEntryPageCore::OnCommand(UINT id, UINT code)
{
    if (id == IDC_ENTRIES) {
        if (code == NM_CLICK) {
            ShowFocusedEntryInfo();
            return TRUE;
        }
        if (code == NM_DBLCLK) {
            OnModify();
            return TRUE;
        }
        return FALSE;
    }
    if (code != BN_CLICKED)
        return FALSE;
    switch (id) {
    case IDC_MODIFY: OnModify(); return TRUE;
    case IDC_SELECT_ALL: SelectAllRows(TRUE); return TRUE;
    case IDC_DESELECT_ALL: SelectAllRows(FALSE); return TRUE;
    case IDC_SHOW_TRACE: OnShowTrace(); return TRUE;
    case IDC_APPLY_RULES: OnApplyRules(); return TRUE;
    case IDC_RULES:
        if (m_wizard)
            return FALSE;
        OnRules();
        return TRUE;
    default: return FALSE;
    }
}

} // namespace velt::ffdlg
