/*
 * Property page that sets atoms to free, surface, displaced or under force, with three components
 * each for displacement and force. OnInitDialog first makes the attribute fit m_bSurface and then
 * lets the base class fill the controls. After that each radio click passes through ShowAttr,
 * which enables the matching fields, and clicks and typing both raise m_bChanged.
 */
#include "VeltWD/PropertyCompAttrPg.h"
#include "platform/NumericLocale.h"

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredPropertyCompAttrPg = [] {
    std::vector<std::vector<platform::ui::DlgItem>> disp = {
        {{8060, Ctl::Static, "dx"}, {8054, Ctl::Edit}, {8027, Ctl::Static, "Å"}},
        {{8061, Ctl::Static, "dy"}, {8055, Ctl::Edit}, {8028, Ctl::Static, "Å"}},
        {{8062, Ctl::Static, "dz"}, {8056, Ctl::Edit}, {8063, Ctl::Static, "Å"}}};
    std::vector<std::vector<platform::ui::DlgItem>> force = {
        {{8064, Ctl::Static, "fx"}, {8057, Ctl::Edit}, {8024, Ctl::Static, ""}},
        {{8065, Ctl::Static, "fy"}, {8058, Ctl::Edit}, {8029, Ctl::Static, ""}},
        {{8066, Ctl::Static, "fz"}, {8059, Ctl::Edit}, {8030, Ctl::Static, ""}}};
    return platform::ui::RegisterDialogTemplate(
        "VeltWD",
        {CPropertyCompAttrPg::IDD,
         "Attribute",
         true,
         {{{CPropertyCompAttrPg::IDC_ATTR0, Ctl::Radio, "Free", WS_GROUP}},
          {{CPropertyCompAttrPg::IDC_ATTR1, Ctl::Radio, "Surface"}},
          {{CPropertyCompAttrPg::IDC_ATTR2, Ctl::Radio, "Displaced"}},
          {{CPropertyCompAttrPg::IDC_ATTR3, Ctl::Radio, "Under force"}},
          {{0, Ctl::Group, "Displacement", 0, disp}, {0, Ctl::Group, "Force", 0, force}}}});
}();

// Each list holds the edits together with their labels and unit texts, so that a whole group is
// enabled or greyed at once.
const UINT kDispIds[] = {8054, 8055, 8056, 8060, 8061, 8062, 8063, 8027, 8028};
const UINT kForceIds[] = {8057, 8058, 8059, 8064, 8065, 8066, 8024, 8029, 8030};

} // namespace

CPropertyCompAttrPg::CPropertyCompAttrPg() : CPropertyPage(IDD)
{
}

void CPropertyCompAttrPg::InitValue()
{
    m_nAtoms = m_nMolecules = 0;
    m_nAttr = 0;
    m_dx = m_dy = m_dz = m_fx = m_fy = m_fz = 0;
    m_bChanged = 0;
}

void CPropertyCompAttrPg::EnableDisplacement(bool on)
{
    for (UINT id : kDispIds)
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(on);
}

void CPropertyCompAttrPg::EnableForce(bool on)
{
    for (UINT id : kForceIds)
        if (CWnd* c = GetDlgItem(id))
            c->EnableWindow(on);
}

void CPropertyCompAttrPg::ShowAttr(int attr)
{
    // A displaced surface gets no editable components, so it keeps the zeros set in OnInitDialog.
    EnableDisplacement(attr == 2 && !m_bSurface);
    EnableForce(attr == 3);
}

BOOL CPropertyCompAttrPg::OnInitDialog()
{
    // These corrections must come before the base call, which copies the members into the
    // controls. The surface attribute on a non-surface and the force attribute on a surface both
    // fall back to free, while a displaced surface keeps its attribute but loses its displacement.
    if (!m_bSurface && m_nAttr == 1)
        m_nAttr = 0;
    if (m_bSurface && m_nAttr == 3)
        m_nAttr = 0;
    if (m_bSurface && m_nAttr == 2)
        m_dx = m_dy = m_dz = 0;
    CPropertyPage::OnInitDialog();
    // Surface can be chosen only for a surface and force only for anything else.
    GetDlgItem(IDC_ATTR1)->EnableWindow(m_bSurface != 0);
    GetDlgItem(IDC_ATTR2)->EnableWindow(TRUE);
    GetDlgItem(IDC_ATTR3)->EnableWindow(!m_bSurface);
    ShowAttr(m_nAttr);
    // Filling the edits can send EN_CHANGE, which OnCommand counts as a change, so the flag is
    // cleared last.
    m_bChanged = 0;
    return TRUE;
}

void CPropertyCompAttrPg::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    // The value counts from the button that carries WS_GROUP in the template: 0 is Free and 3 is
    // Under force. ShowAttr uses the same numbers.
    DDX_Radio(dx, IDC_ATTR0, m_nAttr);
    DDX_Text(dx, 8054, m_dx);
    DDX_Text(dx, 8055, m_dy);
    DDX_Text(dx, 8056, m_dz);
    DDX_Text(dx, 8057, m_fx);
    DDX_Text(dx, 8058, m_fy);
    DDX_Text(dx, 8059, m_fz);
}

BOOL CPropertyCompAttrPg::OnCommand(UINT id, UINT code)
{
    if (code == BN_CLICKED && id >= IDC_ATTR0 && id <= IDC_ATTR3) {
        // The radio ids must be consecutive for this subtraction to give the attribute: IDC_ATTR2
        // yields 2.
        ShowAttr(static_cast<int>(id - IDC_ATTR0));
        m_bChanged = 1;
        return TRUE;
    }
    // This range covers exactly the six component edits. Typing the old value again still counts
    // as a change.
    if (code == EN_CHANGE && id >= 8054 && id <= 8059) {
        m_bChanged = 1;
        return TRUE;
    }
    return CPropertyPage::OnCommand(id, code);
}

} // namespace velt::wd
