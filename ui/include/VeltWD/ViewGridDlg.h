#pragma once
// Grid lines over the view: the two directions on or off and their spacing.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::gc {
class RendererObj;
}

namespace velt::wd {

class CViewGridDlg : public CDialog {
public:
    enum { IDD = 809 };
    enum : UINT { IDC_HGRID = 1076, IDC_VGRID = 1152, IDC_HSPACING = 8010, IDC_VSPACING = 8011 };

    explicit CViewGridDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;

    // Runs the dialog on the renderer's grid-line settings; on OK stores
    // them back. TRUE when they were stored.
    static BOOL Run(velt::gc::RendererObj& settings, CWnd* parent = nullptr);

    int m_hGrid = 0;
    int m_vGrid = 0;
    double m_hSpacing = 0;
    double m_vSpacing = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
