#pragma once
// The small 3D window of the cell wizard pages and the component insertion
// dialog: it shows the molecule, element or molecular crystal being chosen,
// turns with the mouse, and draws picked items white while leaving the
// pick colour of every other view as it found it. Hosts call Init and then
// Draw after every change of what is shown.
#include "VeltWD/PreviewWnd.h"
#include "platform/Resources.h"

#include <map>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {
class DbMolecule;
class DbMolCrystal;
} // namespace velt::db

namespace velt::builddlg {

class CNaviCellPreviewPg : public velt::wd::CPreviewWnd {
public:
    enum : UINT { IDR_CONTEXT = 136, ID_RESET = 32798, ID_ROTATE_FREE = 32789, ID_ROTATE_DEPTH = 32792 };

    CNaviCellPreviewPg();

    // Makes the window as a square centred in the control frameId of host.
    BOOL CreateOver(CWnd* host, UINT frameId);

    // Shows molecule (kept by the host) until the next Set call.
    void SetMolecule(velt::db::DbMolecule* molecule);
    // Shows crystal with its cell axes; dim draws it all in grey, behind a
    // highlighted kind of a template.
    void SetCrystal(velt::db::DbMolCrystal* crystal, BOOL dim);
    // Hosts that turn the shown molecule themselves use the second menu.
    void EnableMenu(int on) { m_menu = on; }
    velt::db::DbMolecule* GetMolecule() const { return m_shownMolecule; }

    BOOL OnCommand(UINT id, UINT code) override;

    // The entries the context menu offers, and which of them are checked.
    const std::vector<platform::MenuEntry>* ContextEntries() const;
    std::map<UINT, bool> ContextChecks() const;

protected:
    void OnRButtonUp(UINT flags, CPoint point) override;

private:
    velt::db::DbMolecule* m_shownMolecule = nullptr;
    int m_menu = 0;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
