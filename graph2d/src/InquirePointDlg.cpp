#include "Velt2D/InquirePointDlg.h"

#include "PickWait.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::g2d {

namespace {

using platform::ui::Ctl;

const bool registeredInquirePointDlg = platform::ui::RegisterDialogTemplate(
    "Velt2D",
    {CInquirePointDlg::IDD,
     "Point",
     false,
     {{{0, Ctl::Static, "X"}, {CInquirePointDlg::IDC_X, Ctl::Edit, "", ES_READONLY, {}, 160}},
      {{0, Ctl::Static, "Y"}, {CInquirePointDlg::IDC_Y, Ctl::Edit, "", ES_READONLY}},
      {{CInquirePointDlg::IDC_PICK, Ctl::DefButton, "Pick"},
       {0, Ctl::Stretch},
       {CInquirePointDlg::IDC_CLOSE, Ctl::Button, "Close"}}}});

} // namespace

CInquirePointDlg::CInquirePointDlg(CGLView* view) : CGraphToolDlg(IDD, view)
{
}

CInquirePointDlg::CInquirePointDlg(CWnd* parent) : CGraphToolDlg(IDD, parent)
{
}

void CInquirePointDlg::DoDataExchange(CDataExchange* dx)
{
    CGraphToolDlg::DoDataExchange(dx);
    DDX_Text(dx, IDC_X, m_x);
    DDX_Text(dx, IDC_Y, m_y);
}

BOOL CInquirePointDlg::OnCommand(UINT id, UINT code)
{
    return Clicked<CInquirePointDlg>(id, code, {{IDC_PICK, &CInquirePointDlg::OnPickpoint}}) ||
        CGraphToolDlg::OnCommand(id, code);
}

void CInquirePointDlg::OnPickpoint()
{
    if (!m_view || !m_view->GetRenderer()->getGcGraphConfig())
        return;
    UpdateData(TRUE);
    for (;;) {
        CPoint at;
        int g = -1, l = -1, v = -1;
        const PICK pick = WaitForPick(
            true, [](int, int, int) { return true; }, at, g, l, v);
        if (pick != PICK_MADE)
            return;
        // The configuration may have changed while the pick waited.
        const GcGraphConfig* c = m_view->GetRenderer()->getGcGraphConfig();
        if (c) {
            const Vertex2D& point = c->graph[g].line[l].vertex[v];
            const char* format = "%2.6e";
            if (c->type == GcGraphConfig::HIST_ON)
                format = c->histType == 1 ? "%.4f" : "%.0f";
            m_x.Format(format, point.x);
            m_y.Format(format, point.y);
            UpdateData(FALSE);
        }
        m_view->ShowCrosshair(at);
    }
}

} // namespace velt::g2d
