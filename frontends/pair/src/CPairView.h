#pragma once
// pair's form: the frame range of a trajectory on two coupled sliders, the
// histogram settings behind "More", and the pair-correlation run.
#include "frontend/FrontEnd.h"

namespace velt::pair {

class CPairView : public frontend::CFrontEndView {
public:
    enum : UINT {
        IDC_MORE = 1000,
        IDC_START_SLIDER = 1001,
        IDC_END_SLIDER = 1002,
        IDC_START = 1003,
        IDC_END = 1004
    };
    CPairView(const frontend::FrontEndEnv& env, frontend::CFrontEndDoc& doc);

    void OnUpdate() override;
    BOOL CanRun() const override;
    void OnRun() override;
    void OnMore();

    int m_start = 1, m_end = 1, m_interval = 1, m_periodic = 1;
    double m_rMax = 0.0, m_deltaR = 0.0;

protected:
    void OnControl(UINT id) override;

private:
    void ReadControls();
    void ShowPositions();
};

} // namespace velt::pair
