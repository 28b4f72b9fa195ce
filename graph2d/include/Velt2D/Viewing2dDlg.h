#pragma once
// Zooms a view to a rectangle the user clicks out, and back.
#include "Velt2D/GraphToolDlg.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

class CViewing2dDlg : public CGraphToolDlg {
public:
    enum { IDD = 505 };
    enum : UINT { IDC_ZOOM = 3050, IDC_UNZOOM = 3051 };

    explicit CViewing2dDlg(CGLView* view);
    explicit CViewing2dDlg(CWnd* parent);

    BOOL OnCommand(UINT id, UINT code) override;
    // A crosshair follows the mouse to the first corner (left click), a
    // rubber rectangle to the second; the rectangle then fills the plot.
    // A right click ends without zooming.
    void OnZoom();
    // Back to the whole graph.
    void OnUnzoom();
};

} // namespace velt::g2d

#pragma GCC visibility pop
