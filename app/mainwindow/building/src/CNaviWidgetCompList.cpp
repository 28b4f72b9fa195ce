/*
 * Drives the controls with which a page chooses a component, writing the choice into variables
 * owned by that page. CNaviWidgetCompList switches between elements from the atom table and
 * molecule files, while CNaviWidgetCompList2 offers chain files alone. In both, m_files handles
 * the folder combo and the file rows, and its onFilled callback leads back to the code that loads
 * the selected row. Where a keep pointer is given, row 0 means that the present component stays.
 */
#include "VeltBuildingDialogs/CNaviWidgetCompList.h"

#include "VeltBuilding/ComponentFiles.h"
#include "VeltBuilding/ComponentFolders.h"
#include "VeltBuildingDialogs/BuildingSettings.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/TblAtom.h"
#include "VeltWD/GcDlg.h"
#include "VeltWD/PeriodicTableDlg.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

using velt::db::KesEnv;
using velt::db::TblAtom;

namespace velt::builddlg {

namespace {

CString CompListText(UINT id)
{
    return platform::LoadResourceString(id);
}

// Shows molecule in the modal molecule viewer, titled with its name.
void ViewMolecule(const velt::db::KesDbMolecule& molecule)
{
    velt::wd::CGcDlg viewer;
    // The molecule must be in m_dbMol before CreateGcMol and SetGcMol prepare the drawing.
    viewer.m_dbMol = molecule;
    viewer.CreateGcMol();
    viewer.SetGcMol();
    viewer.m_strCaption = molecule.GetName();
    viewer.m_strCaption.TrimRight();
    viewer.Edittable(0);
    viewer.DoModal();
}

// Reads the file of row into molecule; an unreadable file leaves no
// molecule chosen and says so.
bool LoadRow(const CString& folder, const CString& row, const CString& tail, velt::db::KesDbMolecule& molecule)
{
    const std::string path = velt::building::ComponentFilePath(folder.str(), row.str(), tail.str());
    if (velt::building::LoadComponentMolecule(path, row.str(), molecule))
        return true;
    molecule = velt::db::KesDbMolecule();
    AfxMessageBox(IDS_MSG_MOLECULE_UNREADABLE, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

} // namespace

// ------------------------------------------------------------ molecules

CNaviWidgetCompList::CNaviWidgetCompList(CButton* atomButton, CButton* moleculeButton, CComboBox* combo,
                                         CListBox* list, int* mode, CString* folderText, int* comboIndex,
                                         velt::db::KesDbAtomV* atom, velt::db::KesDbMolecule* molecule,
                                         CButton* newButton, CButton* viewButton, int* keep)
    : m_atomButton(atomButton), m_moleculeButton(moleculeButton), m_combo(combo), m_list(list),
      m_newButton(newButton), m_viewButton(viewButton), m_mode(mode), m_folderText(folderText),
      m_comboIndex(comboIndex), m_atom(atom), m_molecule(molecule), m_keep(keep),
      m_files(combo, list, folderText, comboIndex)
{
    *m_folderText = CompListText(IDS_FOLDER_SYSTEM);
    *m_comboIndex = 0;
    *m_mode = MODE_ATOM;
    if (m_keep)
        *m_keep = 0;
    // Turns a folder entry into a directory. The fixed entries are recognised by their displayed
    // text, and other text is taken as the directory itself.
    m_files.resolve = [](const CString& text) -> CString {
        if (text == CompListText(IDS_FOLDER_SYSTEM))
            return KesEnv::GetDir(KesEnv::DIR_MOL);
        if (text == CompListText(IDS_FOLDER_PRIVATE))
            return KesEnv::GetDir(KesEnv::DIR_PRV_MOL);
        if (text == CompListText(IDS_FOLDER_VESCA)) {
            CString folder;
            KesEnv::DIRSTATUS status;
            KesEnv::GetVescaEnv(folder, status);
            return folder;
        }
        return text;
    };
    // Files in the Vesca folder have their own tail, so the tail must be asked for again after the
    // folder changes; Tail does so from the current folder text.
    m_files.tailOf = [](const CString& text) {
        return KesEnv::GetTail(text == CompListText(IDS_FOLDER_VESCA) ? KesEnv::TAIL_CSF : KesEnv::TAIL_MOL).str();
    };
    // The callback holds this pointer, so the object must stay at its address for as long as
    // m_files may call it.
    m_files.onFilled = [this] { Select(); };
    // Init reads the same settings key to bring back the folder.
    m_files.settingsKey = kMolRefDir;
}

CNaviWidgetCompList::~CNaviWidgetCompList() = default;

CString CNaviWidgetCompList::Tail() const
{
    return m_files.tailOf(*m_folderText).c_str();
}

void CNaviWidgetCompList::Init()
{
    // The 3 is the position of the browse entry, counted from 0. CNaviWidgetCompList2 has no such
    // entry and passes -1.
    m_files.SetEntries({CompListText(IDS_FOLDER_SYSTEM), CompListText(IDS_FOLDER_PRIVATE),
                        CompListText(IDS_FOLDER_VESCA), CompListText(IDS_FOLDER_BROWSE)},
                       3);
    m_files.InitEntries();
    m_files.SelectFolderEntry(GetBuildingSetting(kMolRefDir, CompListText(IDS_FOLDER_SYSTEM)));
}

void CNaviWidgetCompList::OnAtomMode()
{
    // The buttons must be set before FillList, because IsMoleculeMode reads the atom button to
    // decide what to list.
    m_atomButton->SetCheck(1);
    m_moleculeButton->SetCheck(0);
    *m_mode = MODE_ATOM;
    FillList();
    if (m_newButton)
        m_newButton->SetWindowText(CompListText(IDS_NEW_ATOM));
    // Elements come from the built-in table, so the folder combo and the viewer have no use in
    // this mode.
    m_combo->EnableWindow(FALSE);
    if (m_viewButton)
        m_viewButton->EnableWindow(FALSE);
}

void CNaviWidgetCompList::OnMoleculeMode()
{
    m_atomButton->SetCheck(0);
    m_moleculeButton->SetCheck(1);
    *m_mode = MODE_MOLECULE;
    FillList();
    if (m_newButton)
        m_newButton->SetWindowText(CompListText(IDS_NEW_MOLECULE));
    m_combo->EnableWindow(TRUE);
    if (m_viewButton)
        m_viewButton->EnableWindow(TRUE);
}

void CNaviWidgetCompList::FillList()
{
    m_files.keepRow = m_keep ? CompListText(IDS_KEEP_ROW) : CString();
    if (IsMoleculeMode()) {
        // The molecule branch can return without calling Select, since onFilled does that for a
        // filled file list.
        m_files.FillList();
        return;
    }
    m_list->ResetContent();
    if (m_keep)
        m_list->AddString(m_files.keepRow);
    // Slots below kFirstUserSlot are listed without a check; user slots appear once they have a
    // name that is not a wildcard. Leaving out user slots does not shift the rows before them,
    // which OnNew counts on.
    for (int i = 0; i < TblAtom::kCount; ++i)
        if (i < TblAtom::kFirstUserSlot || !TblAtom::IsNameWildcard(i))
            m_list->AddString(TblAtom::GetName(i));
    m_list->SetCurSel(0);
    Select();
}

void CNaviWidgetCompList::OnFolderSelChange()
{
    m_files.OnSelChange();
}

void CNaviWidgetCompList::OnFolderKillFocus()
{
    m_files.OnKillFocus();
}

void CNaviWidgetCompList::OnListSelChange()
{
    Select();
}

void CNaviWidgetCompList::Select()
{
    const int sel = m_list->GetCurSel();
    // With no row, or with a folder row, the previous component stays as it is.
    if (sel < 0 || m_files.IsFolderRowSelected())
        return;
    if (m_keep) {
        *m_keep = sel == 0 ? 1 : 0;
        // Row 0 sets the flag and leaves the atom or molecule untouched; another row clears the
        // flag and goes on to load.
        if (*m_keep)
            return;
    }
    const CString row = m_files.SelectedRow();
    if (IsMoleculeMode()) {
        m_loaded = LoadRow(GetFolder(), row, Tail(), *m_molecule);
        return;
    }
    // Element names carry two trailing blanks here, the same form CNaviSpDlg gives to its one-atom
    // molecules.
    const CString name = row + "  ";
    m_atom->SetName(name);
    const int index = TblAtom::FindRegIndex(name);
    // Mass and radius are replaced if the table knows the name.
    if (index >= 0) {
        m_atom->mass = TblAtom::GetMass(index);
        m_atom->radius = TblAtom::GetRadius(index);
    }
}

BOOL CNaviWidgetCompList::OnListDblClk()
{
    // Element rows have nothing to open, so a double click counts for molecule rows alone.
    if (!IsMoleculeMode())
        return FALSE;
    return m_files.OnDblClk() ? TRUE : FALSE;
}

void CNaviWidgetCompList::OnView()
{
    if (IsMoleculeMode())
        ViewMolecule(*m_molecule);
}

void CNaviWidgetCompList::OnNew()
{
    if (IsMoleculeMode()) {
        velt::wd::CGcDlg editor;
        editor.CreateGcMol();
        editor.SetGcMol();
        editor.m_strCaption = CompListText(IDS_NEW_MOLECULE_TITLE);
        // The editor gets the folder now listed, so that a file saved there turns up when the list
        // is filled again.
        editor.m_strFolder = GetFolder();
        editor.m_strExtension = KesEnv::GetTail(KesEnv::TAIL_MOL);
        editor.Edittable(1);
        if (editor.DoModal() != IDOK)
            return;
        // The list shows the new file; select its row.
        m_files.FillList();
        const int row = m_list->FindStringExact(-1, editor.m_strFileName);
        // A file that is not among the rows, for example one saved in another folder, leaves the
        // selection made by the refill.
        if (row >= 0) {
            m_list->SetCurSel(row);
            Select();
        }
        return;
    }
    velt::wd::CPeriodicTableDlg table(m_list->GetParent());
    if (table.DoModal() != IDOK || table.m_nAtomicNumber < 1)
        return;
    // Relies on the elements being listed by atomic number from the first row. Carbon, number 6,
    // is row 5, or row 6 when the keep row stands above it.
    const int row = table.m_nAtomicNumber - 1 + (m_keep ? 1 : 0);
    if (row < m_list->GetCount()) {
        m_list->SetCurSel(row);
        Select();
    }
}

// Passes a control's notification to its handler and tells the page whether the mode or the choice
// may have changed. NotMine lets the page go on looking for another receiver.
CNaviWidgetCompList::Routed CNaviWidgetCompList::OnControlNotify(UINT id, UINT code)
{
    // The new and view buttons may be null, and a null control matches no id.
    auto is = [id](const CWnd* control) { return control && control->GetDlgCtrlID() == id; };
    if (code == BN_CLICKED) {
        if (is(m_moleculeButton))
            return OnMoleculeMode(), Routed::ModeChanged;
        if (is(m_atomButton))
            return OnAtomMode(), Routed::ModeChanged;
        if (is(m_viewButton))
            return OnView(), Routed::Handled;
        if (is(m_newButton))
            return OnNew(), Routed::Handled;
    }
    if (is(m_combo) && code == CBN_SELCHANGE)
        return OnFolderSelChange(), Routed::ChoiceChanged;
    if (is(m_combo) && code == CBN_KILLFOCUS)
        return OnFolderKillFocus(), Routed::ChoiceChanged;
    if (is(m_list) && code == LBN_SELCHANGE)
        return OnListSelChange(), Routed::ChoiceChanged;
    // An opened folder selects its first row anew.
    if (is(m_list) && code == LBN_DBLCLK)
        return OnListDblClk() ? Routed::ChoiceChanged : Routed::Handled;
    return Routed::NotMine;
}

// Judged by the atom button and not by *m_mode, so the button has to be right before this is
// called.
BOOL CNaviWidgetCompList::IsMoleculeMode() const
{
    return m_atomButton->GetCheck() == 0 ? TRUE : FALSE;
}

BOOL CNaviWidgetCompList::IsFolderRowSelected() const
{
    return m_files.IsFolderRowSelected() ? TRUE : FALSE;
}

CString CNaviWidgetCompList::GetFolder() const
{
    return m_files.GetFolder();
}

// ---------------------------------------------------------------- chains

CNaviWidgetCompList2::CNaviWidgetCompList2(CComboBox* combo, CListBox* list, CString* folderText, int* comboIndex,
                                           velt::db::KesDbMolecule* molecule, CStatic* label, CButton* viewButton,
                                           int* keep)
    : m_combo(combo), m_list(list), m_label(label), m_viewButton(viewButton), m_folderText(folderText),
      m_comboIndex(comboIndex), m_molecule(molecule), m_keep(keep), m_files(combo, list, folderText, comboIndex)
{
    *m_folderText = CompListText(IDS_FOLDER_SYSTEM);
    *m_comboIndex = 0;
    if (m_keep)
        *m_keep = 0;
    // Chain files lie in a "polymer" folder below the system and private polymer directories.
    // Other text is used as the directory itself.
    m_files.resolve = [](const CString& text) -> CString {
        if (text == CompListText(IDS_FOLDER_SYSTEM))
            return KesEnv::GetDir(KesEnv::DIR_POLYMER) + "/polymer";
        if (text == CompListText(IDS_FOLDER_PRIVATE))
            return KesEnv::GetDir(KesEnv::DIR_PRV_POLYMER) + "/polymer";
        return text;
    };
    m_files.subfolderRows = false;
    // There is no atom mode here, so the keep row can be set once instead of at each fill.
    if (m_keep)
        m_files.keepRow = CompListText(IDS_KEEP_ROW);
    m_files.onFilled = [this] { OnListSelChange(); };
}

CNaviWidgetCompList2::~CNaviWidgetCompList2() = default;

void CNaviWidgetCompList2::Init()
{
    m_files.SetEntries({CompListText(IDS_FOLDER_SYSTEM), CompListText(IDS_FOLDER_PRIVATE)}, -1);
    m_files.InitEntries();
    // Starts from the folder text set in the constructor, whereas the other list reads a stored
    // setting.
    m_files.SelectFolderEntry(*m_folderText);
    if (m_label)
        m_label->SetWindowText(CompListText(IDS_NEW_MOLECULE));
    m_combo->EnableWindow(TRUE);
    if (m_viewButton)
        m_viewButton->EnableWindow(TRUE);
    m_files.FillList();
}

CString CNaviWidgetCompList2::GetFolder() const
{
    return m_files.GetFolder();
}

void CNaviWidgetCompList2::OnFolderSelChange()
{
    m_files.OnSelChange();
}

void CNaviWidgetCompList2::OnFolderKillFocus()
{
    m_files.OnKillFocus();
}

void CNaviWidgetCompList2::OnListSelChange()
{
    const int sel = m_list->GetCurSel();
    if (sel < 0)
        return;
    if (m_keep) {
        *m_keep = sel == 0 ? 1 : 0;
        if (*m_keep)
            return;
    }
    // No test for a folder row is made, as subfolderRows is switched off in the constructor. The
    // tail is the same for both folders.
    m_loaded = LoadRow(GetFolder(), m_files.SelectedRow(), KesEnv::GetTail(KesEnv::TAIL_MOL), *m_molecule);
}

void CNaviWidgetCompList2::OnView()
{
    ViewMolecule(*m_molecule);
}

} // namespace velt::builddlg
