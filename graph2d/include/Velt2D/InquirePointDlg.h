#pragma once
// Reads out the coordinates of points picked on a view, one click after
// another, until a right click.
#include "Velt2D/GraphToolDlg.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

class CInquirePointDlg : public CGraphToolDlg {
public:
    enum { IDD = 506 };
    enum : UINT { IDC_X = 3053, IDC_Y = 3054 };

    explicit CInquirePointDlg(CGLView* view);
    explicit CInquirePointDlg(CWnd* parent);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    // Nothing without a configuration on the view. Values show as
    // "%2.6e"; on histograms as "%.4f" with a plain horizontal axis, else
    // "%.0f".
    void OnPickpoint();

    CString m_x, m_y;
};

} // namespace velt::g2d

#pragma GCC visibility pop
