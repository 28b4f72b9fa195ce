/*
 * Public fields carry one bond kind's values between the caller and the dialog, with
 * DoDataExchange as the step that moves data between fields and controls.
 */
#pragma once
// Colour and line width of one bond kind.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CProp_BOND_dlg : public CDialog {
public:
    enum { IDD = 806 };
    enum : UINT { IDC_COLOR = 1011, IDC_SAMPLE = 1012, IDC_WIDTH = 1013, IDC_TITLE = 1025 };

    explicit CProp_BOND_dlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnPaint() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;

    COLORREF m_color = 0;
    // A double, so the field can hold a fractional width.
    double m_width = 0;
    CString m_title;
};

} // namespace velt::wd

#pragma GCC visibility pop
