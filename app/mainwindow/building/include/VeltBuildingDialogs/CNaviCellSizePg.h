#pragma once
// The random cell wizard's size page: the density and how often the chosen
// contents are repeated along each axis.
#include "VeltWD/SuperPropDlg.h"

#pragma GCC visibility push(default)

namespace velt::builddlg {

class CNaviCellSizePg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 234 };
    enum : UINT { IDC_DENSITY = 1269, IDC_SIZE = 1299 };

    explicit CNaviCellSizePg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    // 0 fills the size box for the atoms; 1 refuses a density of 0 or less.
    int UpdateDataEx(int save) override;

    double m_dDensity = 0.05; // g/cm³
    int m_nSize = 0; // index: (index + 1)³ copies
    int m_nAtoms = 1; // of the component page
};

} // namespace velt::builddlg

#pragma GCC visibility pop
