#pragma once
// What the assignment pages need of the main view: its document, a redraw
// after an applied cut-off, the molecule viewer, and the window that owns
// the wizard's library dialogs.
#include "platform/Types.h"

#include <functional>

class CWnd;
namespace velt::db {
class DbMolecule;
}
namespace velt::doc {
class CZepDoc;
}

namespace velt::ffdlg {

struct PotPageContext {
    velt::doc::CZepDoc* doc = nullptr;
    // The view's Init and Draw.
    std::function<void()> redraw;
    // Shows a copy of the molecule in the view's molecule viewer (which may
    // load another one) and gives the viewer's molecule back afterwards;
    // false when there is no viewer.
    std::function<bool(const velt::db::DbMolecule& shown, velt::db::DbMolecule& result)> runViewer;
    CWnd* viewWindow = nullptr;
};

} // namespace velt::ffdlg
