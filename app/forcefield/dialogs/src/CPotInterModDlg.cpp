/*
 * Lets the user pick a potential library from a folder tree or a flat list, and in the
 * intramolecular variant also set how bonded terms are used. The tree's selection is the one that
 * counts: the list copies it, a choice made in the list is carried to the tree, and TakeSelection
 * reads the tree alone. Each list row holds the tree handle of its entry, which links the two
 * views whatever order the rows are in. OnInitDialog must build both views and the
 * handle-to-folder map before a selection can be made.
 */
#include "VeltForcefieldDialogs/CPotInterModDlg.h"

#include "VeltForcefield/PotAssignPages.h"
#include "VeltWD/SortListCtrl.h"
#include "platform/Resources.h"
#include "platform/ui/DataValidation.h"

namespace velt::ffdlg {

using namespace velt::ff;

namespace {

using platform::ui::Ctl;

constexpr UINT kStrCommonRoot = 5346, kStrPersonalRoot = 5347;

// Both templates start with these rows, so the base class finds the same control ids in either
// dialog. Tree and list share one row because ShowView shows just one of them at a time.
std::vector<std::vector<platform::ui::DlgItem>> LibraryRows()
{
    return {{{CPotInterModDlg::IDC_TREE_VIEW, Ctl::Button, "Folders"},
             {CPotInterModDlg::IDC_LIST_VIEW, Ctl::Button, "List"},
             {0, Ctl::Stretch}},
            {{CPotInterModDlg::IDC_TREE, Ctl::Tree, "", 0, {}, 420, 260},
             {CPotInterModDlg::IDC_LIST, Ctl::ListCtrl, "", 0, {}, 420, 260}},
            {{0, Ctl::Static, "Description:"}},
            {{CPotInterModDlg::IDC_DESCRIPTION, Ctl::MultiEdit, "", ES_READONLY, {}, 420, 70}}};
}

std::vector<std::vector<platform::ui::DlgItem>> ButtonRow()
{
    return {{{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}};
}

const bool registeredInter = [] {
    auto rows = LibraryRows();
    for (auto& r : ButtonRow())
        rows.push_back(r);
    return platform::ui::RegisterDialogTemplate("VeltForcefieldDialogs",
                                                {CPotInterModDlg::IDD, "Potential Library", false, std::move(rows)});
}();

const bool registeredIntra = [] {
    auto rows = LibraryRows();
    // WS_GROUP on the first button starts the radio group. DDX_Radio counts from there, so the
    // order of the buttons gives the modes 0, 1 and 2.
    rows.push_back({{CPotIntraModDlg::IDC_MODE_ALL, Ctl::Radio, "All bonded potentials", WS_GROUP},
                    {CPotIntraModDlg::IDC_MODE_NO_STRETCH, Ctl::Radio, "Without bond stretches"},
                    {CPotIntraModDlg::IDC_MODE_NONE, Ctl::Radio, "No bonded potentials"}});
    rows.push_back({{1116, Ctl::Static, "1-4 Lennard-Jones (%):"},
                    {CPotIntraModDlg::IDC_PERCENT1, Ctl::Edit},
                    {1117, Ctl::Static, "1-4 Coulomb (%):"},
                    {CPotIntraModDlg::IDC_PERCENT2, Ctl::Edit}});
    rows.push_back({{CPotIntraModDlg::IDC_FLAG, Ctl::Check, "Use the bonded terms (off: the molecule is held rigid)"}});
    for (auto& r : ButtonRow())
        rows.push_back(r);
    return platform::ui::RegisterDialogTemplate(
        "VeltForcefieldDialogs", {CPotIntraModDlg::IDD, "Intramolecular Potential Library", false, std::move(rows)});
}();

} // namespace

PotLibViewSetting& LibraryViewSetting()
{
    // The choice starts at 0, the folder view, and lasts as long as the program runs. Both dialogs
    // read and write it through the same setting.
    static int memory = 0;
    static PotLibViewSetting setting {[] { return memory; }, [](int v) { memory = v; }};
    return setting;
}

CPotInterModDlg::CPotInterModDlg(CWnd* parent) : CPotInterModDlg(IDD, parent)
{
}

CPotInterModDlg::CPotInterModDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent)
{
    // A derived dialog passes its own template id and does not get this text here. The string
    // serves both as the label of the entry and as the name TakeSelection gives for it.
    if (templateId == IDD)
        m_strNone = platform::LoadResourceString(kStrNoneItem);
}

void CPotInterModDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The exchange started by CDialog::OnInitDialog attaches both controls, so they are ready when
    // the rest of OnInitDialog fills them.
    DDX_Control(dx, IDC_TREE, m_tree);
    DDX_Control(dx, IDC_LIST, m_list);
}

