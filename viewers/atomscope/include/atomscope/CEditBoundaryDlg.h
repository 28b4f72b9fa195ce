#pragma once
// The periodic folding flags with which each step becomes a frame and
// trajectory lines are built (a molecule folds by its mass centre).
#include "platform/ui/Dialog.h"

namespace velt::atomscope {

class CAtomscopeView;

class CEditBoundaryDlg : public CDialog {
public:
    enum : UINT { IDD = 139, IDC_FOLD_A = 1041, IDC_FOLD_B = 1042, IDC_FOLD_C = 1043 };

    explicit CEditBoundaryDlg(CAtomscopeView* view);
    void DoDataExchange(CDataExchange* dx) override;
    // The flags, then the frame (and lines) again with them.
    void OnOK() override;

    int m_foldA = 1, m_foldB = 1, m_foldC = 1;

private:
    CAtomscopeView* m_view;
};

} // namespace velt::atomscope
