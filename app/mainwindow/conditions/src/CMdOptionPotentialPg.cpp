/*
 * Edits the options of the potential and converts between the document's integer codes and check
 * boxes. Load turns codes into ticks and OnApply turns ticks back into codes, so the two must be
 * changed together. Two of the check boxes each govern a pair of other controls, through
 * ShowDependencies and again on every click. OnKillActive checks the ranges of the typed values
 * before they are stored.
 */
#include "VeltConditions/CMdOptionPotentialPg.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltWD/ChkEdit.h"

using namespace velt::doc;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

const bool registeredMdOptionPotentialPg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CMdOptionPotentialPg::IDD,
     "Potential Options",
     true,
     {{{0, Ctl::Static, "Table spacing [A] (not used by this engine):"}, {CMdOptionPotentialPg::IDC_VALUE1, Ctl::Edit}},
      {{CMdOptionPotentialPg::IDC_SWITCH_A, Ctl::Check, "Long-range Coulomb by PPPM (off: Coulomb cut at the cut-off)"}},
      {{0, Ctl::Static, "Long-range value, condition field 35 (not used by this engine):"},
       {CMdOptionPotentialPg::IDC_VALUE2, Ctl::Edit}},
      {{CMdOptionPotentialPg::IDC_POT_SWITCH, Ctl::Check, "Long-range switch, integer entry 8 (not used by this engine)"}},
      {{CMdOptionPotentialPg::IDC_VALUE3, Ctl::Check, "Condition field 8 (not used by this engine)"}},
      {{CMdOptionPotentialPg::IDC_SWITCH_B, Ctl::Check, "Condition field 27 (not used by this engine)"}},
      {{0, Ctl::Static, "Condition fields 3 and 4 (not used by this engine):"},
       {CMdOptionPotentialPg::IDC_VALUE4, Ctl::Edit},
       {CMdOptionPotentialPg::IDC_VALUE5, Ctl::Edit}}}});

} // namespace

CMdOptionPotentialPg::CMdOptionPotentialPg(CZepDoc* doc) : CMdOptionPage(IDD, doc)
{
}

void CMdOptionPotentialPg::LoadFromDocument()
{
    Load();
}

int CMdOptionPotentialPg::Load()
{
    int switchA = 0, switchB = 0;
    m_doc->GetPotentialOptions(m_dValue1, switchA, m_dValue2, m_nValue3, switchB, m_nValue4, m_dValue5);
    // Codes 1 to 3 all show as a tick, while OnApply writes 3 for a tick and 0 for none. A loaded
    // 1 therefore becomes 3 once the page is applied with a change.
    m_bSwitchA = switchA >= 1 && switchA <= 3 ? TRUE : FALSE;
    // Here the low codes mean on: 0 and 1 give a tick. OnApply writes 0 for on and 2 for off, and
    // 2 loads back as unticked.
    m_bSwitchB = switchB == 0 || switchB == 1 ? TRUE : FALSE;
    m_bPotSwitch = m_doc->GetPotentialSwitch() ? TRUE : FALSE;
    return m_bSwitchA ? 1 : 0;
}

void CMdOptionPotentialPg::DoDataExchange(CDataExchange* dx)
{
    CMdOptionPage::DoDataExchange(dx);
    DDX_Text(dx, IDC_VALUE1, m_dValue1);
    DDX_Check(dx, IDC_SWITCH_A, m_bSwitchA);
    DDX_Text(dx, IDC_VALUE2, m_dValue2);
    DDX_Check(dx, IDC_POT_SWITCH, m_bPotSwitch);
    // IDC_VALUE3 is a check box in the template, so m_nValue3 carries a check state and not a
    // typed number.
    DDX_Check(dx, IDC_VALUE3, m_nValue3);
    DDX_Check(dx, IDC_SWITCH_B, m_bSwitchB);
    DDX_Text(dx, IDC_VALUE4, m_nValue4);
    DDX_Text(dx, IDC_VALUE5, m_dValue5);
}

void CMdOptionPotentialPg::ShowDependencies()
{
    EnableAll({IDC_VALUE2, IDC_POT_SWITCH}, IsChecked(IDC_SWITCH_A));
    EnableAll({IDC_VALUE4, IDC_VALUE5}, IsChecked(IDC_SWITCH_B));
}

BOOL CMdOptionPotentialPg::OnCommand(UINT id, UINT code)
{
    if (!m_quiet && code == BN_CLICKED && (id == IDC_SWITCH_A || id == IDC_SWITCH_B)) {
        const bool on = IsChecked(id);
        if (id == IDC_SWITCH_A)
            EnableAll({IDC_VALUE2, IDC_POT_SWITCH}, on);
        else
            EnableAll({IDC_VALUE4, IDC_VALUE5}, on);
        MarkModified();
        return TRUE;
    }
    return CMdOptionPage::OnCommand(id, code);
}

BOOL CMdOptionPotentialPg::OnKillActive()
{
    if (!UpdateData(TRUE))
        return FALSE;
    // The ranges apply even to edits that their switch has disabled. For IDC_VALUE1 the upper
    // bound is included, so 0.01 passes and 0.02 fails; for IDC_VALUE2 exactly 1 is refused.
    return (Check(IDC_VALUE1) > 0.0) && (Check(IDC_VALUE1) <= 0.01) && (Check(IDC_VALUE2) > 1.0) &&
        (Check(IDC_VALUE4) > 0) && (Check(IDC_VALUE5) > 0.0);
}

BOOL CMdOptionPotentialPg::OnApply()
{
    if (!m_bModified)
        return TRUE;
    m_doc->SetPotentialOptions(m_dValue1, m_bSwitchA ? 3 : 0, m_dValue2, m_nValue3, m_bSwitchB ? 0 : 2, m_nValue4,
                               m_dValue5);
    // Stored even while IDC_SWITCH_A is off, so the setting survives when its box is disabled.
    m_doc->SetPotentialSwitch(m_bPotSwitch);
    m_bModified = FALSE;
    return TRUE;
}

} // namespace velt::cond
