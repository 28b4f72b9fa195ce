#pragma once
// The liquid-crystal wizard's layer page: how many layers, whether each
// layer draws its own arrangement, whether every other layer is flipped, and
// the twist from layer to layer. What can be set follows the arrangement.
#include "VeltWD/SuperPropDlg.h"

#pragma GCC visibility push(default)

namespace velt::builddlg {

class CNaviCellLcMultPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 288 };
    enum : UINT {
        IDC_TWIST = 1003,
        IDC_INDEPENDENT = 1142,
        IDC_LAYERS = 1299,
        IDC_TWIST_UNIT = 1260,
        IDC_LAYER_LABEL = 1368,
        IDC_TWIST_LABEL = 1369,
        IDC_TWIST_NOTE = 1370,
        IDC_FLIP = 8050
    };

    explicit CNaviCellLcMultPg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    // 0 enables the controls of the arrangement; 1 wants at least one layer.
    int UpdateDataEx(int save) override;

    int m_nLayers = 1;
    int m_bIndependent = 0;
    int m_bFlip = 0;
    double m_dTwist = 0.0; // degrees
    int m_nKind = 0; // the arrangement, from the kind page
};

} // namespace velt::builddlg

#pragma GCC visibility pop
