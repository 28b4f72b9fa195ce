#pragma once
// The potential library dialogs: one library (or no potential) picked from
// the Common and Personal stores, shown as a folder tree or a flat list
// sorted by name, with the description of the highlighted library. The
// intramolecular variant adds the entry's bonded-potential settings. For a
// row of two molecule types whose models combine, an item beside the none
// item offers them combined.
#include "VeltForcefield/PotAssignPages.h"
#include "VeltForcefield/PotLibStore.h"
#include "VeltWD/ImageLists.h"
#include "VeltWD/ListCtrlEx.h"
#include "VeltWD/TreeCtrlEx.h"
#include "platform/ui/Dialog.h"

#include <functional>
#include <map>

#pragma GCC visibility push(default)

namespace velt::ffdlg {

// Where the dialogs keep "PotlibView" of the "Settings" section; the main
// program installs its registry store. Left empty, the value lives in memory.
struct PotLibViewSetting {
    std::function<int()> read;
    std::function<void(int)> write;
};
PotLibViewSetting& LibraryViewSetting();

class CPotInterModDlg : public CDialog {
public:
    enum { IDD = 198 };
    enum : UINT {
        IDC_LIST_VIEW = 1327,
        IDC_TREE_VIEW = 1328,
        IDC_LIST = 1126,
        IDC_DESCRIPTION = 1240,
        IDC_TREE = 1237
    };

    explicit CPotInterModDlg(CWnd* parent = nullptr);
    // The bound tree and list belong to this class: the window goes first.
    ~CPotInterModDlg() override { DestroyWindow(); }
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnListView();
    void OnTreeView();
    // The list's selection moved (by a key or a click): the tree follows.
    void OnListKeyUp();
    void SortByColumn(int column);

    BOOL IsLibraryItem(HTREEITEM item) const;
    BOOL IsNoneItem(HTREEITEM item) const { return item != nullptr && item == m_hNone; }
    HTREEITEM GetNoneItem() const { return m_hNone; }
    // The combined item; null when none is offered.
    HTREEITEM GetCombinedItem() const { return m_hCombined; }
    BOOL IsTreeShown() const { return m_bTreeShown; }

    CString m_strPath;
    CString m_strNone;
    CString m_strName;
    int m_nRoot = velt::ff::kRootNone;
    CString m_strFolder;
    // The row's two models combined (PotEntryPageModel::GetCombinedOffer):
    // chosen, the dialog gives back its name with an empty path. An empty
    // name offers nothing.
    velt::ff::PotCombinedOffer m_combined;

protected:
    CPotInterModDlg(UINT templateId, CWnd* parent);
    // TRUE when the current tree item is a library (or the none item) and
    // the results were taken from it.
    BOOL TakeSelection();
    void SelectItem(HTREEITEM item);
    void ShowDescription();
    void SelectListFromTree();
    void SelectTreeFromList();
    void AddLibraryRoot(HTREEITEM root, const velt::ff::PotLibFolder& folder);
    virtual void ShowView(BOOL list);

    velt::wd::CTreeCtrlEx m_tree;
    velt::wd::CImageListPot m_images; // of the tree
    velt::wd::CListCtrlEx m_list;
    velt::ff::PotLibStore m_store;
    std::map<HTREEITEM, const velt::ff::PotLibFolder*> m_folders;
    HTREEITEM m_hNone = nullptr;
    HTREEITEM m_hCombined = nullptr;
    HTREEITEM m_hCommon = nullptr;
    HTREEITEM m_hPersonal = nullptr;
    BOOL m_bTreeShown = TRUE;
    BOOL m_bListShown = FALSE;
    BOOL m_bLibraryControls = TRUE;
    bool m_syncing = false;
};

class CPotIntraModDlg : public CPotInterModDlg {
public:
    enum { IDD = 197 };
    enum : UINT {
        IDC_MODE_ALL = 1231,
        IDC_MODE_NO_STRETCH = 1232,
        IDC_MODE_NONE = 1233,
        IDC_PERCENT1 = 1229,
        IDC_PERCENT2 = 1230,
        IDC_FLAG = 1239
    };

    explicit CPotIntraModDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void DoDataExchange(CDataExchange* dx) override;
    void EnableLibraryControls(BOOL on);

    int m_nMode = -1;
    double m_dPercent1 = 0.0;
    BOOL m_bFlag = FALSE;
    double m_dPercent2 = 0.0;
};

} // namespace velt::ffdlg

#pragma GCC visibility pop
