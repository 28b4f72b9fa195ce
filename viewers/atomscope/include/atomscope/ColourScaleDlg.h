#pragma once
// What the atom and arrow colour dialogs share: the colour scale's range
// (of the step, or typed), its divisions and the switching of the value
// controls by the chosen colouring.
#include "platform/ui/Dialog.h"

namespace velt::atomscope {

class ColourScaleDlg : public CDialog {
public:
    enum : UINT { IDC_STEP_RANGE = 1025, IDC_USER_RANGE = 1026, IDC_UPPER = 1027, IDC_LOWER = 1028, IDC_DIVISIONS = 1029 };
    static constexpr UINT kCloseId = 8;

    ColourScaleDlg(UINT templateId, CWnd* parent) : CDialog(templateId, parent) { }
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }
    // The range, divisions and extra controls follow on; the limits only
    // while the typed range is chosen.
    void EnableValueControls(BOOL on);
    // The limits as typed (text that is no number reads 0); divisions are
    // kept within 1 … 40.
    void ReadRange();

    int m_mode = 0;
    int m_rangeMode = 0; // 0 range of the step, 1 typed range
    int m_divisions = 7;
    float m_upper = 0, m_lower = 0;

protected:
    // The first button of the colouring group, the colourings that use the
    // scale, and a further control that follows the value controls (0: none).
    virtual UINT FirstModeId() const = 0;
    virtual bool UsesScale(UINT modeButton) const = 0;
    virtual UINT ExtraValueControl() const { return 0; }
};

} // namespace velt::atomscope
