#pragma once
// Which axes to mirror the system through.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class SystemView;

class CEditMirrorDlg : public CDialog {
public:
    enum { IDD = 510 };
    enum : UINT { IDC_X = 8010, IDC_Y = 8011, IDC_Z = 8012 };

    explicit CEditMirrorDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;

    // The mirror command: on OK, one undo group with the mirror, and a
    // redraw. 1 when the system changed.
    static int Run(SystemView& view);

    int m_x = 0, m_y = 0, m_z = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
