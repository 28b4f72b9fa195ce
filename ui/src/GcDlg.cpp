/*
 * A dialog that shows a single molecule or crystal and, when editable, lets the user load, paste,
 * change and save a molecule. It owns the data objects and the drawables built on them, and the
 * base class draws whichever drawable is set as displayed. File import and paste both read into a
 * fresh molecule and meet in ShowNewMolecule, which swaps the data, rebuilds the drawable and
 * marks the content unsaved. Menu commands arrive in OnCommand, and those that change the display
 * bring the check marks up to date afterwards.
 */
#include "VeltWD/GcDlg.h"

#include "Messages.h"
#include "VeltBS/FileStream.h"
#include "VeltBS/FsException.h"
#include "VeltDB/DbAtomV.h"
#include "VeltDB/StructureFiles.h"
#include "VeltDB/UDataTransEx.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/Renderer.h"
#include "VeltWD/ContextMenu.h"
#include "VeltWD/EspMsgDlg.h"
#include "VeltWD/PropertyChargeDlg.h"
#include "VeltWD/SaveMolDlg.h"
#include "VeltWD/UnitedMsgDlg.h"
#include "platform/File.h"
#include "platform/ui/CommonDialogs.h"

#include <QAction>
#include <QDialog>
#include <QLayout>
#include <QMenuBar>

#include <filesystem>
#include <sstream>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace velt::wd {

using velt::wd::VwdMessage;

// Shared by all dialogs of this class, so names given to pasted molecules go on counting from one
// dialog to the next.
int CGcDlg::m_nMopacCount = 0;

namespace {

using platform::ui::Ctl;

const bool registeredGcDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD", {CGcDlg::IDD, "Molecule", false, {{{CKesDlg::IDC_GLAREA, Ctl::Pane, "", 0, {}, 400, 360}}}});

const Color4V kCellColour(0.0f, 1.0f, 0.0f, 1.0f);

bool HasBlank(const CString& s)
{
    return s.Find(' ') >= 0;
}

} // namespace

CGcDlg::CGcDlg(CWnd* parent) : CKesDlg(IDD, parent)
{
    // The drawables are built on data objects that are members of the dialog, so both live equally
    // long. The molecule is what is displayed until another drawable is set.
    m_gcMol.Create(&m_dbMol);
    m_gcCry.Create(&m_dbCry, kCellColour, 1.0f, GcComp::SHAPE_0);
    m_gcMcr.Create(&m_dbMcr, kCellColour, 1.0f, GcComp::SHAPE_0);
    SetDisplayed(&m_gcMol);
    GetViewing()->OnRotatef();
}

CGcDlg::~CGcDlg()
{
    // The drawables are members and are destroyed before the base class, which must not be left
    // holding a pointer to one of them.
    SetDisplayed(nullptr);
}

void CGcDlg::SetGc(GcComp* comp)
{
    SetDisplayed(comp);
}
// Rebuilds the drawable from the molecule data and has to run after that data is replaced. It does
// not change what is displayed; SetGcMol does that.
void CGcDlg::CreateGcMol()
{
    m_gcMol.Create(&m_dbMol);
}
void CGcDlg::SetGcMol()
{
    SetDisplayed(&m_gcMol);
}
void CGcDlg::CreateGcCry()
{
    m_gcCry.Create(&m_dbCry, kCellColour, 1.0f, GcComp::SHAPE_0);
}
void CGcDlg::SetGcCry()
{
    SetDisplayed(&m_gcCry);
}
void CGcDlg::CreateGcMcr()
{
    m_gcMcr.Create(&m_dbMcr, kCellColour, 1.0f, GcComp::SHAPE_0);
}
void CGcDlg::SetGcMcr()
{
    SetDisplayed(&m_gcMcr);
}

BOOL CGcDlg::OnInitDialog()
{
    CKesDlg::OnInitDialog();
    SetWindowText(m_strCaption.GetString());
    // Without a layout there is no menu bar. The action map then stays empty, and CheckMenu and
    // IsMenuChecked cope with that.
    if (GetWidget() && GetWidget()->layout()) {
        auto* bar = new QMenuBar(GetWidget());
        m_menuActions = velt::wd::BuildMenuBar(bar, m_nEditable ? IDR_EDITABLE : IDR_VIEWER, this);
        // Qt ignores setChecked on an action that is not checkable, so the check marks depend on
        // this.
        for (auto& [id, action] : m_menuActions)
            action->setCheckable(true);
        GetWidget()->layout()->setMenuBar(bar);
    }
    UpdateMenu();
    // A newly opened dialog counts as saved, so closing it at once does not ask. ShowNewMolecule
    // clears the mark.
    m_nSaved = 1;
    Init();
    Draw();
    return TRUE;
}

