/*
 * Edits the output method, the velocity scaling choice and several numbered input entries kept in
 * the document. Most values travel together through GetOtherOptions and SetOtherOptions, while the
 * method is a separate item under kItemMethod. ShowDependencies applies the continuation state and
 * then calls ApplyMethod, which OnCommand also calls when a method or choice radio is clicked.
 * OnKillActive reads the controls into the members and checks them before OnApply writes the
 * members to the document.
 */
#include "VeltConditions/CMdOptionOtherPg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltWD/ChkEdit.h"

using namespace velt::doc;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

// WS_GROUP marks the first radio of each set. DDX_Radio counts positions from there, so without it
// neighbouring pairs would run together and the stored numbers would change.
const bool registeredMdOptionOtherPg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CMdOptionOtherPg::IDD,
     "Others",
     true,
     {{{0, Ctl::Static, "This engine uses none of these values; they are kept in the input for other engines."}},
      {{CMdOptionOtherPg::IDC_METHOD1, Ctl::Radio, "Usual output", WS_GROUP},
       {CMdOptionOtherPg::IDC_METHOD2, Ctl::Radio, "Alternative output (Velt refuses constrained molecules)"}},
      {{0, Ctl::Stretch}, {CMdOptionOtherPg::IDC_LINK, Ctl::Label, "About the alternative output"}},
      {{0, Ctl::Static, "Condition field 1:"}, {CMdOptionOtherPg::IDC_LIST, Ctl::DropList}},
      {{0, Ctl::Static, "Velocity scaling:"},
       {CMdOptionOtherPg::IDC_CHOICE1, Ctl::Radio, "Count", WS_GROUP},
       {CMdOptionOtherPg::IDC_COUNT, Ctl::Edit},
       {CMdOptionOtherPg::IDC_CHOICE2, Ctl::Radio, "Factor"},
       {CMdOptionOtherPg::IDC_SCALE1, Ctl::Edit}},
      {{0, Ctl::Static, "Condition field 6:"}, {CMdOptionOtherPg::IDC_SCALE2, Ctl::Edit}},
      {{0, Ctl::Static, "Condition field 9:"},
       {CMdOptionOtherPg::IDC_OPTION6, Ctl::Radio, "Off", WS_GROUP},
       {1182, Ctl::Radio, "On"}},
      {{0, Ctl::Static, "Condition field 26:"},
       {CMdOptionOtherPg::IDC_OPTION7, Ctl::Radio, "Off", WS_GROUP},
       {1206, Ctl::Radio, "On"}},
      {{CMdOptionOtherPg::IDC_SWITCH8, Ctl::Check, "Integer entry 11"},
       {CMdOptionOtherPg::IDC_SWITCH9, Ctl::Check, "Integer entry 13"}},
      {{0, Ctl::Static, "Real entry 1:"}, {CMdOptionOtherPg::IDC_FIELD0, Ctl::Edit}}}});

constexpr int kItemMethod = 7260;

} // namespace

CMdOptionOtherPg::CMdOptionOtherPg(CZepDoc* doc) : CMdOptionPage(IDD, doc)
{
}

void CMdOptionOtherPg::LoadFromDocument()
{
    BOOL s8 = FALSE, s9 = FALSE;
    m_doc->GetOtherOptions(m_nChoice, m_nCount, m_nListIndex, m_dScale1, m_dScale2, m_nOption6, m_nOption7, s8, s9,
                           m_dField0);
    m_bSwitch8 = s8, m_bSwitch9 = s9;
    m_nMethod = GetItemInt(*m_doc, kItemMethod);
    // A run that is not a fresh start counts as a continuation, and ShowDependencies then locks
    // the method and both Off/On pairs.
    m_nContinuation = m_doc->m_freshStart ? 0 : 1;
}

void CMdOptionOtherPg::DoDataExchange(CDataExchange* dx)
{
    CMdOptionPage::DoDataExchange(dx);
    DDX_Radio(dx, IDC_METHOD1, m_nMethod);
    DDX_CBIndex(dx, IDC_LIST, m_nListIndex);
    DDX_Radio(dx, IDC_CHOICE1, m_nChoice);
    DDX_Text(dx, IDC_COUNT, m_nCount);
    DDX_Text(dx, IDC_SCALE1, m_dScale1);
    DDX_Text(dx, IDC_SCALE2, m_dScale2);
    DDX_Radio(dx, IDC_OPTION6, m_nOption6);
    DDX_Radio(dx, IDC_OPTION7, m_nOption7);
    DDX_Check(dx, IDC_SWITCH8, m_bSwitch8);
    DDX_Check(dx, IDC_SWITCH9, m_bSwitch9);
    DDX_Text(dx, IDC_FIELD0, m_dField0);
}

