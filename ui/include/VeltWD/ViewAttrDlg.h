#pragma once
// The legend shown while atoms are coloured by their attribute.
#include "platform/ui/Dialog.h"

namespace velt::wd {

class CViewAttrDlg : public CDialog {
public:
    enum { IDD = 811 };

    explicit CViewAttrDlg(CWnd* parent = nullptr);

    int IsShown() const { return shown_; }
    void Show();
    void Hide();
    void OnOK() override { Hide(); }
    void OnCancel() override { Hide(); }

private:
    int shown_ = 0;
};

} // namespace velt::wd
