#include "VeltForcefieldDialogs/CPotRulesDlg.h"

#include "VeltForcefield/PotAssignPages.h"
#include "VeltForcefieldDialogs/CPotInterModDlg.h"
#include "platform/Resources.h"

namespace velt::ffdlg {

using namespace velt::ff;

namespace {

using platform::ui::Ctl;

constexpr UINT kStrKindIntra = 5365, kStrKindInter = 5366, kStrKindBoth = 5367;
constexpr UINT kStrColKind = 5362, kStrColAtoms = 5363, kStrColLib = 5364, kStrColLocation = 5203;
constexpr UINT kStrRuleLibrary = 5464, kStrRulesCommonRoot = 5346, kStrRulesPersonalRoot = 5347;

const bool registeredPotRulesDlg = [] {
    bool ok = platform::ui::RegisterDialogTemplate(
        "VeltForcefieldDialogs",
        {CPotRulesDlg::IDD,
         "Priority Rules",
         false,
         {{{CPotRulesDlg::IDC_RULES, Ctl::ListCtrl, "", 0, {}, 540, 240}},
          {{CPotRulesDlg::IDC_NEW, Ctl::Button, "New..."},
           {CPotRulesDlg::IDC_EDIT, Ctl::Button, "Edit..."},
           {CPotRulesDlg::IDC_DELETE, Ctl::Button, "Delete"},
           {CPotRulesDlg::IDC_UP, Ctl::Button, "Up"},
           {CPotRulesDlg::IDC_DOWN, Ctl::Button, "Down"}},
          {{1197, Ctl::Separator, ""}},
          {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});
    ok &= platform::ui::RegisterDialogTemplate(
        "VeltForcefieldDialogs",
        {CPotRuleNewDlg::IDD,
         "Priority Rule",
         false,
         {{{0, Ctl::Static, "Gives potentials:"}},
          {{CPotRuleNewDlg::IDC_KIND, Ctl::Radio, "Intramolecular", WS_GROUP},
           {1332, Ctl::Radio, "Intermolecular"},
           {1333, Ctl::Radio, "Both"}},
          {{0, Ctl::Static, "Atom names (comma-separated, * for any):"}},
          {{CPotRuleNewDlg::IDC_ATOMS, Ctl::Edit, "", 0, {}, 360}},
          {{CPotRuleNewDlg::IDC_LIBRARY, Ctl::MultiEdit, "", ES_READONLY, {}, 360, 60}},
          {{CPotRuleNewDlg::IDC_SELECT_LIBRARY, Ctl::Button, "Library..."},
           {0, Ctl::Stretch},
           {IDOK, Ctl::DefButton, "OK"},
           {IDCANCEL, Ctl::Button, "Cancel"}}}});
    return ok;
}();

CString Shown(const CString& stored)
{
    return stored == "-" ? CString() : stored;
}

} // namespace

CPotRulesDlg::CPotRulesDlg(CWnd* parent) : CDialog(IDD, parent)
{
    m_kindTexts[0] = platform::LoadResourceString(kStrKindIntra);
    m_kindTexts[1] = platform::LoadResourceString(kStrKindInter);
    m_kindTexts[2] = platform::LoadResourceString(kStrKindBoth);
}

void CPotRulesDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_RULES, m_list);
}

CString CPotRulesDlg::GetKindText(const CString& kind) const
{
    if (kind == "INTRA")
        return m_kindTexts[0];
    if (kind == "INTER")
        return m_kindTexts[1];
    return m_kindTexts[2];
}

BOOL CPotRulesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    if (m_list.GetColumnCount() == 0) {
        m_list.InsertColumn(0, platform::LoadResourceString(kStrColKind), LVCFMT_LEFT, 100);
        m_list.InsertColumn(1, platform::LoadResourceString(kStrColAtoms), LVCFMT_LEFT, 100);
        m_list.InsertColumn(2, platform::LoadResourceString(kStrColLib), LVCFMT_LEFT, 120);
        m_list.InsertColumn(3, platform::LoadResourceString(kStrColLocation), LVCFMT_LEFT, 200);
    }
    if (m_env.Load())
        FillList();
    else
        m_list.DeleteAllItems();
    UpdateButtons();
    return TRUE;
}

void CPotRulesDlg::SetRuleRow(int index, const PotPriorRule& rule, bool insert)
{
    if (insert)
        m_list.InsertItem(index, GetKindText(rule.GetValue1()));
    else
        m_list.SetItemText(index, 0, GetKindText(rule.GetValue1()));
    m_list.SetItemText(index, 1, rule.GetValue2());
    m_list.SetItemText(index, 2, Shown(rule.GetValue5()));
    m_list.SetItemText(index, 3, rule.GetValue3() + "/" + Shown(rule.GetValue4()));
}

void CPotRulesDlg::FillList()
{
    m_list.DeleteAllItems();
    for (int i = 0; i < m_env.GetCount(); ++i)
        SetRuleRow(i, *m_env.GetAt(i), true);
}

