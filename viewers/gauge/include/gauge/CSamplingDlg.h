#pragma once
// How many points of a file (Gauge) or of each graph's curves (Curvist)
// are drawn: one slider and number per graph. A typed number outside 1 to
// the samples is refused with the bound it breaks.
#include "platform/ui/Dialog.h"

#include <array>

namespace velt::gauge {

class CSamplingDlg : public CDialog {
public:
    enum : UINT { IDD = 1201, IDC_SLIDER1 = 1057, IDC_SLIDER2 = 1058, IDC_POINTS1 = 1059, IDC_POINTS2 = 1060 };
    // graphs: 1 (Gauge) or 2 (Curvist).
    explicit CSamplingDlg(int graphs, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override;

    int graphs;
    std::array<int, 2> samples {200, 200}; // slider maxima
    std::array<int, 2> points {200, 200};
    std::array<bool, 2> enabled {true, true};
};

} // namespace velt::gauge
