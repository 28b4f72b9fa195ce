#pragma once
// Picks one stored step of a trajectory with a slider, showing the value
// (the simulated time) that belongs to each step.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::cond {

class CSelectStepDlg : public CDialog {
public:
    enum { IDD = 173 };
    enum : UINT { IDC_VALUE = 1182, IDC_STEP = 1295, IDC_SLIDER = 1297 };

    CSelectStepDlg(int stepCount, float firstValue, float lastValue, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override;

    // The value shown for step p (1 … count).
    float ValueOfStep(int p) const;

    int m_nStep = 0; // chosen step, from 1
    int m_nCount = 0;
    float m_fFirst = 0.0f;
    float m_fLast = 0.0f;

private:
    void ShowStep(int p);
};

// Installs the document's user-interface hooks that the condition dialogs
// provide: the trajectory step chooser and the continuation name dialog.
void InstallConditionHooks();

} // namespace velt::cond

#pragma GCC visibility pop