void CPotInterModDlg::AddLibraryRoot(HTREEITEM parent, const PotLibFolder& folder)
{
    // Walks the folders depth first, putting each child below its parent's tree item. A library
    // also gets a list row with its location and its tree handle. m_folders holds plain pointers
    // that own nothing, so the store must keep its folders alive while the dialog uses them.
    for (const auto& child : folder.children) {
        const int image = child->IsLibrary() ? 4 : 0;
        HTREEITEM item = m_tree.InsertItem(child->name, image, image, parent);
        m_folders[item] = child.get();
        AddLibraryRoot(item, *child);
        if (child->IsLibrary()) {
            const int row = m_list.InsertItem(m_list.GetItemCount(), child->name);
            m_list.SetItemText(row, 1, m_store.GetLocation(child.get()));
            m_list.SetItemData(row, reinterpret_cast<LPARAM>(item));
        }
    }
}

BOOL CPotInterModDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The dialog object may be shown more than once, so old items, rows and map entries go first:
    // the handles kept in them belong to deleted tree items. Icons and columns are added only if
    // there are none yet.
    m_tree.DeleteAllItems();
    if (m_images.GetImageCount() == 0)
        m_images.CreateIcons();
    // The images are used by number: 0 for a folder, 1 for the common root, 2 for the personal
    // root, 3 for the none entry, 4 for a library or the combined entry.
    m_tree.SetImageList(&m_images);
    m_folders.clear();
    m_list.DeleteAllItems();
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    if (m_list.GetColumnCount() == 0) {
        m_list.InsertColumn(0, platform::LoadResourceString(kStrColLibName), LVCFMT_LEFT, 100);
        m_list.InsertColumn(1, platform::LoadResourceString(kStrColLocation), LVCFMT_LEFT, 300);
    }
    m_hNone = m_tree.InsertItem(m_strNone, 3, 3);
    const int noneRow = m_list.InsertItem(0, m_strNone);
    m_list.SetItemData(noneRow, reinterpret_cast<LPARAM>(m_hNone));
    // Stays null unless the caller has named a combined entry, so comparisons with this handle
    // have to rule out a null item.
    m_hCombined = nullptr;
    if (!m_combined.name.IsEmpty()) {
        m_hCombined = m_tree.InsertItem(m_combined.label, 4, 4);
        const int row = m_list.InsertItem(m_list.GetItemCount(), m_combined.label);
        m_list.SetItemData(row, reinterpret_cast<LPARAM>(m_hCombined));
    }

    // Scans after the map was cleared and before the roots are read, so that no map entry refers
    // to a folder from before the scan.
    m_store.Scan();
    m_hCommon = m_tree.InsertItem(platform::LoadResourceString(kStrCommonRoot), 1, 1);
    AddLibraryRoot(m_hCommon, m_store.GetRoot(kRootCommon));
    m_hPersonal = m_tree.InsertItem(platform::LoadResourceString(kStrPersonalRoot), 2, 2);
    AddLibraryRoot(m_hPersonal, m_store.GetRoot(kRootPersonal));

    // The opening selection follows the caller's name and path: the combined entry by name, then a
    // stored library by path and name, otherwise the none entry. The map leads from handle to
    // folder, so the handle has to be searched for by value.
    HTREEITEM preset = m_hNone;
    if (m_hCombined && m_strName == m_combined.name)
        preset = m_hCombined;
    else if (const PotLibFolder* found = m_store.Find(m_strPath, m_strName))
        for (const auto& [item, folder] : m_folders)
            if (folder == found)
                preset = item;
    if (preset != m_hNone)
        m_tree.ExpandRoot(preset);
    // Sorting can move the selected row, so ShowView comes last and, if the list is the view
    // shown, scrolls to where the row now is. It is called directly, which leaves the remembered
    // view unwritten.
    SelectItem(preset);
    SortByColumn(0);
    ShowView(LibraryViewSetting().read() != 0);
    return TRUE;
}

void CPotInterModDlg::ShowView(BOOL list)
{
    // Both flags are kept so that EnableLibraryControls can later enable the visible control
    // alone. The hidden control is disabled as well, and the visible one is enabled only while
    // m_bLibraryControls is set.
    m_bListShown = list;
    m_bTreeShown = !list;
    m_tree.ShowWindow(list ? SW_HIDE : SW_SHOW);
    m_tree.EnableWindow(!list && m_bLibraryControls);
    m_list.ShowWindow(list ? SW_SHOW : SW_HIDE);
    m_list.EnableWindow(list && m_bLibraryControls);
    if (list && m_list.GetCurSel() >= 0)
        m_list.EnsureVisible(m_list.GetCurSel(), FALSE);
}

