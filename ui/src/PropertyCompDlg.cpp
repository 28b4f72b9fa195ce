/*
 * Stand-alone dialog for the position, orientation, charge, mass and names of components. The
 * status methods pass the counts and flags to shared rules, and each Enable method applies the
 * resulting state to one group of controls. OnInitDialog writes all values as text. On OK the
 * numbers return by two routes: OnOK reads coordinates, charge and mass itself, and DoDataExchange
 * reads the angles.
 */
#include "VeltWD/PropertyCompDlg.h"
#include "PropertyCompRules.h"
#include "VeltWD/ChkEdit.h"
#include "platform/NumericLocale.h"

namespace velt::wd {

using namespace comp;

namespace {

const bool registeredPropertyCompDlg = [] {
    auto rows = GeneralRows();
    // The property page uses the same rows without buttons, so the button row is added only here.
    rows.push_back({{0, platform::ui::Ctl::Stretch},
                    {IDOK, platform::ui::Ctl::DefButton, "OK"},
                    {IDCANCEL, platform::ui::Ctl::Button, "Cancel"}});
    return platform::ui::RegisterDialogTemplate("VeltWD", {CPropertyCompDlg::IDD, "Properties", false, rows});
}();

} // namespace

CPropertyCompDlg::CPropertyCompDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CPropertyCompDlg::InitValue()
{
    m_nAtoms = m_nMolecules = m_bReadOnly = m_bSurface = 0;
    m_x = m_y = m_z = m_charge = m_mass = m_angle1 = m_angle2 = m_angle3 = 0;
    m_strNames.Empty();
}

int CPropertyCompDlg::GetCoordStatus() const
{
    // This dialog does not track edits, so the argument for changed coordinates is fixed at false;
    // the property page passes its change flags there.
    return CoordState(m_nAtoms, m_nMolecules, m_bReadOnly, false, false);
}
int CPropertyCompDlg::GetOrientStatus() const
{
    return OrientState(m_nMolecules, m_bReadOnly, false, false);
}
int CPropertyCompDlg::GetChargeStatus() const
{
    // The counts alone decide this state; the read-only flag comes in later, through EnableGroup.
    return AtomValueState(m_nAtoms, m_nMolecules);
}
int CPropertyCompDlg::GetMassStatus() const
{
    return AtomValueState(m_nAtoms, m_nMolecules);
}

void CPropertyCompDlg::EnableCoord()
{
    EnableGroup(*this, GetCoordStatus(), m_bReadOnly, {IDC_X, IDC_Y, IDC_Z}, {8040, 8041, 8042, 8043});
}

void CPropertyCompDlg::EnableOrient()
{
    EnableGroup(*this, GetOrientStatus(), m_bReadOnly, {IDC_ANGLE1, IDC_ANGLE2, IDC_ANGLE3},
                {8018, 8019, 8020, 8021, 8022, 8023, 8036});
}

void CPropertyCompDlg::EnableCharge()
{
    EnableGroup(*this, GetChargeStatus(), m_bReadOnly, {IDC_CHARGE}, {8037});
}
void CPropertyCompDlg::EnableMass()
{
    EnableGroup(*this, GetMassStatus(), m_bReadOnly, {IDC_MASS}, {8038});
}

BOOL CPropertyCompDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Ids and values are paired by position, so a new field must go at the same place in both
    // arrays.
    const UINT ids[] = {IDC_X, IDC_Y, IDC_Z, IDC_CHARGE, IDC_MASS, IDC_ANGLE1, IDC_ANGLE2, IDC_ANGLE3};
    const double values[] = {m_x, m_y, m_z, m_charge, m_mass, m_angle1, m_angle2, m_angle3};
    for (size_t i = 0; i < std::size(ids); ++i)
        SetDlgItemText(ids[i], platform::FormatC("%f", values[i]).c_str());
    SetDlgItemText(IDC_NAMES, m_strNames);
    EnableCoord();
    EnableOrient();
    EnableCharge();
    EnableMass();
    return TRUE;
}

void CPropertyCompDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // Filling the controls is left to OnInitDialog, so only the saving direction does anything
    // here.
    if (!dx->m_bSaveAndValidate)
        return;
    DDX_Text(dx, IDC_ANGLE1, m_angle1);
    DDX_Text(dx, IDC_ANGLE2, m_angle2);
    DDX_Text(dx, IDC_ANGLE3, m_angle3);
}

void CPropertyCompDlg::OnOK()
{
    // These five values are read before the base call, which runs the exchange for the angles and
    // then closes the dialog.
    auto num = [this](UINT id) { return CChkEdit(GetDlgItemAs<CEdit>(id)).Double(); };
    m_x = num(IDC_X);
    m_y = num(IDC_Y);
    m_z = num(IDC_Z);
    m_charge = num(IDC_CHARGE);
    m_mass = num(IDC_MASS);
    CDialog::OnOK();
}

} // namespace velt::wd
