#pragma once
// Colour, radius and mass of one element kind, and the two-character name of
// a user kind.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CProp_ATOM_dlg : public CDialog {
public:
    enum { IDD = 805 };
    enum : UINT { IDC_RADIUS = 1003, IDC_MASS = 1004, IDC_COLOR = 1005, IDC_SAMPLE = 1006, IDC_NAME = 1008 };

    explicit CProp_ATOM_dlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnPaint() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    COLORREF m_color = 0;
    double m_radius = 0;
    double m_mass = 0;
    CString m_name;
    int m_bNameEditable = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
