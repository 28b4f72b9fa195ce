#pragma once
// Statistics of one curve between two picked points: maximum, minimum,
// mean and standard deviation of y over the points between them (ends
// included), and the chord's slope divided by 6, which on a mean square
// displacement curve against time is the self-diffusion coefficient.
#include "Velt2D/GraphToolDlg.h"
#include "Velt2D/Vertex2D.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

class CInquireStatisticsDlg : public CGraphToolDlg {
public:
    enum { IDD = 507 };
    enum : UINT {
        IDC_FIRST_X = 3055,
        IDC_MAX = 3056,
        IDC_MIN = 3057,
        IDC_MEAN = 3058,
        IDC_DEVIATION = 3059,
        IDC_SECOND_X = 3060,
        IDC_DIFFUSION = 3061,
        // The labels of the diffusion coefficient, which the viewers show
        // only for mean square displacements.
        IDC_DIFFUSION_LABEL = 3075,
        IDC_DIFFUSION_UNIT = 3076
    };

    explicit CInquireStatisticsDlg(CGLView* view);
    explicit CInquireStatisticsDlg(CWnd* parent);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    // A first and a second point of the same curve are picked; a right
    // click before the second ends with nothing changed but the first x
    // emptied. Nothing without a configuration on the view.
    void OnPickpoint();

    CString m_firstX, m_secondX, m_max, m_mean, m_min, m_deviation, m_diffusion;

private:
    // (y[hi] - y[lo]) / (x[hi] - x[lo]) / 6 as "%2.6e"; 0 when the two x
    // are equal.
    CString UGetDriftCoef(const int& i, const int& j, const Vertex2D* v);
};

} // namespace velt::g2d

#pragma GCC visibility pop
