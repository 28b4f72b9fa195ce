#pragma once
// Length factor and shape of the velocity arrows.
#include "platform/ui/Dialog.h"

namespace velt::atomscope {

class CAtomscopeView;

class CEditArrowDlg : public CDialog {
public:
    enum : UINT { IDD = 143, IDC_SCALE_SLIDER = 1063, IDC_SCALE_EDIT = 1064, IDC_SHAPE_LINE = 1061,
                  IDC_SHAPE_SOLID = 1062 };

    explicit CEditArrowDlg(CAtomscopeView* view);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    // The values, then the arrows of the frame redrawn with them.
    void OnOK() override;

    int m_scale = 10; // the slider goes 1 … 50; a typed value is used as it is
    int m_shape = 0; // 0 line arrows, 1 lit solid arrows

private:
    CAtomscopeView* m_view;
};

} // namespace velt::atomscope
