#pragma once
// The range of one graph axis only: automatic or manual with maximum and
// minimum. The caller fills the members before DoModal and reads them
// after OK.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

class CMiniGraduateDlg : public CDialog {
public:
    enum { IDD = 509 };
    enum : UINT { IDC_MAX = 3056, IDC_MIN = 3057, IDC_RANGE_AUTO = 3062, IDC_RANGE_MANUAL = 3063 };

    explicit CMiniGraduateDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnRauto();
    void OnRmanual();

    int m_rangeMode = 0; // 0 automatic, 1 manual
    double m_max = 0;
    double m_min = 0;

private:
    void EnableMinMax(int enable);
};

} // namespace velt::g2d

#pragma GCC visibility pop
