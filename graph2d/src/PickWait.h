#pragma once
// The picking wait of the graph tool dialogs.
#include "Velt2D/GLView.h"
#include "Velt2D/GraphToolDlg.h"

namespace velt::g2d {

template <class Accept>
CGraphToolDlg::PICK CGraphToolDlg::WaitForPick(bool redraw, Accept accept, CPoint& at, int& graph, int& line,
                                               int& vertex)
{
    CGLView* view = m_view;
    const std::shared_ptr<const bool> alive = view->Alive();
    for (;;) {
        CPoint p;
        CRect rc;
        const int event = view->GetEvent(p, rc);
        if (!*alive)
            return PICK_VIEW_GONE;
        if (event == CGLView::EVENT_MOVE) {
            view->ShowCrosshair(p);
        } else if (event == CGLView::EVENT_RDOWN) {
            view->HideCrosshair();
            return PICK_ENDED;
        } else if (event == CGLView::EVENT_LDOWN) {
            view->HideCrosshair();
            if (redraw) {
                view->Init();
                view->Draw();
            }
            int g = -1, l = -1, v = -1;
            if (view->PickPoint(p.x, p.y, g, l, v) && accept(g, l, v)) {
                at = p;
                graph = g;
                line = l;
                vertex = v;
                return PICK_MADE;
            }
            view->ShowCrosshair(p);
        }
    }
}

} // namespace velt::g2d
