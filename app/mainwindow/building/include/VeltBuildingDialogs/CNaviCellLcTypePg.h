#pragma once
// The liquid-crystal wizard's choice of arrangement: layers of a square
// grid, a face-centred lattice, or twisted layers.
#include "VeltWD/SuperPropDlg.h"

#pragma GCC visibility push(default)

namespace velt::builddlg {

class CNaviCellLcTypePg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 283 };
    enum : UINT { IDC_LAYERS = 1260, IDC_LATTICE = 1261, IDC_TWISTED = 1262 };

    explicit CNaviCellLcTypePg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;

    int m_nKind = 0; // 0 layers, 1 lattice, 2 twisted layers
};

} // namespace velt::builddlg

#pragma GCC visibility pop