void CGcDlg::Init()
{
    CKesDlg::Init();
    // The projection is fitted after the base class has done its part, each time the scene is
    // initialized.
    GetScene().FitProjection();
}

void CGcDlg::Draw()
{
    if (GcComp* comp = GetDisplayed()) {
        int counter = 1;
        // Numbering starts again at 1 for each draw, so the numbers do not grow from one draw to
        // the next.
        comp->NumberSubComp(counter);
        comp->DescendAll();
    }
    CKesDlg::Draw();
}

void CGcDlg::CheckMenu(UINT id, int on)
{
    const auto it = m_menuActions.find(id);
    // The editable and the viewer menu may differ in their entries, so an id that is not in the
    // map is ignored.
    if (it != m_menuActions.end())
        it->second->setChecked(on != 0);
}

int CGcDlg::IsMenuChecked(UINT id) const
{
    const auto it = m_menuActions.find(id);
    return it != m_menuActions.end() && it->second->isChecked();
}

void CGcDlg::UpdateMenu()
{
    // With nothing displayed the entries that depend on the drawable keep their marks; those for
    // background and mouse mode are still updated.
    if (const GcComp* comp = GetDisplayed()) {
        CheckMenu(ID_NUMBER, comp->IsNumberEnabled());
        CheckMenu(ID_NAME, comp->IsNameEnabled());
        CheckMenu(ID_MATERIAL, comp->IsMaterialEnabled());
        // At most one of the style entries is checked. A style without an entry here, such as 5,
        // leaves them all unchecked.
        const int style = comp->GetStyle();
        CheckMenu(ID_SYMBOL, style == 0);
        CheckMenu(ID_SKELETON, style == 1);
        CheckMenu(ID_WIREFRAME, style == 2);
        CheckMenu(ID_SOLID, style == 3);
        CheckMenu(ID_SPACEFILL, style == 4);
        CheckMenu(ID_LINE, style == 6);
    }
    const Color4V bg = GetRenderer()->GetBackgroundColor();
    // The colours are compared exactly, so a background that is neither pure black nor pure white
    // leaves both entries unchecked.
    CheckMenu(ID_BACK_BLACK, bg.r == 0 && bg.g == 0 && bg.b == 0 && bg.a == 1);
    CheckMenu(ID_BACK_WHITE, bg.r == 1 && bg.g == 1 && bg.b == 1 && bg.a == 1);
    const int mode = GetViewing()->GetViewMode();
    CheckMenu(ID_SELECT, mode == VIEW_SELECT);
    CheckMenu(ID_ROTATE_F, mode == VIEW_ROTATE_F);
    CheckMenu(ID_MOVE_F, mode == VIEW_MOVE_F);
    CheckMenu(ID_SCALE, mode == VIEW_SCALE);
    // Paste only when a molecule is on the clipboard.
    const auto paste = m_menuActions.find(ID_EDIT_PASTE);
    // These are the same five formats that OnEditPaste tries, so the entry is enabled just when a
    // paste has something to read. The two lists must be kept alike.
    if (paste != m_menuActions.end())
        paste->second->setEnabled(UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_MOLECULE) ||
                                  UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_MOPAC) ||
                                  UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_MOPAC1) ||
                                  UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_MOPAC2) ||
                                  UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_MDLCT));
}

