#include "Velt2D/InquireStatisticsDlg.h"

#include "PickWait.h"
#include "platform/ui/DialogTemplate.h"

#include <algorithm>
#include <cmath>

namespace velt::g2d {

namespace {

using platform::ui::Ctl;

std::vector<platform::ui::DlgItem> Field(const char* label, UINT id)
{
    return {{0, Ctl::Static, label}, {id, Ctl::Edit, "", ES_READONLY, {}, 160}};
}

const bool registeredInquireStatisticsDlg = platform::ui::RegisterDialogTemplate(
    "Velt2D",
    {CInquireStatisticsDlg::IDD,
     "Statistics",
     false,
     {Field("From x", CInquireStatisticsDlg::IDC_FIRST_X),
      Field("To x", CInquireStatisticsDlg::IDC_SECOND_X),
      Field("Maximum", CInquireStatisticsDlg::IDC_MAX),
      Field("Minimum", CInquireStatisticsDlg::IDC_MIN),
      Field("Mean", CInquireStatisticsDlg::IDC_MEAN),
      Field("Standard deviation", CInquireStatisticsDlg::IDC_DEVIATION),
      {{CInquireStatisticsDlg::IDC_DIFFUSION_LABEL, Ctl::Static, "Diffusion coefficient"},
       {CInquireStatisticsDlg::IDC_DIFFUSION, Ctl::Edit, "", ES_READONLY},
       {CInquireStatisticsDlg::IDC_DIFFUSION_UNIT, Ctl::Static, "(slope / 6)"}},
      {{CInquireStatisticsDlg::IDC_PICK, Ctl::DefButton, "Pick"},
       {0, Ctl::Stretch},
       {CInquireStatisticsDlg::IDC_CLOSE, Ctl::Button, "Close"}}}});

} // namespace

CInquireStatisticsDlg::CInquireStatisticsDlg(CGLView* view) : CGraphToolDlg(IDD, view)
{
}

CInquireStatisticsDlg::CInquireStatisticsDlg(CWnd* parent) : CGraphToolDlg(IDD, parent)
{
}

void CInquireStatisticsDlg::DoDataExchange(CDataExchange* dx)
{
    CGraphToolDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_FIRST_X, m_firstX);
    DDX_Text(dx, IDC_SECOND_X, m_secondX);
    DDX_Text(dx, IDC_MAX, m_max);
    DDX_Text(dx, IDC_MEAN, m_mean);
    DDX_Text(dx, IDC_MIN, m_min);
    DDX_Text(dx, IDC_DEVIATION, m_deviation);
    DDX_Text(dx, IDC_DIFFUSION, m_diffusion);
}

BOOL CInquireStatisticsDlg::OnCommand(UINT id, UINT code)
{
    return Clicked<CInquireStatisticsDlg>(id, code, {{IDC_PICK, &CInquireStatisticsDlg::OnPickpoint}}) ||
        CGraphToolDlg::OnCommand(id, code);
}

void CInquireStatisticsDlg::OnPickpoint()
{
    if (!m_view || !m_view->GetRenderer()->getGcGraphConfig())
        return;
    CPoint at;
    int g = -1, l = -1, a = -1;
    if (WaitForPick(
            true, [](int, int, int) { return true; }, at, g, l, a) != PICK_MADE)
        return;
    const GcGraphConfig* c = m_view->GetRenderer()->getGcGraphConfig();
    if (!c)
        return;
    m_firstX.Format("%2.6e", c->graph[g].line[l].vertex[a].x);
    m_secondX.Empty();
    m_max.Empty();
    m_min.Empty();
    m_mean.Empty();
    m_deviation.Empty();
    UpdateData(FALSE);
    m_view->ShowCrosshair(at);

    int g2 = -1, l2 = -1, b = -1;
    const PICK second = WaitForPick(
        false, [g, l](int pg, int pl, int) { return pg == g && pl == l; }, at, g2, l2, b);
    if (second == PICK_VIEW_GONE)
        return;
    c = m_view->GetRenderer()->getGcGraphConfig();
    // The curve must still be there: other commands run while the pick waits.
    if (second == PICK_ENDED || !c || g >= c->ngraph || l >= c->graph[g].nline || a >= c->graph[g].line[l].nvertex) {
        m_firstX.Empty();
        UpdateData(FALSE);
        return;
    }
    const Vertex2D* v = c->graph[g].line[l].vertex;
    m_secondX.Format("%2.6e", v[b].x);
    const int lo = std::min(a, b), hi = std::max(a, b);
    const int n = hi - lo + 1;
    double max = v[lo].y, min = v[lo].y, sum = 0;
    for (int k = lo; k <= hi; ++k) {
        max = std::max(max, v[k].y);
        min = std::min(min, v[k].y);
        sum += v[k].y;
    }
    const double mean = sum / n;
    double squares = 0;
    for (int k = lo; k <= hi; ++k)
        squares += (v[k].y - mean) * (v[k].y - mean);
    m_max.Format("%2.6e", max);
    m_min.Format("%2.6e", min);
    m_mean.Format("%2.6e", mean);
    m_deviation.Format("%2.6e", std::sqrt(squares / n));
    m_diffusion = UGetDriftCoef(lo, hi, v);
    UpdateData(FALSE);
}

CString CInquireStatisticsDlg::UGetDriftCoef(const int& i, const int& j, const Vertex2D* v)
{
    const int lo = std::min(i, j), hi = std::max(i, j);
    double d = 0;
    if (v[lo].x != v[hi].x)
        d = (v[hi].y - v[lo].y) / (v[hi].x - v[lo].x) / 6;
    CString text;
    text.Format("%2.6e", d);
    return text;
}

} // namespace velt::g2d
