/*
 * Lets the user pick the kind of system to build and, where needed, the file or polymer type it
 * starts from. SelectKind is the centre: it sets the radio buttons, shows the matching lists,
 * fills them and starts a preview. Changes in the lists reach OnCommand, which refills the
 * dependent list or calls PreviewFile. On saving, UpdateDataEx turns the selection into m_strName
 * and m_strFolder, or m_nPolymer, and returns 0 if a needed row is not selected.
 */
#include "VeltBuildingDialogs/CNaviCellTopPg.h"

#include "VeltBuilding/ComponentFiles.h"
#include "VeltBuilding/ComponentFolders.h"
#include "VeltBuildingDialogs/CellWizards.h"
#include "platform/ui/Application.h"
#include "VeltBuildingDialogs/CNaviWidgetCompList.h"
#include "VeltDB/KesEnv.h"
#include "VeltWD/TreeCtrlEx.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/ui/DialogTemplate.h"

#include <QListWidget>

using velt::db::KesEnv;

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

// The position in this array is the kind number. SelectKind uses that number for kDescriptions and
// kPreviewNames as well, so the three arrays must keep the order of the KIND_ constants.
constexpr UINT kButtons[6] = {CNaviCellTopPg::IDC_BLANK,    CNaviCellTopPg::IDC_RANDOM,
                              CNaviCellTopPg::IDC_TEMPLATE, CNaviCellTopPg::IDC_CRYSTAL,
                              CNaviCellTopPg::IDC_POLYMER,  CNaviCellTopPg::IDC_LIQUID_CRYSTAL};
// The ids follow the kinds and not their own numbers: Random takes 6063 and Template 6062.
constexpr UINT kDescriptions[6] = {6061, 6063, 6062, 6064, 6067, 6068};
// The preview systems of the kinds without a file of their own.
constexpr const char* kPreviewNames[6] = {"Blank", "Random", "", "", "", "Lcrystal"};
constexpr UINT kMsgCrystalUnreadable = 202;
constexpr UINT kUserTemplates = 5105;

// Initializing this constant registers the layout during static initialization. The labels 1311
// and 1312 have ids because SelectKind greys them together with the template lists. The crystal
// group and the polymer list start hidden and take the place of the template group when their kind
// is chosen.
const bool registeredNaviCellTopPg = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CNaviCellTopPg::IDD,
     "Kind of System",
     true,
     {{{0,
        Ctl::Pane,
        "",
        0,
        {{{CNaviCellTopPg::IDC_BLANK, Ctl::Radio, "Blan&k Cell", WS_GROUP}},
         {{CNaviCellTopPg::IDC_RANDOM, Ctl::Radio, "&Random Cell"}},
         {{CNaviCellTopPg::IDC_TEMPLATE, Ctl::Radio, "&Template"}},
         {{CNaviCellTopPg::IDC_CRYSTAL, Ctl::Radio, "&Crystal Database"}},
         {{CNaviCellTopPg::IDC_POLYMER, Ctl::Radio, "&Polymer"}},
         {{CNaviCellTopPg::IDC_LIQUID_CRYSTAL, Ctl::Radio, "&Liquid Crystal"}},
         {{0, Ctl::Stretch}}}},
       {0,
        Ctl::Pane,
        "",
        0,
        {{{CNaviCellTopPg::IDC_TEMPLATE_GROUP,
           Ctl::Pane,
           "",
           0,
           {{{1311, Ctl::Static, "Folders"}, {1312, Ctl::Static, "Templates"}},
            {{CNaviCellTopPg::IDC_TEMPLATE_FOLDERS, Ctl::List, "", 0, {}, 150, 180},
             {CNaviCellTopPg::IDC_TEMPLATE_FILES, Ctl::List, "", 0, {}, 150, 180}}}}},
         {{CNaviCellTopPg::IDC_CRYSTAL_GROUP,
           Ctl::Pane,
           "",
           CTL_HIDDEN,
           {{{1314, Ctl::Static, "Folders"}, {1315, Ctl::Static, "Crystals"}},
            {{CNaviCellTopPg::IDC_CRYSTAL_TREE, Ctl::Tree, "", 0, {}, 150, 180},
             {CNaviCellTopPg::IDC_CRYSTAL_FILES, Ctl::List, "", 0, {}, 150, 180}}}}},
         {{CNaviCellTopPg::IDC_POLYMER_KINDS, Ctl::List, "", CTL_HIDDEN, {}, 300, 80}},
         {{CNaviCellTopPg::IDC_DESCRIPTION, Ctl::MultiEdit, "", ES_READONLY, {}, 300, 60}}}},
       {CNaviCellTopPg::IDC_FRAME,
        Ctl::Group,
        "Preview",
        0,
        {{{CNaviCellTopPg::IDC_PREVIEW_AREA, Ctl::Picture, "", 0, {}, 200, 200}}}}}}});

