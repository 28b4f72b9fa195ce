#pragma once
// What the graph tool dialogs share: the view they work on, a window made
// on first use and only hidden afterwards, and the close button.
#include "platform/ui/Dialog.h"

#include <initializer_list>
#include <utility>

#pragma GCC visibility push(default)

namespace velt::g2d {

class CGLView;

class CGraphToolDlg : public CDialog {
public:
    enum : UINT { IDC_APPLY = 3016, IDC_CLOSE = 3019, IDC_PICK = 3052 };

    // Makes the window (hidden) with the members in its controls when
    // there is none; otherwise nothing.
    void Update();
    // Makes the window when needed and shows it.
    void Show();
    // Hides the window; values and window stay.
    void OnClose();
    void OnOK() override { }
    void OnCancel() override { OnClose(); }
    BOOL OnCommand(UINT id, UINT code) override;

    // Null for a dialog made on a parent window.
    CGLView* GetView() const { return m_view; }

protected:
    CGraphToolDlg(UINT templateId, CGLView* view);
    CGraphToolDlg(UINT templateId, CWnd* parent);

    // Runs the handler of the clicked button among those given: TRUE when
    // one ran.
    template <class D>
    BOOL Clicked(UINT id, UINT code, std::initializer_list<std::pair<UINT, void (D::*)()>> buttons)
    {
        if (code != BN_CLICKED)
            return FALSE;
        for (const auto& [button, handler] : buttons)
            if (button == id) {
                (static_cast<D*>(this)->*handler)();
                return TRUE;
            }
        return FALSE;
    }

    enum PICK { PICK_ENDED = 0, PICK_MADE = 1, PICK_VIEW_GONE = -1 };
    // A crosshair follows the mouse over the view until a left click picks
    // a point that accept takes (graph, line, vertex); a click that picks
    // nothing acceptable leaves the crosshair there and waits on. With
    // redraw the view is drawn afresh before each pick. A right click ends
    // the wait; when the view itself went away, the caller must touch
    // nothing more.
    template <class Accept>
    PICK WaitForPick(bool redraw, Accept accept, CPoint& at, int& graph, int& line, int& vertex);

    CGLView* m_view = nullptr;
};

} // namespace velt::g2d

#pragma GCC visibility pop
