#pragma once
// The range and graduation of one graph axis: range automatic or manual
// (maximum, minimum), graduation automatic or manual (large step, small
// divisions 1..10 on a slider). The caller fills the members before
// DoModal and reads them after OK; the step must be above 0 for OK.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

class CGraduateDlg : public CDialog {
public:
    enum { IDD = 508 };
    enum : UINT {
        IDC_MAX = 3056,
        IDC_MIN = 3057,
        IDC_STEP = 3058,
        IDC_RANGE_AUTO = 3062,
        IDC_RANGE_MANUAL = 3063,
        IDC_SLIDER = 3065,
        IDC_SMALL = 3066,
        IDC_GRAD_AUTO = 3068,
        IDC_GRAD_MANUAL = 3069
    };

    explicit CGraduateDlg(CWnd* parent = nullptr);
    ~CGraduateDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override;
    // The slider moved: its position goes into the divisions field.
    void OnHScroll();
    void OnGauto();
    void OnGmanual();
    void OnRauto();
    void OnRmanual();

    // 1: a manual range lets only the maximum be edited.
    int m_maxOnly = 0;
    CEdit m_stepEdit;
    CSliderCtrl m_slider;
    UINT m_small = 1;
    int m_gradMode = 0; // 0 automatic, 1 manual
    int m_rangeMode = 0; // 0 automatic, 1 manual
    double m_largeStep = 0;
    double m_max = 0;
    double m_min = 0;

private:
    void EnableMinMax(int enable);
    void EnableGraduate(int enable);
};

} // namespace velt::g2d

#pragma GCC visibility pop
