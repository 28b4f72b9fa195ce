/*
 * Lets the user choose a crystal file from the system, private or a browsed folder, and loads it
 * into m_crystal as soon as its row is selected. FolderFileList runs the folder box and the list,
 * and calls back through onFilled into OnListSelChange, which loads the file, redraws the preview
 * and fills the cell fields. UpdateDataEx lets the page be left only with a loaded file and,
 * outside chain mode, with angles that match the document's system.
 */
#include "VeltBuildingDialogs/CNaviCellLayerFilePg.h"

#include "VeltBuilding/ComponentFiles.h"
#include "VeltBuilding/ComponentFolders.h"
#include "VeltBuilding/LayeredCell.h"
#include "VeltBuildingDialogs/BuildingSettings.h"
#include "VeltBuildingDialogs/CNaviWidgetCompList.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"
#include "platform/Resources.h"
#include "platform/ui/DialogTemplate.h"

using velt::db::KesEnv;

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

// Puts a label and its field in one pane so that they stay together in the row. The field is
// read-only because its value comes from the file.
platform::ui::DlgItem CellEdit(UINT id, const char* label)
{
    return {0, Ctl::Pane, "", 0, {{{0, Ctl::Static, label}, {id, Ctl::Edit, "", ES_READONLY, {}, 90}}}};
}

const bool registeredNaviCellLayerFilePg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CNaviCellLayerFilePg::IDD,
     "Crystal File",
     true,
     {{{0,
        Ctl::Pane,
        "",
        0,
        {{{CNaviCellLayerFilePg::IDC_FOLDER, Ctl::Combo, "", 0, {}, 240}},
         {{CNaviCellLayerFilePg::IDC_LIST, Ctl::List, "", 0, {}, 240, 200}},
         {{CNaviCellLayerFilePg::IDC_ANGLES, Ctl::Edit, "", ES_READONLY, {}, 240}}}},
       {CNaviCellLayerFilePg::IDC_FRAME,
        Ctl::Group,
        "Preview",
        0,
        {{{CNaviCellLayerFilePg::IDC_PREVIEW_AREA, Ctl::Picture, "", 0, {}, 220, 220}}}}},
      {CellEdit(CNaviCellLayerFilePg::IDC_A, "a (Å):"), CellEdit(CNaviCellLayerFilePg::IDC_B, "b (Å):"),
       CellEdit(CNaviCellLayerFilePg::IDC_C, "c (Å):")},
      {CellEdit(CNaviCellLayerFilePg::IDC_ALPHA, "alpha:"), CellEdit(CNaviCellLayerFilePg::IDC_BETA, "beta:"),
       CellEdit(CNaviCellLayerFilePg::IDC_GAMMA, "gamma:")}}});

CString LayerFileText(UINT id)
{
    return platform::LoadResourceString(id);
}

} // namespace

CNaviCellLayerFilePg::CNaviCellLayerFilePg(velt::doc::CZepDoc* doc, CWnd* parent)
    : CSuperPropDlg(IDD, parent), m_strFolder(LayerFileText(IDS_FOLDER_SYSTEM)),
      m_strSystemDir(KesEnv::GetDir(KesEnv::DIR_MCR)), m_strPrivateDir(KesEnv::GetDir(KesEnv::DIR_PRV_MCR)),
      m_strSettingsKey(kMcrRefDir), m_doc(doc)
{
}

CNaviCellLayerFilePg::~CNaviCellLayerFilePg() = default;

// Call this before OnInitDialog. GetFolder reads the directories each time, but the settings key
// is copied into m_files once, so a later call would change the folders and leave the old key in
// use.
void CNaviCellLayerFilePg::UsePolymerFolders()
{
    m_strSystemDir = KesEnv::GetDir(KesEnv::DIR_POLYMER);
    m_strPrivateDir = KesEnv::GetDir(KesEnv::DIR_PRV_POLYMER);
    m_strSettingsKey = kPolyRefDir;
}

// m_strFolder holds either the displayed name of a fixed entry or a directory. The names are
// compared with the same resource strings that fill the folder box, and other text is returned
// unchanged as the directory.
CString CNaviCellLayerFilePg::GetFolder() const
{
    if (m_strFolder == LayerFileText(IDS_FOLDER_SYSTEM))
        return m_strSystemDir;
    if (m_strFolder == LayerFileText(IDS_FOLDER_PRIVATE))
        return m_strPrivateDir;
    return m_strFolder;
}

