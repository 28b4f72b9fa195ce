#pragma once
// The layered cell wizard: a layer read from a .bdl file, repeated, and
// stacked with the document's system along one cell axis, with a gap, into
// one new cell that replaces the document's system. Its stacking direction
// and distance pages live beside it.
#include "VeltBuildingDialogs/CNaviCellLayerFilePg.h"
#include "VeltBuildingDialogs/CNaviCellLayerMultPg.h"
#include "VeltWD/SuperWizDlg.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::builddlg {

class CNaviCellLayerDirPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 250 };
    enum : UINT { IDC_ABOVE = 1258, IDC_BELOW = 1259, IDC_AXIS_A = 1260, IDC_AXIS_B = 1261, IDC_AXIS_C = 1262 };
    explicit CNaviCellLayerDirPg(CWnd* parent = nullptr) : CSuperPropDlg(IDD, parent) { }
    void DoDataExchange(CDataExchange* dx) override;

    int m_nAxis = 2; // 0 a, 1 b, 2 c
    int m_nOrder = 0; // 0: the layer above the system; 1: below it
};

class CNaviCellLayerDistPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 252 };
    enum : UINT { IDC_DISTANCE = 1335, IDC_BOTH_SIDES = 1344 };
    explicit CNaviCellLayerDistPg(CWnd* parent = nullptr) : CSuperPropDlg(IDD, parent) { }
    void DoDataExchange(CDataExchange* dx) override;

    double m_dDistance = 3.0; // Å
    int m_nBothSides = 0;
};

class CNaviCellLayerDlg : public velt::wd::CSuperWizDlg {
public:
    enum : UINT { IDS_TITLE = 6150, IDS_CONFIRM = 1029, IDS_GO_ON = 1520, IDS_IN_PLANE_DIFFERS = 1040 };

    explicit CNaviCellLayerDlg(velt::doc::CZepDoc* doc, CWnd* parent = nullptr);
    ~CNaviCellLayerDlg() override;
    int Execute() override;

    CNaviCellLayerFilePg& FilePage() { return *m_filePage; }
    CNaviCellLayerMultPg& MultPage() { return *m_multPage; }
    CNaviCellLayerDirPg& DirPage() { return m_dirPage; }
    CNaviCellLayerDistPg& DistPage() { return m_distPage; }

private:
    velt::doc::CZepDoc* m_doc;
    std::unique_ptr<CNaviCellLayerFilePg> m_filePage;
    CNaviCellLayerDirPg m_dirPage;
    CNaviCellLayerDistPg m_distPage;
    std::unique_ptr<CNaviCellLayerMultPg> m_multPage;
};

// The infinite-chain cell wizard: a polymer chain cell from a .bdl file,
// closed through the periodic boundary and repeated, becomes the
// document's system.
class CNaviCellInfDlg : public velt::wd::CSuperWizDlg {
public:
    enum : UINT { IDS_TITLE = 6400 };
    explicit CNaviCellInfDlg(velt::doc::CZepDoc* doc, CWnd* parent = nullptr);
    ~CNaviCellInfDlg() override;
    int Execute() override;

    CNaviCellLayerFilePg& FilePage() { return *m_filePage; }
    CNaviCellLayerMultPg& MultPage() { return *m_multPage; }

private:
    velt::doc::CZepDoc* m_doc;
    std::unique_ptr<CNaviCellLayerFilePg> m_filePage;
    std::unique_ptr<CNaviCellLayerMultPg> m_multPage;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
