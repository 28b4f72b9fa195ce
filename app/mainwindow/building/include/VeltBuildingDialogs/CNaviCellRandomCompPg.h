#pragma once
// The component page of the random and liquid-crystal cell wizards: atoms
// and molecules chosen with the molecule picker, each added with a count to
// a table whose rows the wizard builds from.
#include "VeltBuilding/CellComponents.h"
#include "VeltBuildingDialogs/CNaviWidgetCompList.h"
#include "VeltWD/SuperPropDlg.h"

#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::builddlg {

class CNaviCellRandomCompPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 219 };
    enum : UINT {
        IDC_ATOM = 1158,
        IDC_NEW = 1159,
        IDC_ADD = 1160,
        IDC_REMOVE = 1161,
        IDC_TABLE = 1167,
        IDC_FOLDER = 1171,
        IDC_VIEW = 1173,
        IDC_HIDDEN = 1174,
        IDC_COUNT = 1188,
        IDC_MOLECULE = 1246,
        IDC_NOTE = 1264,
        IDC_TOTAL = 1299,
        IDC_LIST = 8046
    };
    enum : UINT {
        IDS_COUNT = 5325,
        IDS_NAME = 5326,
        IDS_MOLECULES_ONLY = 5369,
        IDS_TOTAL_ATOMS = 10101
    };

    explicit CNaviCellRandomCompPg(CWnd* parent = nullptr);
    ~CNaviCellRandomCompPg() override;
    BOOL OnInitDialog() override;
    // 1 refuses leaving without rows (no message) and stores the totals.
    int UpdateDataEx(int save) override;
    BOOL OnCommand(UINT id, UINT code) override;

    // The table's rows, in order, with the counts as their texts read.
    std::vector<velt::building::CellComponent> Components() const;
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // The name shown in a row, and its molecule (null for an atom row).
    CString GetRowName(int row) const;
    velt::db::KesDbMolecule* GetRowMolecule(int row) const;

    CNaviWidgetCompList* GetPicker() const { return m_picker.get(); }

    int m_nMode = CNaviWidgetCompList::MODE_MOLECULE;
    velt::db::KesDbAtomV m_atom;
    velt::db::KesDbMolecule m_molecule;
    CString m_strFolder;
    int m_nComboIndex = 0;
    int m_nRows = 0; // set when the page is left
    int m_nTotalAtoms = 0; // set when the page is left
    int m_bLcMode = 0; // molecules only

private:
    // A row's own copy of its atom or molecule.
    struct Row {
        std::unique_ptr<velt::db::KesDbAtomV> atom;
        std::unique_ptr<velt::db::KesDbMolecule> molecule;
    };

    void OnAdd();
    void OnRemove();
    void OnTableDblClk();
    void ShowTotal();

    std::unique_ptr<CNaviWidgetCompList> m_picker;
    std::vector<Row> m_rows; // parallel to the table's rows
};

} // namespace velt::builddlg

#pragma GCC visibility pop