void CPotInterModDlg::OnListView()
{
    ShowView(TRUE);
    LibraryViewSetting().write(1);
}

void CPotInterModDlg::OnTreeView()
{
    ShowView(FALSE);
    LibraryViewSetting().write(0);
}

BOOL CPotInterModDlg::IsLibraryItem(HTREEITEM item) const
{
    // The roots are refused by handle, since a root with nothing below it has no children and
    // would pass the test that follows. The none and combined entries do pass, as both can be
    // chosen.
    if (!item || item == m_hCommon || item == m_hPersonal)
        return FALSE;
    return !m_tree.ItemHasChildren(item);
}

// Updates the list and the description itself, so neither depends on the tree sending a notice for
// a selection made by code.
void CPotInterModDlg::SelectItem(HTREEITEM item)
{
    m_tree.SelectItem(item);
    SelectListFromTree();
    ShowDescription();
}

void CPotInterModDlg::ShowDescription()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    CString text;
    // The null test matters: with nothing selected and no combined entry, both handles are null
    // and would compare equal.
    if (item && item == m_hCombined) {
        text = m_combined.description;
    } else if (IsLibraryItem(item) && !IsNoneItem(item)) {
        auto it = m_folders.find(item);
        if (it != m_folders.end())
            text = m_store.ReadDescription(it->second);
    }
    SetDlgItemText(IDC_DESCRIPTION, text);
}

void CPotInterModDlg::SelectListFromTree()
{
    // The list's own selection change must not send the tree back.
    const bool outer = !m_syncing;
    // Only the outermost call clears the flag again. A nested call, reached through a selection
    // notice, must not clear it while the outer one is still changing rows.
    m_syncing = true;
    HTREEITEM item = m_tree.GetSelectedItem();
    // A root or a folder that is no library has no row, so the loop ends without a match and the
    // list keeps its previous selection.
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        if (m_list.GetItemData(i) == reinterpret_cast<LPARAM>(item)) {
            // State 0 under the mask LVIS_SELECTED clears just the selection bit. Doing this for
            // each row first leaves the new row as the only one selected.
            for (int j = 0; j < m_list.GetItemCount(); ++j)
                m_list.SetItemState(j, 0, LVIS_SELECTED);
            m_list.SetCurSel(i);
            m_list.EnsureVisible(i, FALSE);
            break;
        }
    }
    if (outer)
        m_syncing = false;
}

void CPotInterModDlg::SelectTreeFromList()
{
    const int row = m_list.GetCurSel();
    if (row < 0)
        return;
    // SelectItem comes back to this row through SelectListFromTree, where m_syncing stops the
    // list's notices from starting another round.
    if (auto* item = reinterpret_cast<HTREEITEM>(m_list.GetItemData(row)))
        SelectItem(item);
}

void CPotInterModDlg::OnListKeyUp()
{
    SelectTreeFromList();
}

void CPotInterModDlg::SortByColumn(int column)
{
    // The sorter is a local object passed by address, which works because SortItems finishes all
    // comparisons before it returns.
    velt::wd::CSortListCtrl sorter(&m_list, column, velt::wd::CSortListCtrl::TEXT, 1);
    m_list.SortItems(velt::wd::CSortListCtrl::CompareFunc, reinterpret_cast<LPARAM>(&sorter));
}

// Copies the tree's selection into the name, path, root and folder members. When it returns FALSE
// none of them has been changed, and OnOK keeps the dialog open for another choice.
BOOL CPotInterModDlg::TakeSelection()
{
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!IsLibraryItem(item))
        return FALSE;
    // IsLibraryItem has already refused a null handle, so a null m_hCombined cannot match here.
    // Neither entry has a place in the store, hence the empty path and folder and kRootNone.
    if (IsNoneItem(item) || item == m_hCombined) {
        m_strName = IsNoneItem(item) ? m_strNone : m_combined.name;
        m_strPath.Empty();
        m_nRoot = kRootNone;
        m_strFolder.Empty();
        return TRUE;
    }
    auto it = m_folders.find(item);
    if (it == m_folders.end())
        return FALSE;
    const PotLibInfo info = m_store.GetInfo(it->second);
    m_strName = info.name;
    m_strPath = info.path;
    m_nRoot = info.root;
    m_strFolder = info.folder;
    return TRUE;
}

void CPotInterModDlg::OnOK()
{
    if (!TakeSelection()) {
        AfxMessageBox(kMsgNotALibrary, MB_OK);
        return;
    }
    CDialog::OnOK();
}

