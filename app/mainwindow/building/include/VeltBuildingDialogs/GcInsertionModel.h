#pragma once
// The insertion model over a view's system drawable and its undo list:
// every change goes through the drawable with an undo record.
#include "VeltBuilding/ComponentInsertion.h"

#pragma GCC visibility push(default)

namespace velt::gc {
class GcMolCrystal;
class UndoGcList;
} // namespace velt::gc

namespace velt::builddlg {

class GcInsertionModel : public velt::building::InsertionModel {
public:
    GcInsertionModel(velt::gc::GcMolCrystal* crystal, velt::gc::UndoGcList* undo) : m_crystal(crystal), m_undo(undo)
    {
    }

    const velt::db::DbMolCrystal* GetSystem() const override;
    void BeginUndoGroup() override;
    std::unique_ptr<velt::db::DbMolCrystal> CopySelection() const override;
    void DeleteSelection() override;
    void DeleteAround(const velt::base::Vertex3D& point, double radius) override;
    void AppendFreeAtom(std::unique_ptr<velt::db::DbAtomV> atom) override;
    void AppendMolecule(std::unique_ptr<velt::db::DbMolecule> molecule) override;

private:
    velt::gc::GcMolCrystal* m_crystal;
    velt::gc::UndoGcList* m_undo;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
