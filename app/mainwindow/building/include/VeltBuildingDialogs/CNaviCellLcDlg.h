#pragma once
// The liquid-crystal cell wizard: molecules with counts, their orientations,
// the cell, the arrangement and the layers; Execute builds the cell and
// makes it the document's system. The caller rebuilds the view's model
// after OK.
#include "VeltBuildingDialogs/CNaviCellLcMultPg.h"
#include "VeltBuildingDialogs/CNaviCellLcTypePg.h"
#include "VeltBuildingDialogs/CNaviCellMolOrientPg.h"
#include "VeltBuildingDialogs/CNaviCellPropPg.h"
#include "VeltBuildingDialogs/CNaviCellRandomCompPg.h"
#include "VeltWD/SuperWizDlg.h"

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::builddlg {

class CNaviCellLcDlg : public velt::wd::CSuperWizDlg {
public:
    explicit CNaviCellLcDlg(velt::doc::CZepDoc* doc, CWnd* parent = nullptr);
    int SetActive(int step) override;
    int Execute() override;

    // Shown when the molecules do not fit the cell apart from each other.
    enum : UINT { IDS_CROWDED = 6376 };

    CNaviCellRandomCompPg m_compPage;
    CNaviCellMolOrientPg m_orientPage;
    CNaviCellPropPg m_cellPage;
    CNaviCellLcTypePg m_typePage;
    CNaviCellLcMultPg m_multPage;

private:
    velt::doc::CZepDoc* m_doc;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
