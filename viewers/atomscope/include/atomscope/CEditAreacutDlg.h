#pragma once
// The display box: only atoms and trajectory lines inside it are drawn.
// Bounds are percent of the cell along a, b, c (-50 … 150; 0 … 100 is the
// cell). OK applies the edits' box; Cancel brings back the box that held
// when the dialog opened.
#include "platform/ui/Dialog.h"

namespace velt::atomscope {

class CAtomscopeView;

class CEditAreacutDlg : public CDialog {
public:
    enum : UINT {
        IDD = 138,
        IDC_NO_CUT = 1035,
        IDC_CUT = 1036,
        IDC_RESET = 1037,
        IDC_A_MIN = 1031,
        IDC_A_MIN_EDIT = 1032,
        IDC_A_MAX = 1033,
        IDC_A_MAX_EDIT = 1034,
        IDC_B_MIN = 1044,
        IDC_B_MIN_EDIT = 1045,
        IDC_B_MAX = 1046,
        IDC_B_MAX_EDIT = 1047,
        IDC_C_MIN = 1048,
        IDC_C_MIN_EDIT = 1049,
        IDC_C_MAX = 1050,
        IDC_C_MAX_EDIT = 1051
    };
    // A slider's position is the percent value + 50.
    static constexpr int kSliderOffset = 50;

    explicit CEditAreacutDlg(CAtomscopeView* view);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override;
    void OnCancel() override;

    // The stored box onto the frame drawable, then a redraw.
    void ApplyBox();

    int m_cut = 0; // 0 no display box, 1 box on
    // a minimum, a maximum, b minimum, b maximum, c minimum, c maximum.
    int m_box[6] = {0, 100, 0, 100, 0, 100};

private:
    void EnableBoxControls(BOOL on);
    void Reset();
    void OnSlider(UINT id);

    CAtomscopeView* m_view;
    int m_opened[7] = {};
};

} // namespace velt::atomscope
