#pragma once
// The cell wizards' lattice page: the six lattice constants of the cell
// about to be filled, the density its contents would have in it, and a fit
// of the three lengths to a typed density. The owning wizard sets the total
// mass before the page shows and reads the constants after it is left.
#include "VeltWD/SuperPropDlg.h"

#pragma GCC visibility push(default)

namespace velt::builddlg {

class CNaviCellPropPg : public velt::wd::CSuperPropDlg {
public:
    enum { IDD = 284 };
    enum : UINT {
        IDC_FIT = 1221,
        IDC_A = 1260,
        IDC_B = 1261,
        IDC_C = 1262,
        IDC_ALPHA = 1263,
        IDC_BETA = 1264,
        IDC_GAMMA = 1265,
        IDC_DENSITY = 1269
    };

    explicit CNaviCellPropPg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    // 0 shows the density; 1 checks the lattice constants and takes them.
    int UpdateDataEx(int save) override;
    BOOL OnCommand(UINT id, UINT code) override;

    double m_a = 20.0, m_b = 20.0, m_c = 20.0; // Å
    double m_alpha = 90.0, m_beta = 90.0, m_gamma = 90.0; // degrees
    double m_totalMass = 10.0; // g/mol

private:
    // The six edits when they hold a cell (else the check's message, false).
    bool ReadCell(double v[6]);
    void ShowDensity();
    void FitToDensity();
};

} // namespace velt::builddlg

#pragma GCC visibility pop