BOOL CPotInterModDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_LIST_VIEW:
        if (code == BN_CLICKED) {
            OnListView();
            return TRUE;
        }
        break;
    case IDC_TREE_VIEW:
        if (code == BN_CLICKED) {
            OnTreeView();
            return TRUE;
        }
        break;
    case IDC_TREE:
        // The tree already has its new selection, so only the list and the description follow;
        // SelectItem would set the tree once more.
        if (code == TVN_SELCHANGED) {
            SelectListFromTree();
            ShowDescription();
            return TRUE;
        }
        // A double click on a folder is consumed without closing the dialog. OnOK is virtual, so
        // the intramolecular dialog runs its own version.
        if (code == NM_DBLCLK) {
            if (IsLibraryItem(m_tree.GetSelectedItem()))
                OnOK();
            return TRUE;
        }
        break;
    case IDC_LIST:
        // A click, or keys moving the selection, make the tree follow.
        if (code == NM_CLICK || code == LVN_ITEMCHANGED) {
            if (!m_syncing)
                SelectTreeFromList();
            return TRUE;
        }
        if (code == NM_DBLCLK) {
            // The row has to reach the tree first, because both the test below and TakeSelection
            // look at the tree.
            SelectTreeFromList();
            if (IsLibraryItem(m_tree.GetSelectedItem()))
                OnOK();
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CDialog::OnCommand(id, code);
}

CPotIntraModDlg::CPotIntraModDlg(CWnd* parent) : CPotInterModDlg(IDD, parent)
{
}

void CPotIntraModDlg::DoDataExchange(CDataExchange* dx)
{
    CPotInterModDlg::DoDataExchange(dx);
    // A mode of 3 (rigid) or -1 shows no button and is kept as it is when
    // the user presses none.
    int mode = m_nMode >= 0 && m_nMode <= 2 ? m_nMode : -1;
    DDX_Radio(dx, IDC_MODE_ALL, mode);
    if (dx->m_bSaveAndValidate && mode >= 0)
        m_nMode = mode;
    DDX_Text(dx, IDC_PERCENT1, m_dPercent1);
    // Follows its own DDX_Text directly, as MFC puts the focus back on the control exchanged last
    // when a check fails. Both 0 and 100 are accepted.
    DDV_MinMaxDouble(dx, IDC_PERCENT1, m_dPercent1, 0.0, 100.0);
    // Goes through an int of 0 or 1, so that any nonzero m_bFlag shows as a tick and is saved back
    // as TRUE.
    int flag = m_bFlag ? 1 : 0;
    DDX_Check(dx, IDC_FLAG, flag);
    m_bFlag = flag ? TRUE : FALSE;
    DDX_Text(dx, IDC_PERCENT2, m_dPercent2);
    DDV_MinMaxDouble(dx, IDC_PERCENT2, m_dPercent2, 0.0, 100.0);
}

BOOL CPotIntraModDlg::OnInitDialog()
{
    CPotInterModDlg::OnInitDialog();
    // Needs the base initialisation first, since switching the controls off selects m_hNone. Modes
    // -1, 0 and 1 leave the library usable; 2 and 3 switch it off.
    EnableLibraryControls(m_nMode < 2);
    return TRUE;
}

void CPotIntraModDlg::EnableLibraryControls(BOOL on)
{
    // ShowView reads this flag too, so a later change of view keeps the controls on or off.
    m_bLibraryControls = on;
    m_tree.EnableWindow(m_bTreeShown && on);
    m_list.EnableWindow(m_bListShown && on);
    // The mode buttons are not among these, so the user can always switch the library back on.
    const UINT ids[] = {IDC_LIST_VIEW, IDC_TREE_VIEW, IDC_PERCENT1, IDC_PERCENT2, 1116, 1117, IDC_FLAG};
    for (UINT id : ids)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    // With the library off, OK returns the none entry. Switching it on again does not bring back
    // the earlier selection.
    if (!on)
        SelectItem(m_hNone);
}

void CPotIntraModDlg::OnOK()
{
    // Runs before CDialog::OnOK, which does the data exchange, so a percentage out of range can
    // still keep the dialog open after the selection was taken.
    if (!TakeSelection()) {
        AfxMessageBox(kMsgNotALibrary, MB_OK);
        return;
    }
    CDialog::OnOK();
}

BOOL CPotIntraModDlg::OnCommand(UINT id, UINT code)
{
    // A click only switches the library controls; m_nMode itself changes in DoDataExchange when
    // the data is saved.
    if (code == BN_CLICKED && (id == IDC_MODE_ALL || id == IDC_MODE_NO_STRETCH)) {
        EnableLibraryControls(TRUE);
        return TRUE;
    }
    if (code == BN_CLICKED && id == IDC_MODE_NONE) {
        EnableLibraryControls(FALSE);
        return TRUE;
    }
    return CPotInterModDlg::OnCommand(id, code);
}

} // namespace velt::ffdlg
