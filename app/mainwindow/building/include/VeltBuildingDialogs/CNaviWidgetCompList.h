#pragma once
// The component pickers of the cell wizards and the component insertion
// dialog. They work over controls and result fields that the host page
// owns: CNaviWidgetCompList chooses a molecule (a .mol file, or a Vesca
// sample file) or an element; CNaviWidgetCompList2 a polymer chain from the
// polymer folders. A file is read into a temporary: only a file read whole
// becomes the choice, and a file that fails leaves no molecule chosen.
#include "VeltBuildingDialogs/FolderFileList.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolecule.h"
#include "platform/ui/Controls.h"

#pragma GCC visibility push(default)

namespace velt::builddlg {

// Texts and messages of the pickers.
enum : UINT {
    IDS_MSG_MOLECULE_UNREADABLE = 201,
    IDS_FOLDER_SYSTEM = 5301,
    IDS_FOLDER_PRIVATE = 5302,
    IDS_FOLDER_BROWSE = 5303,
    IDS_FOLDER_VESCA = 5304,
    IDS_NEW_ATOM = 5321,
    IDS_NEW_MOLECULE = 5322,
    IDS_NEW_MOLECULE_TITLE = 5324,
    IDS_KEEP_ROW = 5355
};

class CNaviWidgetCompList {
public:
    enum { MODE_ATOM = 0, MODE_MOLECULE = 1 };

    // newButton, viewButton and keep may be null.
    CNaviWidgetCompList(CButton* atomButton, CButton* moleculeButton, CComboBox* combo, CListBox* list, int* mode,
                        CString* folderText, int* comboIndex, velt::db::KesDbAtomV* atom,
                        velt::db::KesDbMolecule* molecule, CButton* newButton, CButton* viewButton, int* keep);
    virtual ~CNaviWidgetCompList();

    void Init();
    void OnAtomMode();
    void OnMoleculeMode();
    void OnFolderSelChange();
    void OnFolderKillFocus();
    void OnListSelChange();
    BOOL OnListDblClk();
    void OnView();
    void OnNew();

    // What a notification of the picker's own controls (mode buttons,
    // folder box, name list, View, New) did, so that the host page can
    // refresh what shows the choice; NotMine for any other notification.
    enum class Routed { NotMine, Handled, ModeChanged, ChoiceChanged };
    Routed OnControlNotify(UINT id, UINT code);

    BOOL IsMoleculeMode() const;
    BOOL IsFolderRowSelected() const;
    CString GetFolder() const;
    // Whether a molecule file was read whole for the selected row.
    BOOL HasMolecule() const { return m_loaded; }

private:
    void FillList();
    void Select();
    CString Tail() const;

    CButton* m_atomButton;
    CButton* m_moleculeButton;
    CComboBox* m_combo;
    CListBox* m_list;
    CButton* m_newButton;
    CButton* m_viewButton;
    int* m_mode;
    CString* m_folderText;
    int* m_comboIndex;
    velt::db::KesDbAtomV* m_atom;
    velt::db::KesDbMolecule* m_molecule;
    int* m_keep;
    FolderFileList m_files;
    bool m_loaded = false;
};

class CNaviWidgetCompList2 {
public:
    // label, viewButton and keep may be null.
    CNaviWidgetCompList2(CComboBox* combo, CListBox* list, CString* folderText, int* comboIndex,
                         velt::db::KesDbMolecule* molecule, CStatic* label, CButton* viewButton, int* keep);
    virtual ~CNaviWidgetCompList2();

    void Init();
    CString GetFolder() const;
    void OnFolderSelChange();
    void OnFolderKillFocus();
    void OnListSelChange();
    void OnView();
    BOOL HasMolecule() const { return m_loaded; }

private:
    CComboBox* m_combo;
    CListBox* m_list;
    CStatic* m_label;
    CButton* m_viewButton;
    CString* m_folderText;
    int* m_comboIndex;
    velt::db::KesDbMolecule* m_molecule;
    int* m_keep;
    FolderFileList m_files;
    bool m_loaded = false;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
