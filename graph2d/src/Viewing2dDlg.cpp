/*
 * Zooms a graph view to two corners picked with the mouse, or resets it. The dialog template is
 * registered during static initialization, and button clicks reach the handlers through OnCommand.
 * Both handlers do nothing without a view; otherwise they call Init, change the renderer, then
 * Draw.
 */
#include "Velt2D/Viewing2dDlg.h"

#include "Velt2D/GLView.h"
#include "platform/ui/DialogTemplate.h"

namespace velt::g2d {

namespace {

using platform::ui::Ctl;

const bool registeredViewing2dDlg =
    platform::ui::RegisterDialogTemplate("Velt2D",
                                         {CViewing2dDlg::IDD,
                                          "Zoom",
                                          false,
                                          {{{CViewing2dDlg::IDC_ZOOM, Ctl::Button, "Zoom"},
                                            {CViewing2dDlg::IDC_UNZOOM, Ctl::Button, "Unzoom"},
                                            {CViewing2dDlg::IDC_CLOSE, Ctl::Button, "Close"}}}});

} // namespace

CViewing2dDlg::CViewing2dDlg(CGLView* view) : CGraphToolDlg(IDD, view)
{
}

CViewing2dDlg::CViewing2dDlg(CWnd* parent) : CGraphToolDlg(IDD, parent)
{
}

BOOL CViewing2dDlg::OnCommand(UINT id, UINT code)
{
    // IDC_CLOSE is not in this table, so it falls through to the base class.
    return Clicked<CViewing2dDlg>(id, code,
                                  {{IDC_ZOOM, &CViewing2dDlg::OnZoom}, {IDC_UNZOOM, &CViewing2dDlg::OnUnzoom}}) ||
        CGraphToolDlg::OnCommand(id, code);
}

void CViewing2dDlg::OnZoom()
{
    if (!m_view)
        return;
    // Holding the flag by shared_ptr keeps it readable if the view goes away during GetEvent;
    // m_view must not be used once it reads false.
    const std::shared_ptr<const bool> alive = m_view->Alive();
    CPoint corner[2];
    // Counts picked corners: the first left click makes it 1, the second makes it 2 and ends the
    // loop.
    for (int phase = 0; phase < 2;) {
        CPoint p;
        CRect rc;
        const int event = m_view->GetEvent(p, rc);
        if (!*alive)
            return;
        if (event == CGLView::EVENT_MOVE) {
            if (phase == 0)
                m_view->ShowCrosshair(p);
            else
                m_view->ShowRubberRect(CRect(corner[0].x, corner[0].y, p.x, p.y));
        } else if (event == CGLView::EVENT_LDOWN || event == CGLView::EVENT_RDOWN) {
            // Runs before the cancel check so a right click also clears the crosshair and
            // rectangle.
            m_view->HideCrosshair();
            m_view->HideRubberRect();
            if (event == CGLView::EVENT_RDOWN)
                return;
            corner[phase++] = p;
        }
    }
    m_view->Init();
    m_view->GetRenderer()->zoomGraph(static_cast<float>(corner[0].x), static_cast<float>(corner[0].y),
                                     static_cast<float>(corner[1].x), static_cast<float>(corner[1].y));
    m_view->Draw();
}

void CViewing2dDlg::OnUnzoom()
{
    if (!m_view)
        return;
    m_view->Init();
    m_view->GetRenderer()->resetGraph();
    m_view->Draw();
}

} // namespace velt::g2d