BOOL CGcDlg::OnCommand(UINT id, UINT code)
{
    // Cases that return at once skip the menu update; those that break go on to it. An id unknown
    // here is left to the base class.
    switch (id) {
    case ID_FILE_OPEN: OnFileOpen(); return TRUE;
    case ID_FILE_SAVE: OnFileSave(); return TRUE;
    case ID_EDIT_PASTE: OnEditPaste(); return TRUE;
    case ID_CHARGEMASS: OnChargemass(); return TRUE;
    case ID_CLOSE: OnClose(); return TRUE;
    case ID_RESET: ResetView(); return TRUE;
    case ID_NUMBER: NumberOnOff(); break;
    case ID_NAME: NameOnOff(); break;
    case ID_SYMBOL: SymbolStyle(); break;
    case ID_SKELETON: SkeletonStyle(); break;
    case ID_WIREFRAME: WireframeStyle(); break;
    case ID_SOLID: SolidStyle(); break;
    case ID_SPACEFILL: SpacefillStyle(); break;
    case ID_LINE: LineStyle(); break;
    case ID_MATERIAL: MaterialOnOff(); break;
    case ID_BACK_BLACK: BackBlack(); break;
    case ID_BACK_WHITE: BackWhite(); break;
    case ID_SELECT: Selection(); break;
    case ID_ROTATE_F: RotateF(); break;
    case ID_MOVE_F: MoveF(); break;
    case ID_SCALE: Scale(); break;
    default: return CKesDlg::OnCommand(id, code);
    }
    // Qt flips a checkable action by itself when it is clicked. Choosing the style already in use
    // would therefore uncheck it, and this sets the marks back to the real state.
    UpdateMenu();
    return TRUE;
}

// ----------------------------------------------------------- mouse

void CGcDlg::OnLButtonDown(UINT flags, CPoint point)
{
    // Picking on a press is limited to selection mode. In the other modes the press goes straight
    // to the base class.
    if (!IsWaiting() && GetViewing()->GetViewMode() == VIEW_SELECT) {
        Init();
        if (GcComp* comp = GetDisplayed()) {
            // The mouse point is converted by the scene first, because picking works in the
            // coordinates of the renderer's view.
            const CPoint d = GetScene().Device(point);
            comp->Pick(GetRenderer(), GetRenderer()->GetView(0, 0), d.x, d.y, 0);
        }
        Init();
        Draw();
    }
    CKesDlg::OnLButtonDown(flags, point);
}

void CGcDlg::OnLButtonUp(UINT flags, CPoint point)
{
    Init();
    if (GcComp* comp = GetDisplayed()) {
        const CPoint d = GetScene().Device(point);
        comp->Pick(GetRenderer(), GetRenderer()->GetView(0, 0), d.x, d.y, (flags & MK_CONTROL) ? 3 : 1);
    }
    Init();
    Draw();
    CKesDlg::OnLButtonUp(flags, point);
}

void CGcDlg::OnRButtonUp(UINT flags, CPoint point)
{
    CKesDlg::OnRButtonUp(flags, point);
    // The menu opens after the base class has handled the release, and only when the dialog allows
    // it and there is a host to place it on.
    if (m_nContMenu && GetHost())
        velt::wd::PopupContextMenu(this, IDR_CONTEXT, 0, point, GetHost());
}

// ----------------------------------------------------------- commands

void CGcDlg::ShowNewMolecule(const KesDbMolecule& molecule, const char* name)
{
    // The drawable lets go of the old atoms before they are freed.
    m_gcMol.Create(nullptr);
    m_dbMol = molecule;
    // A pasted molecule gets the generated name; an imported one passes null and keeps the name it
    // was read with.
    if (name)
        m_dbMol.SetName(name);
    // The rotation is reset and the molecule moved to the origin before the drawable is built, so
    // the drawable starts from the final positions.
    m_dbMol.SetEulerAngle(0, 0, 0);
    m_dbMol.AtZero();
    CreateGcMol();
    SetGcMol();
    // The new content exists just in memory until OnFileSave succeeds, and OnClose asks about it.
    m_nSaved = 0;
    Init();
    Draw();
}

void CGcDlg::OnFileOpen()
{
    KesDbMolecule read;
    // A cancelled or failed import returns before the shown molecule is touched.
    if (!ImportMol(&read, 1, this))
        return;
    ShowNewMolecule(read, nullptr);
}

void CGcDlg::OnFileSave()
{
    if (!m_nEditable)
        return;
    // A cancelled save leaves the mark as it was, so unsaved content stays unsaved.
    if (SaveMol(&m_dbMol, m_strFolder, m_strExtension, m_strFileName))
        m_nSaved = 1;
}

