#pragma once
// How many images of the cell the view draws on each side along a, b, c.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class SystemView;

class CEditImageCellDlg : public CDialog {
public:
    enum { IDD = 808 };
    static constexpr UINT kListIds[3] = {8024, 8026, 8028};
    // The lists offer 0 to kMaxImages images.
    static constexpr int kMaxImages = 5;

    explicit CEditImageCellDlg(SystemView* view, CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    SystemView* m_view;
};

} // namespace velt::wd

#pragma GCC visibility pop
