#pragma once
// Trajectory lines: the step range and number of points of the lines, the
// kinds that get them, their colours, and whether only lines that start
// inside the display box are drawn. Modeless, owned by the view.
#include "platform/ui/Dialog.h"

namespace velt::atomscope {

class CAtomscopeView;

class CDrawTrajectoryDlg : public CDialog {
public:
    enum : UINT {
        IDD = 144,
        IDC_DRAW = 1006,
        IDC_START = 1073,
        IDC_END = 1072,
        IDC_POINTS = 1076,
        IDC_START_TIME = 1075,
        IDC_START_STEP = 1074,
        IDC_END_TIME = 1023,
        IDC_END_STEP = 1022,
        IDC_POINTS_EDIT = 1024,
        IDC_ALL_LINES = 1035,
        IDC_LINES_IN_BOX = 1036
    };

    explicit CDrawTrajectoryDlg(CAtomscopeView* view);
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override { ShowWindow(SW_HIDE); }
    void OnCancel() override { ShowWindow(SW_HIDE); }

    // At every document update: the whole trajectory, min(stored steps, 100)
    // points, the display groups all checked.
    void Refill();
    void Apply();

    // The slider positions: what the lines are built from.
    int GetStart() const;
    int GetEnd() const;
    int GetPoints() const;

    CString m_startTime, m_endTime;
    int m_startStep = 0, m_endStep = 0, m_points = 0;
    int m_areaFilter = 0; // 1: only lines whose first point is in the display box

private:
    void OnSlider(UINT id);
    CString TimeText(int step) const;
    CAtomscopeView* m_view;
};

} // namespace velt::atomscope
