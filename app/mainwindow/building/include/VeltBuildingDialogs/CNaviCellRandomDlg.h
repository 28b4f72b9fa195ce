#pragma once
// The random cell wizard: components with counts, then the density and the
// size; Execute fills a cubic cell at random and makes it the document's
// system. The caller rebuilds the view's model after OK.
#include "VeltBuildingDialogs/CNaviCellRandomCompPg.h"
#include "VeltBuildingDialogs/CNaviCellSizePg.h"
#include "VeltWD/SuperWizDlg.h"

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::builddlg {

class CNaviCellRandomDlg : public velt::wd::CSuperWizDlg {
public:
    explicit CNaviCellRandomDlg(velt::doc::CZepDoc* doc, CWnd* parent = nullptr);
    int SetActive(int step) override;
    int Execute() override;

    // Shown when the components do not fit the cell apart from each other.
    enum : UINT { IDS_CROWDED = 6103 };

    CNaviCellRandomCompPg m_compPage;
    CNaviCellSizePg m_sizePage;

private:
    velt::doc::CZepDoc* m_doc;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
