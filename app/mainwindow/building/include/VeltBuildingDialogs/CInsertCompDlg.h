#pragma once
// Inserts an element or a molecule file into the system of the main view:
// at a typed point (cell fractions), clearing a radius around the new
// atoms, or in place of every selected component. Each insertion is one
// undo step of the view. The view creates the dialog once and runs it
// modally; the dialog keeps its values between openings and stays open
// for further insertions at a point.
#include "VeltBuildingDialogs/CNaviCellPreviewPg.h"
#include "VeltBuildingDialogs/CNaviWidgetCompList.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolecule.h"
#include "platform/ui/Dialog.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::wd {
class GcSystemView;
}

namespace velt::builddlg {

class CInsertCompDlg : public CDialog {
public:
    enum { IDD = 254 };
    enum : UINT {
        IDC_PHI = 1001,
        IDC_PSI = 1019,
        IDC_RANDOM = 1142,
        IDC_ATOM = 1158,
        IDC_NEW = 1159,
        IDC_FOLDER = 1171,
        IDC_MOLECULE = 1246,
        IDC_X = 1260,
        IDC_Y = 1261,
        IDC_Z = 1262,
        IDC_EXPANDED_PART = 1270,
        IDC_THETA = 1271,
        IDC_TOGGLE = 1272,
        IDC_GIVEN = 8014,
        IDC_ANGLE_LABEL_FIRST = 8018,
        IDC_ANGLE_LABEL_LAST = 8023,
        IDC_LIST = 8046,
        IDC_ORIENTATION = 8050,
        IDC_RADIUS = 8051,
        IDC_PREVIEW_AREA = 11283
    };
    enum : UINT {
        IDS_OK_REPLACE = 5348,
        IDS_OK_INSERT = 5349,
        IDS_CANCEL_REPLACE = 5350,
        IDS_CANCEL_INSERT = 5351,
        IDS_EXPAND = 5357,
        IDS_COLLAPSE = 5358,
        IDS_MSG_NO_CELL_MATRIX = 5368
    };

    explicit CInsertCompDlg(velt::wd::GcSystemView* view, CWnd* parent = nullptr);
    ~CInsertCompDlg() override;

    // Set by the view before each opening: replace the selection.
    int m_bReplace = 0;
    // 1 once anything was inserted in this opening (also after Cancel).
    int m_bInserted = 0;
    int m_bExpanded = 0;

    int m_nMode = CNaviWidgetCompList::MODE_MOLECULE;
    velt::db::KesDbAtomV m_atom;
    velt::db::KesDbMolecule m_molecule;
    int m_nComboIndex = 0;
    CString m_strFolder;
    int m_nOrientation = 1; // 0 random, 1 given angles
    double m_phi = 0.0, m_theta = 0.0, m_psi = 0.0;
    double m_x = 0.5, m_y = 0.5, m_z = 0.5;
    double m_radius = 0.0; // Å

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT code) override;

    CNaviWidgetCompList* GetPicker() const { return m_picker.get(); }
    CNaviCellPreviewPg& GetPreview() { return m_preview; }

private:
    void OnAtomMode();
    void OnMoleculeMode();
    void OnToggleExpanded();
    void EnableOrientation(BOOL on);
    void EnableAngles(BOOL on);
    void ApplyExpanded();
    void ReapplyMode();
    void UpdatePreview();
    // The typed values into the fields; FALSE (with the edit's message)
    // when one is not a number, or when no element or file is chosen.
    BOOL ReadInputs();
    void DoInsert();

    velt::wd::GcSystemView* m_view;
    std::unique_ptr<CNaviWidgetCompList> m_picker;
    CNaviCellPreviewPg m_preview;
    // Shown by the preview in atom mode.
    velt::db::KesDbMolecule m_empty;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
