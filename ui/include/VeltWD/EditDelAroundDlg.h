#pragma once
// The radius within which everything around the selection is deleted.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class SystemView;

class CEditDelAroundDlg : public CDialog {
public:
    enum { IDD = 606 };
    enum : UINT { IDC_RADIUS = 8069 };

    explicit CEditDelAroundDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;

    // The delete-around command: with a radius above 0, one undo group
    // with the deletion and a redraw, and 1; otherwise nothing and 0.
    static int Run(SystemView& view);

    double m_radius = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
