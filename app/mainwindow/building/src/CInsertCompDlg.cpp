#include "VeltBuildingDialogs/CInsertCompDlg.h"

#include "VeltBuilding/ComponentInsertion.h"
#include "VeltBuildingDialogs/GcInsertionModel.h"
#include "VeltWD/GcSystemView.h"
#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"
#include "platform/Resources.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

platform::ui::DlgItem AngleRow(UINT label, const char* text, UINT edit, UINT unit)
{
    return {0, Ctl::Pane, "", 0, {{{label, Ctl::Static, text}, {edit, Ctl::Edit, "", 0, {}, 90}, {unit, Ctl::Static, "°"}}}};
}

const bool registeredInsertCompDlg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CInsertCompDlg::IDD,
     "Insert Atom or Molecule",
     false,
     {{{0,
        Ctl::Columns,
        "",
        0,
        {{{0,
           Ctl::Pane,
           "",
           0,
           {{{CInsertCompDlg::IDC_MOLECULE, Ctl::Radio, "&Molecule", WS_GROUP},
             {CInsertCompDlg::IDC_ATOM, Ctl::Radio, "&Element"}},
            {{CInsertCompDlg::IDC_FOLDER, Ctl::Combo, "", 0, {}, 200}},
            {{CInsertCompDlg::IDC_LIST, Ctl::List, "", 0, {}, 200, 150}},
            {{CInsertCompDlg::IDC_PREVIEW_AREA, Ctl::Picture, "", 0, {}, 200, 180}},
            {{CInsertCompDlg::IDC_NEW, Ctl::Button, "&New..."},
             {0, Ctl::Stretch},
             {CInsertCompDlg::IDC_TOGGLE, Ctl::Button, ""}},
            {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, ""}, {IDCANCEL, Ctl::Button, ""}}}}},
         {{CInsertCompDlg::IDC_EXPANDED_PART,
           Ctl::Pane,
           "",
           0,
           {{{CInsertCompDlg::IDC_ORIENTATION,
              Ctl::Group,
              "Orientation",
              0,
              {{{CInsertCompDlg::IDC_RANDOM, Ctl::Radio, "&Random", WS_GROUP}},
               {{CInsertCompDlg::IDC_GIVEN, Ctl::Radio, "&Given angles"}},
               {AngleRow(8018, "φ:", CInsertCompDlg::IDC_PHI, 8019)},
               {AngleRow(8020, "θ:", CInsertCompDlg::IDC_THETA, 8021)},
               {AngleRow(8022, "ψ:", CInsertCompDlg::IDC_PSI, 8023)}}}},
            {{0,
              Ctl::Group,
              "Insertion point (cell fractions)",
              0,
              {{{0, Ctl::Static, "x:"}, {CInsertCompDlg::IDC_X, Ctl::Edit, "", 0, {}, 90}},
               {{0, Ctl::Static, "y:"}, {CInsertCompDlg::IDC_Y, Ctl::Edit, "", 0, {}, 90}},
               {{0, Ctl::Static, "z:"}, {CInsertCompDlg::IDC_Z, Ctl::Edit, "", 0, {}, 90}},
               {{0, Ctl::Static, "Clearance radius (Å):"}, {CInsertCompDlg::IDC_RADIUS, Ctl::Edit, "", 0, {}, 90}}}}},
            {{0, Ctl::Stretch}}}}}}}}}});

constexpr UINT kPointEdits[] = {CInsertCompDlg::IDC_X, CInsertCompDlg::IDC_Y, CInsertCompDlg::IDC_Z,
                                CInsertCompDlg::IDC_RADIUS};

} // namespace

CInsertCompDlg::CInsertCompDlg(velt::wd::GcSystemView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
    SetTemplateModule("VeltBuildingDialogs");
}

CInsertCompDlg::~CInsertCompDlg() = default;

