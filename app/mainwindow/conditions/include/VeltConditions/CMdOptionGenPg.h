#pragma once
// General page of the MD option sheet: ensemble, run length and output
// stepping, temperature, pressure and cell-length schedules.
#include "VeltConditions/MdOptionPage.h"
#include "VeltWD/ChkEdit.h"

#pragma GCC visibility push(default)

namespace velt::cond {

class CMdOptionGenPg : public CMdOptionPage {
public:
    enum { IDD = 244 };
    enum : UINT {
        IDC_ENSEMBLE = 1241, // 1241 … 1244
        IDC_TOTAL = 1156,
        IDC_TIMESTEP = 1139,
        IDC_FIRST = 1141,
        IDC_INTERVAL = 1143,
        IDC_FRAMES = 1136,
        IDC_TEMP_CONST = 1150,
        IDC_TEMP_SCHEDULE = 1152,
        IDC_TEMPERATURE = 1151,
        IDC_TEMP_BUTTON = 1207,
        IDC_PRESS_CONST = 1153,
        IDC_PRESS_SCHEDULE = 1155,
        IDC_PRESSURE = 1154,
        IDC_PRESS_BUTTON = 1208,
        IDC_AXIS_NONE = 1000,
        IDC_AXIS_A = 1158,
        IDC_AXIS_B = 1162,
        IDC_AXIS_C = 1163,
        IDC_CELL_BUTTON = 1209,
        IDC_EXTRA = 1212,
        IDC_SHAPE = 1213, // 1213 … 1215
        IDC_TEMP_UNIT = 1071,
        IDC_PRESS_UNIT = 1072
    };
    static constexpr UINT kMsgFirstNotBelowTotal = 240;
    static constexpr UINT kMsgNotMultiple = 241;
    static constexpr UINT kMsgNoStages = 245;
    // The page's own wording of messages 240 and 241, with the numbers.
    static constexpr UINT kTextFirstNotBelowTotal = 10121;
    static constexpr UINT kTextNotMultiple = 10122;

    explicit CMdOptionGenPg(velt::doc::CZepDoc* doc);
    void LoadFromDocument() override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnKillActive() override;
    BOOL OnApply() override;
    BOOL OnCommand(UINT id, UINT code) override;

    int m_nEnsemble = 1;
    int m_nTotalSteps = 1000;
    double m_dTimeStep = 0.1;
    int m_nFirstOutput = 10;
    int m_nInterval = 10;
    int m_nFrames = 100;
    int m_nTempMode = 0;
    double m_dTemperature = 298.0;
    int m_nPressMode = 0;
    double m_dPressure = 1.0;
    int m_nAxis = 0;
    int m_bExtraOutput = TRUE;
    int m_nShape = 0;
    int m_nContinuation = 0;

    // The edit checker of a field, whose messages name the field.
    velt::wd::CChkEdit CheckField(UINT id) const;

protected:
    void ShowDependencies() override;

private:
    void ApplyEnsemble();
    int CheckedEnsemble() const;
    // The run-length and output checks, with their messages.
    bool CheckStepping();
    // The frame count of the stepping typed now; empty while it does not fit.
    void ShowFrames();
    // A frame count typed into its box: the total steps that store it.
    void TakeFrames();
    void OpenSchedule(UINT button);
};

} // namespace velt::cond

#pragma GCC visibility pop