void CGcDlg::OnEditPaste()
{
    using U = UDataTransEx;
    U::UDFORMAT format;
    const char* form = "Mopac~%d";
    // The formats are tried in a fixed order, and the first one on the clipboard wins even if
    // others are there too.
    if (U::IsCbFormAvailable(U::UD_MOLECULE)) {
        format = U::UD_MOLECULE;
        form = "Mol~%d";
    } else if (U::IsCbFormAvailable(U::UD_MOPAC2)) {
        format = U::UD_MOPAC2;
        // When both of these formats are present the user decides: OK keeps UD_MOPAC2, anything
        // else takes UD_MOPAC1.
        if (U::IsCbFormAvailable(U::UD_MOPAC1)) {
            CEspMsgDlg ask(this);
            if (ask.DoModal() != IDOK)
                format = U::UD_MOPAC1;
        }
    } else if (U::IsCbFormAvailable(U::UD_MOPAC1)) {
        format = U::UD_MOPAC1;
    } else if (U::IsCbFormAvailable(U::UD_MOPAC)) {
        format = U::UD_MOPAC;
    } else if (U::IsCbFormAvailable(U::UD_MDLCT)) {
        format = U::UD_MDLCT;
        form = "Mol~%d";
    } else {
        return;
    }
    // The count goes up before the read, so a failed paste uses up a number and the next name
    // skips it. The eighth paste with the Mopac form gives "Mopac~8".
    CString name = FormatString(form, ++m_nMopacCount);
    // Limits the name to 16 characters. The longest Mopac form, six characters and a ten-digit
    // number, just fits.
    name = name.Left(16);
    // A reader that fails leaves its molecule half filled: read into a
    // fresh one and show it only on success.
    KesDbMolecule read;
    U trans;
    BOOL ok = FALSE;
    if (format == U::UD_MOLECULE) {
        Vertex3D centre;
        ok = trans.CbGetData(&read, &centre, format);
    } else {
        CUnitedMsgDlg ask(this);
        // Cancelling this question does not cancel the paste; it means reading with 0 instead of
        // 1.
        const int unite = ask.DoModal() == IDOK ? 1 : 0;
        ok = trans.CbGetData(&read, nullptr, unite, format);
    }
    if (ok)
        ShowNewMolecule(read, name.GetString());
}

void CGcDlg::OnChargemass()
{
    // The first atom in the list that is spotted is edited; further spotted atoms are ignored.
    GcAtomV* atom = nullptr;
    for (GcAtomV* a : m_gcMol.GetAtomList())
        if (a->IsSpotEnabled()) {
            atom = a;
            break;
        }
    if (!atom || !atom->GetDb())
        return;
    velt::wd::CPropertyChargeDlg dlg(this);
    dlg.m_strName = atom->GetDb()->GetName();
    dlg.m_charge = atom->GetDb()->charge;
    dlg.m_mass = atom->GetDb()->mass;
    if (dlg.DoModal() != IDOK)
        return;
    // The values are written to the atom's data, not to the drawable, and not before OK, so
    // cancelling changes nothing.
    atom->GetDb()->charge = dlg.m_charge;
    atom->GetDb()->mass = dlg.m_mass;
}

void CGcDlg::OnClose()
{
    // A dialog that is not editable closes with IDCANCEL. An editable one returns IDOK when its
    // content is saved, and answering No to the question gives IDCANCEL.
    int result = IDCANCEL;
    if (m_nEditable) {
        if (m_nSaved) {
            result = IDOK;
        } else {
            platform::MessageBoxRequest r;
            r.text = VwdLoadString(IDS_ASK_SAVE);
            r.caption = VwdLoadString(IDS_ASK_SAVE_CAPTION);
            r.type = MB_YESNO | MB_ICONQUESTION;
            r.stringId = IDS_ASK_SAVE;
            if (platform::ShowMessageBox(r) == IDYES) {
                OnFileSave();
                result = m_nSaved ? IDOK : IDCANCEL;
            }
        }
    }
    EndDialog(result);
}

// ----------------------------------------------------------- files

int CGcDlg::ImportMolFrom(KesDbMolecule* molecule, const char* path, int unite)
{
    std::string bytes;
    // A null argument is reported in the same way as a file that cannot be read.
    if (!molecule || !path || !velt::db::ReadStructureFile(path, bytes)) {
        VwdMessage(IDS_CANNOT_OPEN);
        return 0;
    }
    std::string ext = std::filesystem::path(path).extension().string();
    // The extension is compared in small letters, so "A.CSF" is read like "a.csf". The cast keeps
    // tolower defined for bytes above 127.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The reader follows from the extension alone and not from the filter chosen in the dialog.
    // Any extension other than .csf is read as an MDL file.
    const bool csf = ext == ".csf";
    // Reading goes into a local molecule, so when the reader throws, the caller's molecule is
    // still unchanged.
    KesDbMolecule read;
    try {
        std::stringstream text(bytes);
        FileStream fs(&text, 512);
        if (csf)
            read.ReadCsf(fs, unite);
        else
            read.ReadMdl(fs, unite);
    } catch (const FsException&) {
        VwdMessage(IDS_READ_ERROR, {VwdLoadString(csf ? IDS_CSF : IDS_MDL).str()});
        return 0;
    }
    *molecule = read;
    molecule->SetEulerAngle(0, 0, 0);
    molecule->AtZero();
    return 1;
}

