/*
 * Property page counterpart of the stand-alone dialog, which also records the fields that were
 * edited. OnInitDialog fills the controls, sets the group states and then clears the change flags,
 * and from then on OnCommand marks each field the user alters. The numbers are stored when the
 * page loses activation: the angles through DoDataExchange, the others directly in OnKillActive.
 */
#include "VeltWD/PropertyCompGenPg.h"
#include "PropertyCompRules.h"
#include "VeltWD/ChkEdit.h"
#include "platform/NumericLocale.h"

namespace velt::wd {

using namespace comp;

namespace {

// The position in this table is the CH_ index, so its order must match the enumeration. OnCommand
// searches here to turn a control id into an index of m_changed.
const UINT kEditIds[CPropertyCompGenPg::CH_COUNT] = {IDC_X,    IDC_Y,      IDC_Z,      IDC_CHARGE,
                                                     IDC_MASS, IDC_ANGLE1, IDC_ANGLE2, IDC_ANGLE3};

const bool registeredPropertyCompGenPg =
    platform::ui::RegisterDialogTemplate("VeltWD", {CPropertyCompGenPg::IDD, "General", true, GeneralRows()});

} // namespace

CPropertyCompGenPg::CPropertyCompGenPg() : CPropertyPage(IDD)
{
}

void CPropertyCompGenPg::InitValue()
{
    m_nAtoms = m_nMolecules = m_bReadOnly = 0;
    m_x = m_y = m_z = m_charge = m_mass = m_angle1 = m_angle2 = m_angle3 = 0;
    m_strNames.Empty();
    for (int& c : m_changed)
        c = 0;
}

int CPropertyCompGenPg::GetCoordStatus() const
{
    // One edited component counts for all three, because x, y and z are enabled as a single group.
    return CoordState(m_nAtoms, m_nMolecules, m_bReadOnly, m_changed[CH_X] || m_changed[CH_Y] || m_changed[CH_Z], true);
}

int CPropertyCompGenPg::GetOrientStatus() const
{
    return OrientState(m_nMolecules, m_bReadOnly, m_changed[CH_ANGLE1] || m_changed[CH_ANGLE2] || m_changed[CH_ANGLE3],
                       true);
}

int CPropertyCompGenPg::GetChargeStatus() const
{
    // Change flags play no part for charge and mass, unlike for coordinates and angles.
    return AtomValueState(m_nAtoms, m_nMolecules);
}
int CPropertyCompGenPg::GetMassStatus() const
{
    return AtomValueState(m_nAtoms, m_nMolecules);
}

void CPropertyCompGenPg::EnableGroups()
{
    EnableGroup(*this, GetCoordStatus(), m_bReadOnly, {IDC_X, IDC_Y, IDC_Z}, {8040, 8041, 8042, 8043});
    EnableGroup(*this, GetOrientStatus(), m_bReadOnly, {IDC_ANGLE1, IDC_ANGLE2, IDC_ANGLE3},
                {8018, 8019, 8020, 8021, 8022, 8023, 8036});
    EnableGroup(*this, GetChargeStatus(), m_bReadOnly, {IDC_CHARGE}, {8037});
    EnableGroup(*this, GetMassStatus(), m_bReadOnly, {IDC_MASS}, {8038});
}

BOOL CPropertyCompGenPg::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    // The values must follow the order of kEditIds, since one index selects both the control and
    // its text.
    const double values[CH_COUNT] = {m_x, m_y, m_z, m_charge, m_mass, m_angle1, m_angle2, m_angle3};
    // Writing the texts marks every value changed, so the groups come up as
    // editable as the counts and the read-only flag allow.
    for (int i = 0; i < CH_COUNT; ++i)
        SetDlgItemText(kEditIds[i], platform::FormatC("%f", values[i]).c_str());
    SetDlgItemText(IDC_NAMES, m_strNames);
    // This has to run after the texts are written and before the flags are cleared, because the
    // coordinate and orientation states depend on m_changed.
    EnableGroups();
    // From here on a raised flag means an edit made after the page was filled.
    for (int& c : m_changed)
        c = 0;
    return TRUE;
}

BOOL CPropertyCompGenPg::OnCommand(UINT id, UINT code)
{
    // A change in a control outside the table falls through to the base class.
    if (code == EN_CHANGE)
        for (int i = 0; i < CH_COUNT; ++i)
            if (kEditIds[i] == id) {
                m_changed[i] = 1;
                return TRUE;
            }
    return CPropertyPage::OnCommand(id, code);
}

void CPropertyCompGenPg::DoDataExchange(CDataExchange* dx)
{
    CPropertyPage::DoDataExchange(dx);
    // OnInitDialog writes the texts, so there is nothing to do when the controls are being filled.
    if (!dx->m_bSaveAndValidate)
        return;
    DDX_Text(dx, IDC_ANGLE1, m_angle1);
    DDX_Text(dx, IDC_ANGLE2, m_angle2);
    DDX_Text(dx, IDC_ANGLE3, m_angle3);
}

BOOL CPropertyCompGenPg::OnKillActive()
{
    // The base class runs the exchange and can refuse to leave the page, for example when an angle
    // does not parse. The five members below then keep their earlier values.
    if (!CPropertyPage::OnKillActive())
        return FALSE;
    auto num = [this](UINT id) { return CChkEdit(GetDlgItemAs<CEdit>(id)).Double(); };
    // Untouched fields are also read back from their six-decimal text, so m_changed, not a
    // comparison of values, tells which ones were edited.
    m_x = num(IDC_X);
    m_y = num(IDC_Y);
    m_z = num(IDC_Z);
    m_charge = num(IDC_CHARGE);
    m_mass = num(IDC_MASS);
    return TRUE;
}

} // namespace velt::wd
