#pragma once
// A small molecule viewer and editor: reads MDL molfiles and CSF files,
// saves to the molecule database, pastes molecules from the clipboard, edits
// an atom's charge and mass and offers the display commands.
#include "VeltDB/KesDbCrystal.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltGC/GcCrystal.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltWD/KesDlg.h"

#include <map>

#pragma GCC visibility push(default)

class QAction;

namespace velt::wd {

class CGcDlg : public CKesDlg {
public:
    enum { IDD = 516 };
    enum : UINT { IDR_EDITABLE = 336, IDR_VIEWER = 337, IDR_CONTEXT = 338 };
    enum : UINT {
        ID_FILE_OPEN = 57601,
        ID_FILE_SAVE = 57603,
        ID_EDIT_PASTE = 57637,
        ID_NUMBER = 33771,
        ID_SYMBOL = 33772,
        ID_SKELETON = 33774,
        ID_WIREFRAME = 33775,
        ID_SOLID = 33776,
        ID_SPACEFILL = 33777,
        ID_BACK_BLACK = 33779,
        ID_BACK_WHITE = 33780,
        ID_NAME = 33781,
        ID_SCALE = 33788,
        ID_RESET = 33789,
        ID_ROTATE_F = 33794,
        ID_MOVE_F = 33798,
        ID_CLOSE = 33807,
        ID_SELECT = 33808,
        ID_CHARGEMASS = 33809,
        ID_LINE = 33810,
        ID_MATERIAL = 33811
    };
    // Message ids.
    enum : UINT {
        IDS_EXISTS = 40000,
        IDS_CANNOT_CREATE = 40001,
        IDS_WRITE_ERROR = 40002,
        IDS_ASK_SAVE = 40003,
        IDS_ASK_SAVE_CAPTION = 40004,
        IDS_CANNOT_OPEN = 40006,
        IDS_READ_ERROR = 40007,
        IDS_MDL = 40008,
        IDS_CSF = 40009,
        IDS_MOLNAME_BLANK = 40011,
        IDS_FILENAME_BLANK = 40038,
        IDS_MOLNAME_EMPTY = 40039,
        IDS_FILENAME_EMPTY = 40040,
        IDS_BAD_FILENAME = 40112
    };

    explicit CGcDlg(CWnd* parent = nullptr);
    ~CGcDlg() override;

    void SetGc(velt::gc::GcComp* comp);
    void CreateGcMol();
    void SetGcMol();
    void CreateGcCry();
    void SetGcCry();
    void CreateGcMcr();
    void SetGcMcr();
    void EnableContMenu(int on) { m_nContMenu = on; }
    void Edittable(int on) { m_nEditable = on; }
    int IsEditable() const { return m_nEditable; }
    int IsSaved() const { return m_nSaved; }

    BOOL OnInitDialog() override;
    void Init() override;
    void Draw() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnCancel() override { OnClose(); }
    void OnOK() override { }

    void OnFileOpen();
    void OnFileSave();
    void OnEditPaste();
    void OnChargemass();
    // Ends the dialog: IDOK when the molecule is saved (or after a save
    // asked for here), IDCANCEL otherwise or when not editable.
    void OnClose();
    void UpdateMenu();
    void CheckMenu(UINT id, int on);
    // Whether a menu entry is checked (tests).
    int IsMenuChecked(UINT id) const;

    // Reads a molfile (or a CSF file, by its ending in any case) chosen by
    // the user into molecule. 1 on success; 0 on cancel or failure (a
    // message says which), the molecule unchanged.
    static int ImportMol(velt::db::KesDbMolecule* molecule, int filterIndex, CWnd* parent);
    // The same from a path, with the reader's unite option.
    static int ImportMolFrom(velt::db::KesDbMolecule* molecule, const char* path, int unite);
    // Saves the molecule into folder under a file name the user gives; 1 when
    // saved (fileName is the name given), 0 when cancelled or empty.
    static int SaveMol(velt::db::KesDbMolecule* molecule, CString folder, CString extension, CString& fileName);
    // One attempt of SaveMol with the names given: 1 saved; 0 refused or
    // failed (a message was shown).
    static int SaveMolAs(velt::db::KesDbMolecule* molecule, const CString& folder, const CString& extension,
                         const CString& fileName, const CString& molName);

    static int m_nMopacCount;

    CString m_strCaption;
    CString m_strFolder;
    CString m_strFileName;
    CString m_strExtension = ".mol";
    velt::db::KesDbMolecule m_dbMol;
    velt::gc::GcMolecule m_gcMol;
    velt::db::KesDbCrystal m_dbCry;
    velt::gc::GcCrystal m_gcCry;
    velt::db::KesDbMolCrystal m_dbMcr;
    velt::gc::GcMolCrystal m_gcMcr;

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnRButtonUp(UINT flags, CPoint point) override;

private:
    // The shown molecule is replaced by what a reader produced.
    void ShowNewMolecule(const velt::db::KesDbMolecule& molecule, const char* name);

    int m_nContMenu = 0;
    int m_nEditable = 0;
    int m_nSaved = 1;
    std::map<UINT, QAction*> m_menuActions;
};

} // namespace velt::wd

#pragma GCC visibility pop
