#pragma once
// The navigator's build step: the cell-kind choice and the builder of each
// kind. A kind whose builder the program lacks is not offered.
#pragma GCC visibility push(default)

class CWnd;
namespace velt::doc {
class CZepDoc;
}

namespace velt::builddlg {

class CNaviCellTopPg;

// Whether the program has the builder of a cell kind (0 blank ... 5 liquid
// crystal).
bool IsCellKindBuilt(int kind);
// Shows the cell-kind page in its frame; true on OK with the choice in page.
bool ChooseCellKind(CNaviCellTopPg& page, CWnd* owner);
// Runs the builder wizard of the chosen kind 1 ... 5 on the document; true
// when it ended with OK.
bool RunCellWizard(const CNaviCellTopPg& choice, velt::doc::CZepDoc* doc, CWnd* owner);
// The layered cell wizard on the document; true on OK.
bool RunLayerWizard(velt::doc::CZepDoc* doc, CWnd* owner);

} // namespace velt::builddlg

#pragma GCC visibility pop