CString TopText(UINT id)
{
    return platform::LoadResourceString(id);
}

// An empty result stands for a missing list or no current row; UpdateDataEx uses that to refuse
// the page.
CString SelectedText(const CListBox* list)
{
    CString text;
    if (list && list->GetCurSel() >= 0)
        list->GetText(list->GetCurSel(), text);
    return text;
}

// Selects the first title but draws nothing; the callers check the count and preview that row
// themselves.
void FillTitles(CListBox* list, const std::string& folder)
{
    list->ResetContent();
    for (const std::string& t : velt::building::ListFileTitles(folder, KesEnv::GetTail(KesEnv::TAIL_BDL).str()))
        list->AddString(t.c_str());
    if (list->GetCount() > 0)
        list->SetCurSel(0);
}

} // namespace

CNaviCellTopPg::CNaviCellTopPg(CWnd* parent)
    : CSuperPropDlg(IDD, parent), m_strTail(KesEnv::GetTail(KesEnv::TAIL_BDL))
{
}

BOOL CNaviCellTopPg::OnInitDialog()
{
    CSuperPropDlg::OnInitDialog();
    BindControl(IDC_CRYSTAL_TREE, m_tree);
    m_preview.CreateOver(this, IDC_PREVIEW_AREA);
    if (auto* polymers = GetDlgItemAs<CListBox>(IDC_POLYMER_KINDS)) {
        // The order of these rows matters: SelectKind previews the amorphous cell for row 1 and
        // the infinite chain otherwise, and UpdateDataEx stores the row number in m_nPolymer.
        polymers->AddString(TopText(6400));
        polymers->AddString(TopText(6450));
        polymers->SetCurSel(0);
        // The template and crystal lists follow every move of their current
        // row, by mouse or keyboard; the polymer list answers clicks only.
        if (auto* l = qobject_cast<QListWidget*>(polymers->GetWidget()))
            QObject::connect(l, &QListWidget::itemClicked, l, platform::ui::Guarded([this] { OnPolymerClicked(); }));
    }
    // Kinds whose builder the program lacks cannot be chosen.
    for (int k = 0; k < 6; ++k)
        if (CWnd* b = GetDlgItem(kButtons[k]))
            b->EnableWindow(IsCellKindBuilt(k) ? TRUE : FALSE);
    // SelectKind fills lists and draws a preview, so it runs after the tree is bound, the preview
    // created and the polymer row set.
    SelectKind(IsCellKindBuilt(KIND_TEMPLATE) ? KIND_TEMPLATE : KIND_POLYMER);
    return TRUE;
}

void CNaviCellTopPg::SelectKind(int kind)
{
    if (kind < 0 || kind > 5)
        return;
    m_nKind = kind;
    for (int k = 0; k < 6; ++k)
        if (auto* b = GetDlgItemAs<CButton>(kButtons[k]))
            b->SetCheck(k == kind ? 1 : 0);
    SetDlgItemText(IDC_DESCRIPTION, TopText(kDescriptions[kind]));
    const bool crystal = kind == KIND_CRYSTAL, polymer = kind == KIND_POLYMER;
    // Blank, random and liquid crystal cells keep the template group in view, but its lists are
    // greyed and emptied below.
    if (CWnd* w = GetDlgItem(IDC_TEMPLATE_GROUP))
        w->ShowWindow(!crystal && !polymer ? SW_SHOW : SW_HIDE);
    if (CWnd* w = GetDlgItem(IDC_CRYSTAL_GROUP))
        w->ShowWindow(crystal ? SW_SHOW : SW_HIDE);
    if (CWnd* w = GetDlgItem(IDC_POLYMER_KINDS))
        w->ShowWindow(polymer ? SW_SHOW : SW_HIDE);
    const bool templates = kind == KIND_TEMPLATE;
    for (UINT id : {UINT(IDC_TEMPLATE_FOLDERS), UINT(IDC_TEMPLATE_FILES), 1311u, 1312u})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(templates ? TRUE : FALSE);
    if (templates) {
        FillTemplateFolders();
    } else if (crystal) {
        FillCrystalTree();
    } else {
        // Old template rows must go, or the greyed lists would still show a selection that has no
        // part in this kind.
        GetDlgItemAs<CListBox>(IDC_TEMPLATE_FOLDERS)->ResetContent();
        GetDlgItemAs<CListBox>(IDC_TEMPLATE_FILES)->ResetContent();
        if (polymer) {
            const int sel = GetDlgItemAs<CListBox>(IDC_POLYMER_KINDS)->GetCurSel();
            PreviewFile(KesEnv::GetDir(KesEnv::DIR_BITMAP), sel == 1 ? "Amorphous Cell" : "Infinite Chain", true);
        } else {
            // The template, crystal and polymer kinds are handled above, so the empty names in
            // kPreviewNames are not reached here.
            PreviewFile(KesEnv::GetDir(KesEnv::DIR_BITMAP), kPreviewNames[kind], true);
        }
    }
}

