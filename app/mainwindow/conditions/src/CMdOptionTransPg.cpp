/*
 * Edits one on/off switch and three real numbers, each kept in the document as a separate numbered
 * item. LoadFromDocument and OnApply use the same item ids, so what is stored here is found again
 * at the next load. The switch decides whether the three numbers can be typed in.
 */
#include "VeltConditions/CMdOptionTransPg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltDocument/CZepDoc.h"

using namespace velt::doc;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

// The captions beside the edits have ids of their own, unlike the introductory line with id 0,
// because ShowDependencies addresses them by id.
const bool registeredMdOptionTransPg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CMdOptionTransPg::IDD,
     "Trans",
     true,
     {{{0, Ctl::Static, "This engine uses none of these values; they are kept in the input for other engines."}},
      {{CMdOptionTransPg::IDC_SWITCH, Ctl::Check, "Integer entry 15 on"}},
      {{1062, Ctl::Static, "Real entry 15:"}, {CMdOptionTransPg::IDC_VALUE1, Ctl::Edit}, {1346, Ctl::Static, ""}},
      {{1063, Ctl::Static, "Real entry 16:"}, {CMdOptionTransPg::IDC_VALUE2, Ctl::Edit}, {1347, Ctl::Static, ""}},
      {{1064, Ctl::Static, "Real entry 17:"}, {CMdOptionTransPg::IDC_VALUE3, Ctl::Edit}, {1348, Ctl::Static, ""}}}});

constexpr int kItemSwitch = 7261;
// Entry i belongs to m_values[i] for both reading and writing, so changing the order would assign
// stored numbers to the wrong edits.
constexpr int kItemValues[3] = {7262, 7263, 7264};

} // namespace

CMdOptionTransPg::CMdOptionTransPg(CZepDoc* doc) : CMdOptionPage(IDD, doc)
{
}

void CMdOptionTransPg::LoadFromDocument()
{
    // Only 1 counts as on. Any other stored number shows as unticked and is written back as 0 when
    // the page is applied with a change.
    m_bSwitch = GetItemInt(*m_doc, kItemSwitch) == 1 ? TRUE : FALSE;
    for (int i = 0; i < 3; ++i)
        m_values[i] = GetItemDouble(*m_doc, kItemValues[i]);
    m_nContinuation = m_doc->m_freshStart ? 0 : 1;
}

void CMdOptionTransPg::DoDataExchange(CDataExchange* dx)
{
    CMdOptionPage::DoDataExchange(dx);
    DDX_Check(dx, IDC_SWITCH, m_bSwitch);
    DDX_Text(dx, IDC_VALUE1, m_values[0]);
    DDX_Text(dx, IDC_VALUE2, m_values[1]);
    DDX_Text(dx, IDC_VALUE3, m_values[2]);
}

void CMdOptionTransPg::ShowDependencies()
{
    EnableAll({IDC_SWITCH, IDC_VALUE1, IDC_VALUE2, IDC_VALUE3, 1062, 1063, 1064, 1346, 1347, 1348},
              m_nContinuation == 0);
    ApplySwitch();
}

void CMdOptionTransPg::ApplySwitch()
{
    EnableAll({IDC_VALUE1, IDC_VALUE2, IDC_VALUE3}, IsChecked(IDC_SWITCH));
    MarkModified();
}

BOOL CMdOptionTransPg::OnCommand(UINT id, UINT code)
{
    if (!m_quiet && id == IDC_SWITCH && code == BN_CLICKED) {
        ApplySwitch();
        return TRUE;
    }
    return CMdOptionPage::OnCommand(id, code);
}

BOOL CMdOptionTransPg::OnApply()
{
    if (!m_bModified)
        return TRUE;
    SetItemInt(*m_doc, kItemSwitch, m_bSwitch ? 1 : 0);
    // The numbers are stored even with the switch off, so they are still there when it is turned
    // on later.
    for (int i = 0; i < 3; ++i)
        SetItemDouble(*m_doc, kItemValues[i], m_values[i]);
    m_bModified = FALSE;
    return TRUE;
}

} // namespace velt::cond
