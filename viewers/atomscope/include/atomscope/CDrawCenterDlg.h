#pragma once
// Molecule centres: which molecule kinds show the centre of each molecule,
// and in which colour. Modeless, owned by the view, hidden on close.
#include "platform/ui/Dialog.h"

namespace velt::atomscope {

class CAtomscopeView;

class CDrawCenterDlg : public CDialog {
public:
    enum : UINT { IDD = 145, IDC_DRAW = 1006 };

    explicit CDrawCenterDlg(CAtomscopeView* view);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }

    // At every document update: the molecule kinds, all checked, default colours.
    void Refill();
    void Apply();

private:
    CAtomscopeView* m_view;
};

} // namespace velt::atomscope