BOOL CMdOptionOtherPg::OnInitDialog()
{
    // The entries go in before the base class sets up the page, so that DDX_CBIndex has something
    // to select. m_nListIndex holds the position and not the number shown: index 2 is the entry
    // "5".
    if (auto* list = GetDlgItemAs<CComboBox>(IDC_LIST)) {
        m_quiet = true;
        for (const char* v : {"3", "4", "5", "6", "7", "8"})
            list->AddString(v);
        m_quiet = false;
    }
    if (auto* link = GetDlgItemAs<CLabel>(IDC_LINK))
        link->SetTextColor(0xFF0000).SetFontUnderline(TRUE).SetLinkCursor(TRUE);
    CMdOptionPage::OnInitDialog();
    return TRUE;
}

void CMdOptionOtherPg::ShowDependencies()
{
    // Only the radios listed here depend on the continuation state. ApplyMethod still has to run
    // in a continued run, because the remaining controls follow the method already chosen.
    EnableAll({IDC_METHOD1, IDC_METHOD2, IDC_OPTION6, 1182, IDC_OPTION7, 1206}, m_nContinuation == 0);
    ApplyMethod();
}

void CMdOptionOtherPg::ApplyMethod()
{
    const bool first = IsChecked(IDC_METHOD1);
    if (first) {
        EnableAll({IDC_LIST, IDC_CHOICE1, IDC_CHOICE2, IDC_SWITCH8}, true);
        const bool count = IsChecked(IDC_CHOICE1);
        Enable(IDC_COUNT, !count);
        Enable(IDC_SCALE1, count);
    } else if (IsChecked(IDC_METHOD2)) {
        EnableAll({IDC_LIST, IDC_CHOICE1, IDC_CHOICE2, IDC_SWITCH8, IDC_COUNT}, false);
        // The first method may have left this edit disabled, so it is enabled again here,
        // whichever choice radio is selected.
        Enable(IDC_SCALE1, true);
    }
    Enable(IDC_LINK, !first);
}

BOOL CMdOptionOtherPg::OnCommand(UINT id, UINT code)
{
    // These clicks end here and do not reach the base class, so the change has to be marked
    // explicitly.
    if (!m_quiet && code == BN_CLICKED &&
        (id == IDC_CHOICE1 || id == IDC_CHOICE2 || id == IDC_METHOD1 || id == IDC_METHOD2)) {
        ApplyMethod();
        MarkModified();
        return TRUE;
    }
    if (!m_quiet && id == IDC_LINK && code == STN_CLICKED) {
        ShowConditionMessage(kMsgLink, MB_OK | MB_ICONINFORMATION);
        return TRUE;
    }
    if (!m_quiet && id == IDC_LIST && code == CBN_SELCHANGE) {
        MarkModified();
        return TRUE;
    }
    return CMdOptionPage::OnCommand(id, code);
}

BOOL CMdOptionOtherPg::OnKillActive()
{
    // This comes first because OnApply stores the members that it fills. A failed conversion keeps
    // the user on the page.
    if (!UpdateData(TRUE))
        return FALSE;
    if (!IsChecked(IDC_CHOICE1) && !(Check(IDC_COUNT) > 0))
        return FALSE;
    // Both scales are tested whichever radio is selected, so a 0 in either one is refused.
    return (Check(IDC_SCALE1) > 0.0) && (Check(IDC_SCALE2) > 0.0);
}

BOOL CMdOptionOtherPg::OnApply()
{
    if (!m_bModified)
        return TRUE;
    // The first method with the scale choice always scales by 1.
    if (m_nMethod == 0 && m_nChoice == 1)
        m_dScale1 = 1.0;
    m_doc->SetOtherOptions(m_nChoice, m_nCount, m_nListIndex, m_dScale1, m_dScale2, m_nOption6, m_nOption7, m_bSwitch8,
                           m_bSwitch9, m_dField0);
    // The method is not among the arguments of SetOtherOptions and needs its own write, matching
    // the separate read in LoadFromDocument.
    SetItemInt(*m_doc, kItemMethod, m_nMethod);
    m_bModified = FALSE;
    return TRUE;
}

} // namespace velt::cond