void CNaviCellTopPg::FillTemplateFolders()
{
    auto* folders = GetDlgItemAs<CListBox>(IDC_TEMPLATE_FOLDERS);
    folders->ResetContent();
    for (const std::string& sub : velt::building::ListSubfolders(KesEnv::GetDir(KesEnv::DIR_TEMPLATE).str()))
        folders->AddString(sub.c_str());
    // The user's own templates are one extra entry after the subfolders. It is recognised later by
    // its text, so the same string resource has to be used for adding and comparing.
    folders->AddString(TopText(kUserTemplates));
    folders->SetCurSel(0);
    FillTemplateFiles();
}

void CNaviCellTopPg::FillTemplateFiles()
{
    const CString entry = SelectedText(GetDlgItemAs<CListBox>(IDC_TEMPLATE_FOLDERS));
    // A subfolder entry "A" gives the template directory plus "/A", while the user entry stands
    // for the private directory itself.
    const CString folder = entry == TopText(kUserTemplates) ? KesEnv::GetDir(KesEnv::DIR_PRV_TEMPLATE)
                                                            : KesEnv::GetDir(KesEnv::DIR_TEMPLATE) + "/" + entry;
    auto* files = GetDlgItemAs<CListBox>(IDC_TEMPLATE_FILES);
    FillTitles(files, folder.str());
    // An empty folder leaves the previous preview standing.
    if (files->GetCount() > 0)
        PreviewFile(folder, SelectedText(files), false);
}

void CNaviCellTopPg::FillCrystalTree()
{
    velt::wd::CTreeCtrlEx* tree = &m_tree;
    tree->DeleteAllItems();
    const CString roots[2] = {KesEnv::GetDir(KesEnv::DIR_MCR), KesEnv::GetDir(KesEnv::DIR_PRV_MCR)};
    const UINT texts[2] = {IDS_FOLDER_SYSTEM, IDS_FOLDER_PRIVATE};
    for (int i = 0; i < 2; ++i) {
        HTREEITEM root = tree->InsertItem(TopText(texts[i]));
        tree->CreateDirectories(root, roots[i]);
        // TreeFolder climbs until it meets one of these two items, so they must be renewed
        // whenever the tree is rebuilt.
        m_roots[i] = root;
    }
    tree->SelectItem(static_cast<HTREEITEM>(m_roots[0]));
    FillCrystalFiles();
}

// Builds the path from the selected item upwards. With "b" selected under "a" under the system
// root, below grows from "/b" to "/a/b", and the result is the system crystal directory plus
// "/a/b". No selection gives an empty string, which UpdateDataEx treats as nothing chosen.
CString CNaviCellTopPg::TreeFolder() const
{
    const CTreeCtrl* tree = &m_tree;
    HTREEITEM item = m_tree.GetWidget() ? tree->GetSelectedItem() : nullptr;
    if (!item)
        return CString();
    CString below;
    while (item && item != m_roots[0] && item != m_roots[1]) {
        below = "/" + tree->GetItemText(item) + below;
        item = tree->GetParentItem(item);
    }
    const CString root = item == m_roots[1] ? KesEnv::GetDir(KesEnv::DIR_PRV_MCR) : KesEnv::GetDir(KesEnv::DIR_MCR);
    return root + below;
}

void CNaviCellTopPg::FillCrystalFiles()
{
    auto* files = GetDlgItemAs<CListBox>(IDC_CRYSTAL_FILES);
    const CString folder = TreeFolder();
    FillTitles(files, folder.str());
    if (files->GetCount() > 0)
        PreviewFile(folder, SelectedText(files), false);
}

