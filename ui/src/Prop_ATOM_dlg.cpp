/*
 * Edits the name, radius, mass and colour of one atom kind. The three text fields pass through
 * DoDataExchange with its limits, while the colour is changed directly by the picker and painted
 * by OnPaint. The colour member therefore changes before OK is pressed, and a caller should use
 * the results only when the dialog ends with IDOK.
 */
#include "VeltWD/Prop_ATOM_dlg.h"
#include "ColorBox.h"
#include "VeltWD/ColorChoice.h"
#include "platform/ui/DataValidation.h"

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredPropATOMdlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CProp_ATOM_dlg::IDD,
     "Atom Kind",
     false,
     {{{0, Ctl::Static, "Name:"}, {CProp_ATOM_dlg::IDC_NAME, Ctl::Edit, "", 0, {}, 60}, {0, Ctl::Stretch}},
      {{0, Ctl::Static, "Radius (Å):"}, {CProp_ATOM_dlg::IDC_RADIUS, Ctl::Edit}, {0, Ctl::Stretch}},
      {{0, Ctl::Static, "Mass (g/mol):"}, {CProp_ATOM_dlg::IDC_MASS, Ctl::Edit}, {0, Ctl::Stretch}},
      {{CProp_ATOM_dlg::IDC_SAMPLE, Ctl::Static, "Colour:"},
       {0, Ctl::Picture, "", 0, {}, 80, 24},
       {CProp_ATOM_dlg::IDC_COLOR, Ctl::Button, "Change..."}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CProp_ATOM_dlg::CProp_ATOM_dlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CProp_ATOM_dlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_RADIUS, m_radius);
    // The range includes its ends, so the tiny lower limit is what rules out zero. Each check
    // follows the exchange of its own field.
    DDV_MinMaxDouble(dx, IDC_RADIUS, m_radius, 1e-15, 10.0);
    DDX_Text(dx, IDC_MASS, m_mass);
    DDV_MinMaxDouble(dx, IDC_MASS, m_mass, 1e-15, 1000.0);
    DDX_Text(dx, IDC_NAME, m_name);
    DDV_MaxChars(dx, IDC_NAME, m_name, 2);
}

BOOL CProp_ATOM_dlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItemAs<CEdit>(IDC_NAME)->SetReadOnly(!m_bNameEditable);
    GetDlgItem(IDOK)->SetFocus();
    return TRUE;
}

void CProp_ATOM_dlg::OnOK()
{
    // An empty name keeps the dialog open.
    if (!UpdateData(TRUE) || m_name.IsEmpty())
        return;
    // The fields are already stored by now, so the dialog is ended directly without a second
    // exchange.
    EndDialog(IDOK);
}

void CProp_ATOM_dlg::OnPaint()
{
    CPaintDC dc(this);
    CRect st = ItemRect(*this, IDC_SAMPLE), bt = ItemRect(*this, IDC_COLOR);
    PaintColorBox(dc, CRect(st.right, bt.top + 2, bt.left - 2, bt.bottom - 2), m_color);
}

BOOL CProp_ATOM_dlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_COLOR && code == BN_CLICKED) {
        if (ChooseColor(m_color, this))
            Invalidate();
        // With the focus back on OK, Enter accepts the dialog instead of opening the picker again.
        GetDlgItem(IDOK)->SetFocus();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::wd
