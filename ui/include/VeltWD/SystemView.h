#pragma once
// What the dialogs of the views library need of the view whose system they
// show or change. The molecular-crystal and editing views implement it; every
// change of the system goes through the view's undo list, in the group that
// BeginUndoGroup starts.
#include "VeltBS/Vertex3D.h"
#include "platform/CString.h"

#include <memory>

#pragma GCC visibility push(default)

class CWnd;
namespace velt::db {
class DbMolCrystal;
}
namespace velt::db {
class KesDbAtomV;
}
namespace velt::db {
class KesDbMolecule;
}

namespace velt::wd {

// A small 3D window that shows a crystal (the repetition preview).
class CrystalPreview {
public:
    virtual ~CrystalPreview() = default;
    virtual void Show(velt::db::DbMolCrystal* crystal) = 0;
};

class SystemView {
public:
    virtual ~SystemView() = default;

    // The system drawn by the view, or null.
    virtual velt::db::DbMolCrystal* GetSystem() = 0;
    // Rebuilds the drawing with the tables, lights and sphere slices.
    virtual void ViewRefresh() = 0;
    // Rebuilds the drawables from the system and draws (Init and Draw).
    virtual void Redraw() = 0;

    // Material drawing of the system's drawable.
    virtual void EnableMaterial(int on) = 0;
    // Number of cell images drawn on each side along axis 0 (a), 1 (b), 2 (c).
    virtual int GetImageCount(int axis) const = 0;
    virtual void SetImageCount(int axis, int count) = 0;

    // Starts a new undo group: one undo takes back what follows.
    virtual void BeginUndoGroup() = 0;
    // Lengthens the cell edges by da, db, dc Å; a direction of 0 keeps the
    // atoms' Cartesian positions, 1 shifts them by the whole increment, 2 by
    // half of it.
    virtual void ExtendCell(int dirA, double da, int dirB, double db, int dirC, double dc) = 0;

    // Deletes, with undo, every unselected atom or molecule within radius Å
    // of a selected atom.
    virtual void DeleteAroundSpot(double radius) = 0;
    // Reflects the system through the mid-planes of the chosen axes, with undo.
    virtual void Mirror(int x, int y, int z) = 0;

    // The selection: whether a molecule (atom -1) or one atom of it is
    // picked, and picking it.
    virtual int IsOneOfSpotsEnabled() const = 0;
    virtual int IsSpotEnabled(int molecule, int atom) const = 0;
    virtual void EnableSpot(int molecule, int atom, int on) = 0;
    // Every molecule and atom picked or none.
    virtual void EnableAllSpots(int on) = 0;
    // Removes the selection with undo and gives the caller a crystal holding
    // what it removed (in the system's cell).
    virtual std::unique_ptr<velt::db::DbMolCrystal> TakeSelection() = 0;
    // Deletes, with undo, every atom within radius Å of a position given in
    // cell fractions (the atom at the very position even for radius 0).
    virtual void DeleteAround(const velt::base::Vertex3D& position, double radius) = 0;
    // Adds an atom to a molecule of the system, or a molecule, with undo.
    virtual void AppendAtom(int molecule, std::unique_ptr<velt::db::KesDbAtomV> atom) = 0;
    virtual void AppendMol(std::unique_ptr<velt::db::KesDbMolecule> molecule) = 0;

    // The view's commands on the selection; each answers whether the
    // system changed.
    virtual int InsertAtomMol() = 0;
    virtual int EditDelete() = 0;
    virtual int ViewProperty() = 0;

    // The view's molecule viewer: shows a molecule under a caption, or runs
    // the import of a structure file into the molecule database and answers
    // the name it saved (empty when none).
    virtual void PreviewMolecule(const velt::db::KesDbMolecule& molecule, const char* caption) = 0;
    virtual CString ImportMolecule(const char* caption, const char* folder, const char* tail) = 0;
    // A preview window as a child of parent, in place (parent's client
    // coordinates).
    virtual std::unique_ptr<CrystalPreview> CreatePreview(CWnd* parent, int x, int y, int size) = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