BOOL CNaviCellLayerFilePg::OnInitDialog()
{
    CSuperPropDlg::OnInitDialog();
    m_files = std::make_unique<FolderFileList>(GetDlgItemAs<CComboBox>(IDC_FOLDER), GetDlgItemAs<CListBox>(IDC_LIST),
                                               &m_strFolder, &m_nComboIndex);
    m_files->SetEntries(
        {LayerFileText(IDS_FOLDER_SYSTEM), LayerFileText(IDS_FOLDER_PRIVATE), LayerFileText(IDS_FOLDER_BROWSE)}, 2);
    // The argument is ignored: the answer is always for the folder now in m_strFolder.
    m_files->resolve = [this](const CString&) { return GetFolder(); };
    m_files->tail = KesEnv::GetTail(KesEnv::TAIL_BDL).str();
    m_files->settingsKey = m_strSettingsKey;
    m_files->onFilled = [this] { OnListSelChange(); };
    m_files->InitEntries();
    m_files->SelectFolderEntry(GetBuildingSetting(m_strSettingsKey, LayerFileText(IDS_FOLDER_SYSTEM)));
    m_preview.CreateOver(this, IDC_PREVIEW_AREA);
    // The angles are not checked in chain mode, so their result field is hidden.
    if (m_nMode == MODE_CHAIN)
        if (CWnd* angles = GetDlgItem(IDC_ANGLES))
            angles->ShowWindow(SW_HIDE);
    // Comes last because onFilled leads to OnListSelChange, which needs m_files complete and draws
    // in the preview created above.
    m_files->OnSelChange();
    return TRUE;
}

// Returns the literal "OK" when no angle differs, and UpdateDataEx compares with that exact word,
// so it must not be translated. Otherwise the index picks both the message and the system's angle:
// 1 gives IDS_ALPHA_DIFFERS + 1 and system.beta. The three message ids must therefore be
// consecutive, in the order alpha, beta, gamma.
CString CNaviCellLayerFilePg::AngleCheckText() const
{
    const velt::db::DbMolCrystal& system = m_doc->GetSystem();
    const int which = velt::building::FirstUnequalAngle(m_crystal, system);
    if (which < 0)
        return "OK";
    const double angles[3] = {system.alpha, system.beta, system.gamma};
    return platform::FormatC(LayerFileText(IDS_ALPHA_DIFFERS + static_cast<UINT>(which)).GetString(), angles[which])
        .c_str();
}

void CNaviCellLayerFilePg::OnListSelChange()
{
    // With no row or a folder row, the crystal loaded before and m_loaded stay as they are. That
    // is why UpdateDataEx looks at the row before it looks at m_loaded.
    const CString row = m_files->SelectedRow();
    if (row.IsEmpty() || velt::building::IsFolderRow(row.str()))
        return;
    const std::string path = velt::building::ComponentFilePath(GetFolder().str(), row.str(), m_files->tail);
    m_loaded = velt::building::LoadCrystalFile(path, m_crystal);
    if (!m_loaded)
        // A damaged file is no choice: the page cannot be left with it.
        m_crystal = velt::db::KesDbMolCrystal();
    // The preview draws the crystal's molecules: it is rebuilt on every change.
    m_preview.SetCrystal(&m_crystal, FALSE);
    m_preview.Init();
    m_preview.Draw();
    const double values[6] = {m_crystal.a, m_crystal.b, m_crystal.c, m_crystal.alpha, m_crystal.beta, m_crystal.gamma};
    // The six field ids must be consecutive and in the order of values: i = 3 writes alpha to
    // IDC_A + 3. After a failed load the fields are emptied, so that the default crystal's numbers
    // are not shown.
    for (UINT i = 0; i < 6; ++i)
        SetDlgItemText(IDC_A + i, m_loaded ? platform::FormatC("%f", values[i]).c_str() : "");
    if (m_nMode == MODE_LAYER)
        SetDlgItemText(IDC_ANGLES, m_loaded ? AngleCheckText() : CString());
    // The message comes after the fields are cleared, so the page behind the box no longer shows
    // the previous file's values.
    if (!m_loaded)
        AfxMessageBox(IDS_MSG_CRYSTAL_UNREADABLE, MB_OK | MB_ICONEXCLAMATION);
}

int CNaviCellLayerFilePg::UpdateDataEx(int save)
{
    if (!save)
        return 1;
    if (!m_files)
        return 0;
    // The page stays until a file is chosen: the user is told why.
    if (m_files->SelectedRow().IsEmpty() || m_files->IsFolderRowSelected()) {
        AfxMessageBox(m_nMode == MODE_CHAIN ? kChooseChainFile : kChooseCrystalFile, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    // No message is needed here, because OnListSelChange reported the failure when the row was
    // selected.
    if (!m_loaded)
        return 0;
    if (m_nMode == MODE_CHAIN)
        return 1;
    const CString check = AngleCheckText();
    if (check != "OK") {
        AfxMessageBox(check, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

BOOL CNaviCellLayerFilePg::OnCommand(UINT id, UINT code)
{
    if (m_files && id == IDC_FOLDER && (code == CBN_SELCHANGE || code == CBN_KILLFOCUS)) {
        if (code == CBN_SELCHANGE)
            m_files->OnSelChange();
        else
            m_files->OnKillFocus();
        return TRUE;
    }
    if (m_files && id == IDC_LIST && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        if (code == LBN_SELCHANGE)
            OnListSelChange();
        else
            m_files->OnDblClk();
        return TRUE;
    }
    return CSuperPropDlg::OnCommand(id, code);
}

} // namespace velt::builddlg
