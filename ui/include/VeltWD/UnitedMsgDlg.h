#pragma once
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::wd {

// A fixed message dialog (template 503).
class CUnitedMsgDlg : public CDialog {
public:
    enum { IDD = 503 };
    explicit CUnitedMsgDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) { SetTemplateModule("VeltWD"); }
};

} // namespace velt::wd

#pragma GCC visibility pop
