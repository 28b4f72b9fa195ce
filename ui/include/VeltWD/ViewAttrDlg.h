#pragma once
// The legend shown while atoms are coloured by their attribute.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CViewAttrDlg : public CDialog {
public:
    enum { IDD = 811 };

    explicit CViewAttrDlg(CWnd* parent = nullptr);

    int IsShown() const { return m_shown; }
    void Show();
    void Hide();
    void OnOK() override { Hide(); }
    void OnCancel() override { Hide(); }

private:
    int m_shown = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