BOOL CInsertCompDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_picker = std::make_unique<CNaviWidgetCompList>(
        GetDlgItemAs<CButton>(IDC_ATOM), GetDlgItemAs<CButton>(IDC_MOLECULE), GetDlgItemAs<CComboBox>(IDC_FOLDER),
        GetDlgItemAs<CListBox>(IDC_LIST), &m_nMode, &m_strFolder, &m_nComboIndex, &m_atom, &m_molecule,
        GetDlgItemAs<CButton>(IDC_NEW), nullptr, nullptr);
    m_picker->Init();
    if (!m_preview.GetWidget())
        m_preview.CreateOver(this, IDC_PREVIEW_AREA);
    m_preview.Init();
    m_preview.Draw();
    m_bInserted = 0;
    SetDlgItemText(IDOK, platform::LoadResourceString(m_bReplace ? IDS_OK_REPLACE : IDS_OK_INSERT));
    SetDlgItemText(IDCANCEL, platform::LoadResourceString(m_bReplace ? IDS_CANCEL_REPLACE : IDS_CANCEL_INSERT));
    ApplyExpanded();
    OnMoleculeMode();
    return TRUE;
}

void CInsertCompDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Radio(dx, IDC_RANDOM, m_nOrientation);
    DDX_Text(dx, IDC_PHI, m_phi);
    DDX_Text(dx, IDC_THETA, m_theta);
    DDX_Text(dx, IDC_PSI, m_psi);
    if (!dx->m_bSaveAndValidate) {
        const double values[] = {m_x, m_y, m_z, m_radius};
        for (size_t i = 0; i < std::size(kPointEdits); ++i)
            SetDlgItemText(kPointEdits[i], platform::FormatC("%f", values[i]).c_str());
        return;
    }
    // The point is not used in place of a selection.
    if (m_bReplace)
        return;
    // Read as numbers like the angles: a text that is no number inserts
    // nothing instead of reading as 0.
    double x = m_x, y = m_y, z = m_z, radius = m_radius;
    DDX_Text(dx, IDC_X, x);
    DDX_Text(dx, IDC_Y, y);
    DDX_Text(dx, IDC_Z, z);
    DDX_Text(dx, IDC_RADIUS, radius);
    if (dx->failed)
        return;
    m_x = x;
    m_y = y;
    m_z = z;
    m_radius = radius;
}

void CInsertCompDlg::EnableOrientation(BOOL on)
{
    for (UINT id : {IDC_ORIENTATION, IDC_RANDOM, IDC_GIVEN})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
}

void CInsertCompDlg::EnableAngles(BOOL on)
{
    for (UINT id : {IDC_PHI, IDC_THETA, IDC_PSI})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    for (UINT id = IDC_ANGLE_LABEL_FIRST; id <= IDC_ANGLE_LABEL_LAST; ++id)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
}

void CInsertCompDlg::UpdatePreview()
{
    m_preview.SetMolecule(m_picker && m_picker->IsMoleculeMode() ? &m_molecule : &m_empty);
    m_preview.Init();
    m_preview.Draw();
}

void CInsertCompDlg::OnAtomMode()
{
    m_picker->OnAtomMode();
    EnableOrientation(FALSE);
    EnableAngles(FALSE);
    UpdatePreview();
    if (CWnd* w = GetDlgItem(IDC_NEW))
        w->EnableWindow(TRUE);
}

void CInsertCompDlg::OnMoleculeMode()
{
    m_picker->OnMoleculeMode();
    EnableOrientation(TRUE);
    EnableAngles(IsDlgButtonChecked(IDC_GIVEN) != 0);
    UpdatePreview();
    if (CWnd* w = GetDlgItem(IDC_NEW))
        w->EnableWindow(FALSE);
}

void CInsertCompDlg::ApplyExpanded()
{
    // The collapsed dialog is the dialog without the right-hand part.
    if (CWnd* part = GetDlgItem(IDC_EXPANDED_PART)) {
        part->ShowWindow(m_bExpanded ? SW_SHOW : SW_HIDE);
        part->EnableWindow(m_bExpanded);
    }
    SizeToContent();
    SetDlgItemText(IDC_TOGGLE, platform::LoadResourceString(m_bExpanded ? IDS_COLLAPSE : IDS_EXPAND));
    for (UINT id : kPointEdits)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(m_bExpanded && !m_bReplace);
}

