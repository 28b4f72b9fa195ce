/*
 * Lets the user choose which of the clipboard's formats to paste and whether the paste replaces
 * the selection. On opening, the list gets a row for each of three formats found on the clipboard
 * at that moment. Picking a row decides whether the replace box can be used, and OK turns the
 * row's text back into a kind code. The row texts therefore link all these steps, which compare
 * against the same constants.
 */
#include "VeltWD/PasteSpecialDlg.h"
#include "VeltDB/UDataTransEx.h"

using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const char* const kMolCrystal = "Molecular Crystal";
const char* const kMolecule = "Molecule";
const char* const kAtom = "Atom";

const bool registeredPasteSpecialDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CPasteSpecialDlg::IDD,
     "Paste Special",
     false,
     {{{0, Ctl::Static, "Paste from the clipboard as:"}},
      {{CPasteSpecialDlg::IDC_KINDS, Ctl::List, "", 0, {}, 220, 90}},
      {{CPasteSpecialDlg::IDC_REPLACE, Ctl::Check, "Replace the selection"}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CPasteSpecialDlg::CPasteSpecialDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

BOOL CPasteSpecialDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = GetDlgItemAs<CListBox>(IDC_KINDS);
    list->ResetContent();
    if (UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_MOLCRYSTAL))
        list->AddString(kMolCrystal);
    if (UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_MOLECULE))
        list->AddString(kMolecule);
    if (UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_ATOM))
        list->AddString(kAtom);
    // No row is selected yet, so the box stays disabled until a row other than the crystal is
    // picked.
    GetDlgItem(IDC_REPLACE)->EnableWindow(FALSE);
    return TRUE;
}

void CPasteSpecialDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_REPLACE, m_bReplace);
}

BOOL CPasteSpecialDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_KINDS && code == LBN_SELCHANGE) {
        auto* list = GetDlgItemAs<CListBox>(IDC_KINDS);
        if (int i = list->GetCurSel(); i != LB_ERR) {
            CString text;
            list->GetText(i, text);
            GetDlgItem(IDC_REPLACE)->EnableWindow(text != kMolCrystal);
        }
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CPasteSpecialDlg::OnOK()
{
    auto* list = GetDlgItemAs<CListBox>(IDC_KINDS);
    int i = list->GetCurSel();
    // Without a selected row OK does nothing and the dialog stays open.
    if (i == LB_ERR)
        return;
    CString text;
    list->GetText(i, text);
    // The row index cannot stand for the kind, because missing formats leave no gap: with only
    // molecule and atom data on the clipboard, the list has two rows instead of three.
    m_nKind = text == kMolCrystal ? KIND_MOLCRYSTAL
        : text == kMolecule       ? KIND_MOLECULE
        : text == kAtom           ? KIND_ATOM
                                  : KIND_NONE;
    CDialog::OnOK();
}

} // namespace velt::wd