void CPotRulesDlg::UpdateButtons()
{
    const PotRuleButtons b = GetRuleButtons(m_list.GetItemCount(), m_list.GetCurSel());
    const std::pair<UINT, bool> states[] = {{IDC_EDIT, b.edit}, {IDC_DELETE, b.remove}, {IDC_UP, b.up}, {IDC_DOWN, b.down}};
    for (auto [id, on] : states)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
}

void CPotRulesDlg::OnNew()
{
    CPotRuleNewDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    m_env.Add(new PotPriorRule(dlg.m_rule));
    SetRuleRow(m_list.GetItemCount(), dlg.m_rule, true);
    UpdateButtons();
}

void CPotRulesDlg::OnEdit()
{
    const int s = m_list.GetCurSel();
    PotPriorRule* rule = s >= 0 ? m_env.GetAt(s) : nullptr;
    if (!rule)
        return;
    CPotRuleNewDlg dlg(this);
    dlg.m_rule = *rule;
    if (dlg.DoModal() != IDOK)
        return;
    *rule = dlg.m_rule;
    SetRuleRow(s, *rule, false);
}

void CPotRulesDlg::OnDelete()
{
    const int s = m_list.GetCurSel();
    if (s < 0 || s >= m_env.GetCount())
        return;
    m_list.DeleteItem(s);
    m_env.RemoveAt(s);
    UpdateButtons();
}

void CPotRulesDlg::OnUp()
{
    const int s = m_list.GetCurSel();
    if (s <= 0 || s >= m_env.GetCount())
        return;
    m_env.MoveUp(s);
    FillList();
    m_list.SetCurSel(s - 1);
    UpdateButtons();
}

void CPotRulesDlg::OnDown()
{
    const int s = m_list.GetCurSel();
    if (s < 0 || s + 1 > m_list.GetItemCount() - 1)
        return;
    m_env.MoveDown(s);
    FillList();
    m_list.SetCurSel(s + 1);
    UpdateButtons();
}

void CPotRulesDlg::OnOK()
{
    m_env.Save();
    CDialog::OnOK();
}

BOOL CPotRulesDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_RULES) {
        if (code == NM_CLICK)
            UpdateButtons();
        else if (code == NM_DBLCLK)
            OnEdit();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_NEW: OnNew(); return TRUE;
        case IDC_EDIT: OnEdit(); return TRUE;
        case IDC_DELETE: OnDelete(); return TRUE;
        case IDC_UP: OnUp(); return TRUE;
        case IDC_DOWN: OnDown(); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(id, code);
}

CPotRuleNewDlg::CPotRuleNewDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CPotRuleNewDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, IDC_KIND, m_nKind);
    DDX_Text(dx, IDC_ATOMS, m_strAtoms);
}

BOOL CPotRuleNewDlg::OnInitDialog()
{
    m_nKind = m_rule.GetKindIndex();
    m_strAtoms = m_rule.GetAtomList();
    CDialog::OnInitDialog();
    m_work = m_rule;
    ShowLibrary();
    return TRUE;
}

void CPotRuleNewDlg::ShowLibrary()
{
    const int root = m_work.GetRootIndex();
    const CString rootName = root == 0 ? platform::LoadResourceString(kStrRulesCommonRoot)
        : root == 1                    ? platform::LoadResourceString(kStrRulesPersonalRoot)
                                       : CString();
    const CString path = root == 0 || root == 1 ? m_work.GetRootFolder() + "/" + m_work.GetFolder() : CString();
    SetDlgItemText(IDC_LIBRARY, FormatResourceArgs(kStrRuleLibrary, {rootName, m_work.GetLibrary(), path}));
}

void CPotRuleNewDlg::OnSelectLibrary()
{
    CPotInterModDlg dlg(this);
    const int root = m_work.GetRootIndex();
    dlg.m_nRoot = root == 0 || root == 1 ? root : kRootNone;
    dlg.m_strFolder = m_work.GetFolder();
    dlg.m_strName = m_work.GetLibrary();
    dlg.m_strPath = root == 0 || root == 1 ? m_work.GetRootFolder() + "/" + m_work.GetFolder() : CString();
    dlg.m_strNone = platform::LoadResourceString(kStrNoneItem);
    if (dlg.DoModal() != IDOK)
        return;
    m_work.SetRoot(dlg.m_nRoot == 0 ? 0 : dlg.m_nRoot == 1 ? 1 : 2);
    m_work.SetFolder(dlg.m_strFolder);
    m_work.SetLibrary(dlg.m_strName == dlg.m_strNone ? CString() : dlg.m_strName);
    ShowLibrary();
}

void CPotRuleNewDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // The list is stored inside a colon-separated value: it must read back.
    PotPriorRule check;
    if (m_strAtoms.IsEmpty() || !check.SetAtomList(m_strAtoms)) {
        ShowResourceMessage(kMsgBadAtomList, MB_OK | MB_ICONEXCLAMATION);
        if (CWnd* edit = GetDlgItem(IDC_ATOMS))
            edit->SetFocus();
        return;
    }
    m_rule = m_work;
    m_rule.SetKind(m_nKind);
    m_rule.SetAtomList(m_strAtoms);
    EndDialog(IDOK);
}

BOOL CPotRuleNewDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_SELECT_LIBRARY && code == BN_CLICKED) {
        OnSelectLibrary();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::ffdlg
