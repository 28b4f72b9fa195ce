/*
 * Edits the width and colour of one bond kind below a title supplied by the caller. The width
 * passes through DoDataExchange, while the picker changes the colour at once and OnPaint shows it,
 * so the results count only after IDOK.
 */
#include "VeltWD/Prop_BOND_dlg.h"
#include "ColorBox.h"
#include "VeltWD/ColorChoice.h"
#include "platform/ui/DataValidation.h"

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredPropBONDdlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CProp_BOND_dlg::IDD,
     "Bond Kind",
     false,
     {{{CProp_BOND_dlg::IDC_TITLE, Ctl::Static, "", 0, {}, 200}},
      {{0, Ctl::Static, "Width:"}, {CProp_BOND_dlg::IDC_WIDTH, Ctl::Edit}, {0, Ctl::Stretch}},
      {{CProp_BOND_dlg::IDC_SAMPLE, Ctl::Static, "Colour:"},
       {0, Ctl::Picture, "", 0, {}, 80, 24},
       {CProp_BOND_dlg::IDC_COLOR, Ctl::Button, "Change..."}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CProp_BOND_dlg::CProp_BOND_dlg(CWnd* parent) : CDialog(IDD, parent)
{
}

void CProp_BOND_dlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_WIDTH, m_width);
    // The limits are inclusive: 50 passes, while zero lies below the tiny minimum and is refused.
    DDV_MinMaxDouble(dx, IDC_WIDTH, m_width, 1e-15, 50.0);
    // The title is output only, so it is written when the controls are filled and not read back on
    // saving.
    if (!dx->m_bSaveAndValidate)
        SetDlgItemText(IDC_TITLE, m_title);
}

BOOL CProp_BOND_dlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    GetDlgItem(IDOK)->SetFocus();
    return TRUE;
}

void CProp_BOND_dlg::OnPaint()
{
    CPaintDC dc(this);
    CRect st = ItemRect(*this, IDC_SAMPLE), bt = ItemRect(*this, IDC_COLOR);
    // The sample fills the gap between its label and the button, where the template's picture item
    // keeps room.
    PaintColorBox(dc, CRect(st.right, bt.top + 2, bt.left - 2, bt.bottom - 2), m_color);
}

BOOL CProp_BOND_dlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_COLOR && code == BN_CLICKED) {
        if (ChooseColor(m_color, this))
            Invalidate();
        // Moves the focus off the colour button, so that Enter confirms the dialog.
        GetDlgItem(IDOK)->SetFocus();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::wd
