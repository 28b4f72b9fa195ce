#pragma once
// The part of SystemView that a view holding a molecular-crystal drawable
// and an undo list gives by those two alone: the system, the selection and
// every change of the system, each recorded in the undo list. A view
// supplies the drawable, the list and its own window commands.
#include "VeltWD/SystemView.h"

#pragma GCC visibility push(default)

namespace velt::gc {
class GcMolCrystal;
}
namespace velt::gc {
class UndoGcList;
}

namespace velt::wd {

class GcSystemView : public SystemView {
public:
    // The drawable of the system (null when none) and the view's undo list.
    virtual velt::gc::GcMolCrystal* GetGcMolCrystal() const = 0;
    virtual velt::gc::UndoGcList* GetUndoList() const = 0;

    velt::db::DbMolCrystal* GetSystem() override;
    void EnableMaterial(int on) override;
    int GetImageCount(int axis) const override;
    void SetImageCount(int axis, int count) override;
    void BeginUndoGroup() override;
    void ExtendCell(int dirA, double da, int dirB, double db, int dirC, double dc) override;
    void DeleteAroundSpot(double radius) override;
    void Mirror(int x, int y, int z) override;
    int IsOneOfSpotsEnabled() const override;
    int IsSpotEnabled(int molecule, int atom) const override;
    void EnableSpot(int molecule, int atom, int on) override;
    void EnableAllSpots(int on) override;
    std::unique_ptr<velt::db::DbMolCrystal> TakeSelection() override;
    void DeleteAround(const velt::base::Vertex3D& position, double radius) override;
    void AppendAtom(int molecule, std::unique_ptr<velt::db::KesDbAtomV> atom) override;
    void AppendMol(std::unique_ptr<velt::db::KesDbMolecule> molecule) override;
};

} // namespace velt::wd

#pragma GCC visibility pop