void CInsertCompDlg::ReapplyMode()
{
    const BOOL molecule = m_picker && m_picker->IsMoleculeMode();
    EnableOrientation(molecule);
    EnableAngles(molecule && IsDlgButtonChecked(IDC_GIVEN));
}

void CInsertCompDlg::OnToggleExpanded()
{
    m_bExpanded = !m_bExpanded;
    ApplyExpanded();
    ReapplyMode();
}

BOOL CInsertCompDlg::ReadInputs()
{
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    if (!list || !m_picker || list->GetCurSel() < 0 || m_picker->IsFolderRowSelected())
        return FALSE;
    // A molecule file that was not read whole leaves nothing to insert.
    if (m_picker->IsMoleculeMode() && !m_picker->HasMolecule())
        return FALSE;
    return UpdateData(TRUE);
}

void CInsertCompDlg::DoInsert()
{
    if (!m_view)
        return;
    GcInsertionModel model(m_view->GetGcMolCrystal(), m_view->GetUndoList());
    velt::building::InsertionSettings s;
    s.mode = m_picker->IsMoleculeMode() ? s.MODE_MOLECULE : s.MODE_ATOM;
    s.atom = &m_atom;
    s.molecule = &m_molecule;
    s.orientation = m_nOrientation;
    s.phi = m_phi;
    s.theta = m_theta;
    s.psi = m_psi;
    s.point = velt::base::Vertex3D(m_x, m_y, m_z);
    s.radius = m_radius;
    s.replace = m_bReplace != 0;
    switch (velt::building::ComponentInserter(model).Insert(s)) {
    case velt::building::InsertOutcome::Inserted: break;
    case velt::building::InsertOutcome::NoCellMatrix:
        AfxMessageBox(IDS_MSG_NO_CELL_MATRIX, MB_OK | MB_ICONEXCLAMATION);
        return;
    case velt::building::InsertOutcome::NothingToInsert: return;
    }
    m_view->Redraw();
    m_bInserted = 1;
}

void CInsertCompDlg::OnOK()
{
    if (!ReadInputs())
        return;
    const int before = m_bInserted;
    m_bInserted = 0;
    DoInsert();
    const bool inserted = m_bInserted != 0;
    m_bInserted = before || inserted;
    if (inserted && m_bReplace)
        EndDialog(IDOK);
}

BOOL CInsertCompDlg::OnCommand(UINT id, UINT code)
{
    if (!m_picker)
        return CDialog::OnCommand(id, code);
    switch (id) {
    case IDC_ATOM:
        if (code != BN_CLICKED)
            break;
        OnAtomMode();
        return TRUE;
    case IDC_MOLECULE:
        if (code != BN_CLICKED)
            break;
        OnMoleculeMode();
        return TRUE;
    case IDC_FOLDER:
        if (code == CBN_SELCHANGE)
            m_picker->OnFolderSelChange();
        else if (code == CBN_KILLFOCUS)
            m_picker->OnFolderKillFocus();
        else
            break;
        UpdatePreview();
        return TRUE;
    case IDC_LIST:
        if (code == LBN_SELCHANGE) {
            m_picker->OnListSelChange();
            UpdatePreview();
        } else if (code == LBN_DBLCLK) {
            if (m_picker->OnListDblClk())
                UpdatePreview();
        } else {
            break;
        }
        return TRUE;
    case IDC_NEW:
        if (code != BN_CLICKED)
            break;
        m_picker->OnNew();
        if (m_picker->IsMoleculeMode())
            UpdatePreview();
        return TRUE;
    case IDC_RANDOM:
        if (code != BN_CLICKED)
            break;
        EnableAngles(FALSE);
        return TRUE;
    case IDC_GIVEN:
        if (code != BN_CLICKED)
            break;
        EnableAngles(TRUE);
        return TRUE;
    case IDC_TOGGLE:
        if (code != BN_CLICKED)
            break;
        OnToggleExpanded();
        return TRUE;
    default: break;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::builddlg
