#pragma once
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

// A fixed message dialog (template 504).
class CEspMsgDlg : public CDialog {
public:
    enum { IDD = 504 };
    explicit CEspMsgDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) { }
};

} // namespace velt::wd

#pragma GCC visibility pop