int CGcDlg::ImportMol(KesDbMolecule* molecule, int filterIndex, CWnd* parent)
{
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY,
                    "MDL Molfiles (*.*)|*.*|Vesca Chemical Sample (*.csf)|*.csf||", parent);
    // Filter indices count from 1 here: 1 preselects the MDL entry and 2 the .csf entry.
    dlg.m_ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
    if (dlg.DoModal() != IDOK)
        return 0;
    const CString path = dlg.GetPathName();
    // Turns away folders and missing files before the user is asked how to read them.
    if (!std::filesystem::is_regular_file(path.GetString())) {
        VwdMessage(IDS_CANNOT_OPEN);
        return 0;
    }
    CUnitedMsgDlg ask(parent);
    const int unite = ask.DoModal() == IDOK ? 1 : 0;
    return ImportMolFrom(molecule, path.GetString(), unite);
}

int CGcDlg::SaveMolAs(KesDbMolecule* molecule, const CString& folder, const CString& extension, const CString& fileName,
                      const CString& molName)
{
    // Here and in the checks below, the comma shows the message and then yields 0 as the result.
    if (fileName.IsEmpty())
        return VwdMessage(IDS_FILENAME_EMPTY), 0;
    if (molName.IsEmpty())
        return VwdMessage(IDS_MOLNAME_EMPTY), 0;
    if (HasBlank(fileName))
        return VwdMessage(IDS_FILENAME_BLANK), 0;
    if (HasBlank(molName))
        return VwdMessage(IDS_MOLNAME_BLANK), 0;
    // The name comes from structure files: it must stay a name in the folder.
    if (fileName.Find('/') >= 0 || fileName.Find('\\') >= 0 || fileName == "." || fileName == "..")
        return VwdMessage(IDS_BAD_FILENAME), 0;
    const std::string path = std::string(folder.GetString()) + "/" + fileName.GetString() + extension.GetString();
    std::error_code ec;
    // The existing file is never replaced; the user has to choose another name. If the test itself
    // fails, it counts as absent and the write below decides.
    if (std::filesystem::exists(path, ec))
        return VwdMessage(IDS_EXISTS), 0;
    // The new name is set on a copy, so a failed write leaves the caller's molecule with its old
    // name.
    KesDbMolecule named(*molecule);
    named.SetName(molName.GetString());
    std::stringstream text;
    try {
        // The molecule is written to memory first, so an error while formatting it happens before
        // the disk is touched.
        FileStream fs(&text, 512);
        named.WriteMoldb(fs);
    } catch (const FsException&) {
        return VwdMessage(IDS_WRITE_ERROR), 0;
    }
    // Written whole under a temporary name: a failure leaves no file that
    // would block the next attempt.
    if (!platform::WriteFileAtomically(path, text.str()))
        return VwdMessage(IDS_CANNOT_CREATE), 0;
    // Renamed only now that the file exists under this name.
    molecule->SetName(molName.GetString());
    return 1;
}

int CGcDlg::SaveMol(KesDbMolecule* molecule, CString folder, CString extension, CString& fileName)
{
    // An empty molecule is not worth a file; the call fails without a message.
    if (!molecule || molecule->GetAtomCount() == 0)
        return 0;
    velt::wd::CSaveMolDlg dlg;
    // The molecule's name is the suggestion for both fields.
    dlg.m_strFileName = molecule->GetName();
    dlg.m_strMolName = molecule->GetName();
    // A refused name or a failed write shows the dialog again with the user's entries still in it.
    // The loop ends with a successful save or with Cancel, and the caller's file name is set only
    // on success.
    for (;;) {
        if (dlg.DoModal() != IDOK)
            return 0;
        if (SaveMolAs(molecule, folder, extension, dlg.m_strFileName, dlg.m_strMolName)) {
            fileName = dlg.m_strFileName;
            return 1;
        }
    }
}

} // namespace velt::wd
