#include "CPropCompPg.h"
#include "CZepView.h"

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

const bool registeredPropCompPg = platform::ui::RegisterDialogTemplate(
    "VeltMainWindow",
    {CPropCompPg::IDD,
     "Component",
     true,
     {{{0, Ctl::Label, "Selection"}},
      {{CPropCompPg::IDC_NAMES, Ctl::Static, "", 0, {}, 160}},
      {{0, Ctl::Label, "Position (fractional)"}},
      {{0, Ctl::Static, "x"}, {CPropCompPg::IDC_X, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Static, "y"}, {CPropCompPg::IDC_Y, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Static, "z"}, {CPropCompPg::IDC_Z, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Label, "Orientation [deg]"}},
      {{0, Ctl::Static, "phi"}, {CPropCompPg::IDC_ANGLE1, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Static, "theta"}, {CPropCompPg::IDC_ANGLE2, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Static, "psi"}, {CPropCompPg::IDC_ANGLE3, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Label, "Charge and mass"}},
      {{0, Ctl::Static, "charge"}, {CPropCompPg::IDC_CHARGE, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Static, "mass"}, {CPropCompPg::IDC_MASS, Ctl::Edit, "", 0, {}, 90}},
      {{0, Ctl::Stretch}, {CPropCompPg::IDC_APPLY, Ctl::Button, "&Apply"}},
      {{0, Ctl::Stretch}}}});

} // namespace

CPropCompPg::CPropCompPg(CWnd* parent) : CDialog(IDD, parent)
{
    (void)registeredPropCompPg;
}

int CPropCompPg::CoordStatus(int atoms, int molecules, int readOnly)
{
    if (atoms + molecules != 1)
        return kDisabled;
    return readOnly ? kReadOnly : kEditable;
}

int CPropCompPg::OrientStatus(int molecules, int readOnly)
{
    if (readOnly)
        return molecules == 1 ? kReadOnly : kDisabled;
    return molecules == 0 ? kDisabled : kEditable;
}

int CPropCompPg::MassStatus(int atoms)
{
    // Shown, never edited here.
    return atoms == 1 ? kReadOnly : kDisabled;
}

void CPropCompPg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    if (!dx->m_bSaveAndValidate)
        return;
    DDX_Text(dx, IDC_X, m_x);
    DDX_Text(dx, IDC_Y, m_y);
    DDX_Text(dx, IDC_Z, m_z);
    DDX_Text(dx, IDC_ANGLE1, m_angle1);
    DDX_Text(dx, IDC_ANGLE2, m_angle2);
    DDX_Text(dx, IDC_ANGLE3, m_angle3);
    DDX_Text(dx, IDC_CHARGE, m_charge);
    DDX_Text(dx, IDC_MASS, m_mass);
}

BOOL CPropCompPg::OnCommand(UINT id, UINT code)
{
    if (code == BN_CLICKED && id == IDC_APPLY) {
        OnApply();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CPropCompPg::ApplyStatus(std::initializer_list<UINT> ids, int status)
{
    for (UINT id : ids)
        if (auto* edit = GetDlgItemAs<CEdit>(id)) {
            edit->EnableWindow(status != kDisabled);
            edit->SetReadOnly(m_bReadOnly || status == kReadOnly);
        }
}

void CPropCompPg::Refresh()
{
    if (!m_view)
        return;
    m_nAtoms = m_nMolecules = 0;
    m_x = m_y = m_z = m_charge = m_mass = m_angle1 = m_angle2 = m_angle3 = 0.0;
    m_bReadOnly = m_view->IsFreshInput() ? 0 : 1;
    CString names;
    int attribute = 0;
    double dx = 0, dy = 0, dz = 0, fx = 0, fy = 0, fz = 0;
    m_view->GetCompProperty(m_nAtoms, m_nMolecules, m_x, m_y, m_z, m_angle1, m_angle2, m_angle3, m_charge, m_mass,
                            names, 0, attribute, dx, dy, dz, fx, fy, fz);
    if (!GetWidget())
        return;
    SetDlgItemText(IDC_NAMES, names);
    CString text;
    for (auto [id, value] : {std::pair {IDC_X, m_x}, std::pair {IDC_Y, m_y}, std::pair {IDC_Z, m_z},
                             std::pair {IDC_ANGLE1, m_angle1}, std::pair {IDC_ANGLE2, m_angle2},
                             std::pair {IDC_ANGLE3, m_angle3}, std::pair {IDC_CHARGE, m_charge},
                             std::pair {IDC_MASS, m_mass}}) {
        text.Format("%f", value);
        SetDlgItemText(id, text);
    }
    ApplyStatus({IDC_X, IDC_Y, IDC_Z}, GetCoordStatus());
    ApplyStatus({IDC_CHARGE, IDC_MASS}, GetMassStatus());
    ApplyStatus({IDC_ANGLE1, IDC_ANGLE2, IDC_ANGLE3}, GetOrientStatus());
    if (CWnd* apply = GetDlgItem(IDC_APPLY))
        apply->EnableWindow(!m_bReadOnly);
}

void CPropCompPg::OnApply()
{
    if (m_bReadOnly || !m_view)
        return;
    const int coord = GetCoordStatus(), orient = GetOrientStatus(), mass = GetMassStatus();
    if (!UpdateData(TRUE))
        return;
    if (!m_view->SetCompProperty(coord == kEditable, orient == kEditable, mass == kEditable, mass == kEditable, m_x,
                                 m_y, m_z, m_angle1, m_angle2, m_angle3, m_charge, m_mass, 0, 0, 0, 0, 0, 0, 0, 0))
        return;
    m_view->Init();
    m_view->Draw();
    m_view->CommitSystemChange(FALSE);
}

} // namespace velt::mainwin
