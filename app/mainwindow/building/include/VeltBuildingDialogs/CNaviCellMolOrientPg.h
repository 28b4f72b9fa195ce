#pragma once
// The liquid-crystal wizard's orientation page: the chosen molecules, one
// shown at a time in a preview, each turned by Euler angles the user sets.
// The molecules belong to the component page; the page turns them in place.
#include "VeltBuildingDialogs/CNaviCellPreviewPg.h"
#include "VeltWD/SuperPropDlg.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {
class KesDbMolecule;
}

namespace velt::builddlg {

class CNaviCellMolOrientPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 287 };
    enum : UINT { IDC_FRAME = 1281, IDC_LIST = 8046, IDC_ANGLES = 8050, IDC_PREVIEW_AREA = 11282 };

    explicit CNaviCellMolOrientPg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    // 0 fills the list and shows its first molecule.
    int UpdateDataEx(int save) override;
    BOOL OnCommand(UINT id, UINT code) override;

    void ClearMolecules();
    void AddMolecule(const CString& name, velt::db::KesDbMolecule* molecule);
    // Sets the selected molecule's angles (degrees) as the angle dialog does.
    void SetSelectedAngles(double phi, double theta, double psi);
    velt::db::KesDbMolecule* GetSelectedMolecule() const;
    CNaviCellPreviewPg& GetPreview() { return m_preview; }

private:
    void ShowSelected();
    void OnAngles();

    CNaviCellPreviewPg m_preview;
    std::vector<CString> m_names;
    std::vector<velt::db::KesDbMolecule*> m_molecules; // not owned
};

} // namespace velt::builddlg

#pragma GCC visibility pop
