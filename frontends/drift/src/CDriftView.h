#pragma once
// Drift's form: the first frame and the number of lag points on two
// sliders, sampling, origins and direction behind "More", the time of the
// last frame the analysis needs, and the mean-square-displacement run.
#include "frontend/FrontEnd.h"

namespace velt::drift {

inline constexpr char kExceeded[] = "Exceeded";

class CDriftView : public frontend::CFrontEndView {
public:
    enum : UINT {
        IDC_FIRST_SLIDER = 1000,
        IDC_FIRST = 1001,
        IDC_LAG_SLIDER = 1002,
        IDC_LAG = 1003,
        IDC_MORE = 1004
    };
    CDriftView(const frontend::FrontEndEnv& env, frontend::CFrontEndDoc& doc);

    void OnUpdate() override;
    BOOL CanRun() const override;
    void OnRun() override;
    void OnMore();

    int m_first = 1, m_lagCount = 2, m_sampling = 1, m_originInterval = 1, m_originCount = 1;
    int m_mode = 1; // 0 along the direction, 1 all directions
    double m_dirX = 0.0, m_dirY = 0.0, m_dirZ = 0.0;

protected:
    void OnControl(UINT id) override;

private:
    void ReadControls();
    void ShowTimes();
    void LimitSliders();
};

} // namespace velt::drift