// With quiet set, a file that cannot be read is passed over without a message. SelectKind asks for
// this with the stock preview pictures, while files from the user's lists are reported.
void CNaviCellTopPg::PreviewFile(const CString& folder, const CString& name, bool quiet)
{
    // Reading into a local first means a failed load leaves m_system and the picture as they were.
    velt::db::KesDbMolCrystal read;
    const std::string path = velt::building::ComponentFilePath(folder.str(), name.str(), m_strTail.str());
    if (!velt::building::LoadCrystalFile(path, read)) {
        if (!quiet)
            AfxMessageBox(kMsgCrystalUnreadable, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The drawable lets go of the old system before it is replaced.
    m_preview.SetCrystal(nullptr, FALSE);
    m_system = read;
    // The preview works on the member and not on the local, which is gone when this method
    // returns.
    m_preview.SetCrystal(&m_system, FALSE);
    m_preview.Init();
    m_preview.Draw();
}

void CNaviCellTopPg::OnPolymerClicked()
{
    // Choosing the same kind again redraws the preview for the row just clicked. Clicks are
    // ignored while another kind is active.
    if (m_nKind == KIND_POLYMER)
        SelectKind(KIND_POLYMER);
}

int CNaviCellTopPg::UpdateDataEx(int save)
{
    // Loading needs no work here, since OnInitDialog and SelectKind keep the controls filled.
    if (!save)
        return 1;
    switch (m_nKind) {
    case KIND_TEMPLATE: {
        const CString entry = SelectedText(GetDlgItemAs<CListBox>(IDC_TEMPLATE_FOLDERS));
        const CString file = SelectedText(GetDlgItemAs<CListBox>(IDC_TEMPLATE_FILES));
        if (entry.IsEmpty() || file.IsEmpty())
            return 0;
        if (entry == TopText(kUserTemplates)) {
            m_strName = file;
            m_strFolder = KesEnv::GetDir(KesEnv::DIR_PRV_TEMPLATE);
        } else {
            // The subfolder travels in the name: entry "A" and file "x" give "A/x" below the
            // template directory. A user template has the bare file name and the private
            // directory.
            m_strName = entry + "/" + file;
            m_strFolder = KesEnv::GetDir(KesEnv::DIR_TEMPLATE);
        }
        return 1;
    }
    case KIND_CRYSTAL: {
        const CString file = SelectedText(GetDlgItemAs<CListBox>(IDC_CRYSTAL_FILES));
        const CString folder = TreeFolder();
        if (file.IsEmpty() || folder.IsEmpty())
            return 0;
        m_strName = file;
        m_strFolder = folder;
        return 1;
    }
    // Both kinds take the row of the polymer list, which OnInitDialog sets to 0 and which keeps
    // its row while hidden.
    case KIND_POLYMER:
    case KIND_LIQUID_CRYSTAL: {
        const int sel = GetDlgItemAs<CListBox>(IDC_POLYMER_KINDS)->GetCurSel();
        if (sel < 0)
            return 0;
        m_nPolymer = sel;
        return 1;
    }
    // Blank and random cells need no file or row from this page.
    default: return 1;
    }
}

BOOL CNaviCellTopPg::OnCommand(UINT id, UINT code)
{
    for (int k = 0; k < 6; ++k)
        if (id == kButtons[k] && code == BN_CLICKED) {
            SelectKind(k);
            return TRUE;
        }
    switch (id) {
    case IDC_TEMPLATE_FOLDERS:
        if (code == LBN_SELCHANGE)
            FillTemplateFiles();
        return TRUE;
    case IDC_TEMPLATE_FILES:
        if (code == LBN_SELCHANGE) {
            const CString entry = SelectedText(GetDlgItemAs<CListBox>(IDC_TEMPLATE_FOLDERS));
            // The folder is worked out as in FillTemplateFiles, so a change to one must be made in
            // the other.
            const CString folder = entry == TopText(kUserTemplates)
                ? KesEnv::GetDir(KesEnv::DIR_PRV_TEMPLATE)
                : KesEnv::GetDir(KesEnv::DIR_TEMPLATE) + "/" + entry;
            PreviewFile(folder, SelectedText(GetDlgItemAs<CListBox>(IDC_TEMPLATE_FILES)), false);
        }
        return TRUE;
    case IDC_CRYSTAL_FILES:
        if (code == LBN_SELCHANGE)
            PreviewFile(TreeFolder(), SelectedText(GetDlgItemAs<CListBox>(IDC_CRYSTAL_FILES)), false);
        return TRUE;
    // Clicks in this list arrive through the itemClicked connection made in OnInitDialog, so its
    // notifications simply end here.
    case IDC_POLYMER_KINDS: return TRUE;
    default: break;
    }
    if (id == IDC_CRYSTAL_TREE && code == TVN_SELCHANGED) {
        FillCrystalFiles();
        return TRUE;
    }
    return CSuperPropDlg::OnCommand(id, code);
}

} // namespace velt::builddlg
